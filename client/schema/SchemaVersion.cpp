/*
 * Compares the schema number the program carries with the one in the database's schema_version
 * row, refuses incompatible databases, and installs the embedded routines and grants before
 * recording the version. The checksum is SHA-256 over the texts of the embedded files in run
 * order, so editing or reordering a file changes it.
 */
#include "schema/SchemaVersion.h"

#include "schema/EmbeddedSql.h"
#include "schema/SqlScript.h"

#include <QCryptographicHash>

namespace kavrin::schema {
namespace {

constexpr int kErrorNoSuchTable = 1146;

const QString kSelectVersion = QStringLiteral("select version, checksum from schema_version where id = 1");
const QString kRecordVersion =
    QStringLiteral("REPLACE INTO schema_version (id, version, checksum, upgraded_at) VALUES (1, %1, '%2', NOW())");

}  // namespace

Version programVersion() {
    static const Version v = [] {
        QCryptographicHash hash(QCryptographicHash::Sha256);
        // Only file texts are hashed, not names, so renaming a file alone keeps the checksum.
        for (const SqlFile& f : embeddedSqlFiles()) hash.addData(f.text.toUtf8());
        return Version{KAVRIN_SCHEMA_VERSION, QString::fromLatin1(hash.result().toHex())};
    }();
    return v;
}

std::optional<Version> storedVersion() {
    try {
        QSqlQuery q = execSql(kSelectVersion);
        if (!q.next()) return std::nullopt;
        return Version{q.value(0).toInt(), q.value(1).toString()};
    } catch (const DatabaseError& e) {
        // A database without schema_version (error 1146) counts as unversioned; any other error
        // propagates.
        if (e.code() == kErrorNoSuchTable) return std::nullopt;
        throw;
    }
}

void checkCompatible(const std::optional<Version>& stored, bool mayUpgrade) {
    const int mine = programVersion().number;
    // Only numbers are compared here, and a missing version counts as 0. Example with program 5:
    // stored 3 passes only with mayUpgrade, stored 6 always throws, stored 5 passes.
    const int theirs = stored ? stored->number : 0;
    if (theirs > mine)
        throw SchemaMismatch(QStringLiteral("База данных обновлена более новой версией Kavrin (версия базы %1, эта "
                                            "программа знает версию %2). Установите на этом рабочем месте новую "
                                            "версию программы.")
                                 .arg(theirs)
                                 .arg(mine));
    if (theirs < mine && !mayUpgrade)
        throw SchemaMismatch(QStringLiteral("База данных создана прежней версией Kavrin и ещё не обновлена (версия "
                                            "базы %1, нужна %2). Обновить её может администратор сервера базы "
                                            "данных: один вход в Kavrin или kavrin-admin под его учётной записью.")
                                 .arg(theirs)
                                 .arg(mine));
}

void installRoutinesAndGrants(const std::function<QSqlQuery(const QString&)>& run) {
    for (const SqlFile& f : embeddedSqlFiles())
        for (const QString& statement : splitSqlScript(f.text)) run(statement);
    const Version v = programVersion();
    // The version is recorded after all statements, and REPLACE on id 1 keeps a single row.
    run(kRecordVersion.arg(v.number).arg(v.checksum));
}

}  // namespace kavrin::schema
