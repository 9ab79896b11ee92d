#pragma once
// The MariaDB/MySQL client library under the client's Qt connection, for the few paths where Qt's own layer
// costs more than the work itself (reading a whole register, writing thousands of rows).
#ifdef KAVRIN_HAVE_MARIADB
#include "data/Sql.h"

#include <QString>
#include <mysql.h>

namespace kavrin::client_library {

// The connection's handle, or nullptr when it is not a MariaDB/MySQL connection.
MYSQL* handle();
// The library's last error with its number, so that a refusal that passes (a conflict, a lost connection) is
// told apart from one that does not.
DatabaseError serverError(MYSQL* m, const QString& sql);
DatabaseError statementError(MYSQL_STMT* s, const QString& sql);

}  // namespace kavrin::client_library
#endif
