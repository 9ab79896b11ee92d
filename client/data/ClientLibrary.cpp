/*
 * Reaches the raw MariaDB/MySQL client handle behind the client's Qt connection, and turns the
 * library's last error, for the connection or for a prepared statement, into a DatabaseError
 * carrying the library's error number.
 */
#include "data/ClientLibrary.h"

#ifdef KAVRIN_HAVE_MARIADB
#include "data/Sql.h"

#include <QSqlDriver>

namespace kavrin::client_library {

MYSQL* handle() {
    QSqlDatabase db = connection();
    if (!db.isOpen() || !db.driver()) return nullptr;
    const QVariant h = db.driver()->handle();
    // Qt names the type by the library's struct ("st_mysql*"); older builds by its typedef.
    if (!h.isValid() || (qstrcmp(h.typeName(), "st_mysql*") != 0 && qstrcmp(h.typeName(), "MYSQL*") != 0))
        return nullptr;
    // The variant holds the MYSQL pointer itself, so its data is a pointer to that pointer.
    return *static_cast<MYSQL* const*>(h.data());
}

DatabaseError serverError(MYSQL* m, const QString& sql) {
    return DatabaseError(QString::fromUtf8(mysql_error(m)) + QStringLiteral("\n\n") + sql.left(500), int(mysql_errno(m)));
}

DatabaseError statementError(MYSQL_STMT* s, const QString& sql) {
    return DatabaseError(QString::fromUtf8(mysql_stmt_error(s)) + QStringLiteral("\n\n") + sql.left(500),
                         int(mysql_stmt_errno(s)));
}

}  // namespace kavrin::client_library
#endif
