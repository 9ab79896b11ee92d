#pragma once
// Which schema a database holds, against the one this program was built with: the version number (raised with
// every change a program relies on) and the checksum of the routines and grants under sql/.
#include "data/Sql.h"

#include <QString>
#include <functional>
#include <optional>

namespace kavrin::schema {

struct Version {
    int number = 0;
    QString checksum;
    bool operator==(const Version&) const = default;
};

// The schema this program was built with.
Version programVersion();

// What the database says it holds; nothing for a database made before versions were recorded.
std::optional<Version> storedVersion();

// The database cannot be worked on by this program: made by a newer version, or not yet upgraded (only the
// database superuser upgrades). Its text is for the operator.
class SchemaMismatch : public DatabaseError {
public:
    using DatabaseError::DatabaseError;
};

// Throws SchemaMismatch when the stored version is newer than the program's, or, for a session that may not
// upgrade, older (or missing).
void checkCompatible(const std::optional<Version>& stored, bool mayUpgrade);

// Runs the routines and grants of this program, then records its version.
void installRoutinesAndGrants(const std::function<QSqlQuery(const QString&)>& run);

}  // namespace kavrin::schema
