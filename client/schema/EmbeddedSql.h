#pragma once
// The files under sql/ that hold the database's routines and grants, as they were when the program was built.
#include <QString>
#include <vector>

namespace kavrin::schema {

struct SqlFile {
    QString name;  // relative to sql/, e.g. "procedures/money.sql"
    QString text;
};

// In the order they run: sql/procedures/*.sql by name, then sql/grants.sql.
const std::vector<SqlFile>& embeddedSqlFiles();

}  // namespace kavrin::schema
