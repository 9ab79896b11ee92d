#pragma once
// A script as the database's command-line client reads it: statements ended by the delimiter, which a
// "DELIMITER x" line changes (routine bodies hold ";" of their own). Quotes and comments are honoured, so a
// delimiter inside them ends nothing.
#include <QString>
#include <QStringList>

namespace kavrin::schema {

// The statements in order, each without its delimiter; text holding only comments and blanks is dropped.
QStringList splitSqlScript(const QString& script);

}  // namespace kavrin::schema
