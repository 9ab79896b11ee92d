#pragma once
// Every statement about roles and accounts. Account statements cannot take bound names, so the account
// procedure checks the names and builds those statements itself.
#include <QString>

namespace kavrin::access_sql {

inline const QString selectSuperuser = QStringLiteral(
    "select count(*) from information_schema.USER_PRIVILEGES where PRIVILEGE_TYPE='SUPER'");

// The accounts view, the account procedure and the debit guards are in sql/procedures/accounts.sql.

// Accounts (host '%': a person logs in from any desk). The password is bound and hashed by the server.
inline const QString passwordHash = QStringLiteral("select PASSWORD(?)");
inline const QString changeAccount = QStringLiteral("CALL kavrin_account(?, ?, ?, ?)");
inline const QString selectAccounts = QStringLiteral("select name, role, locked from kavrin_accounts order by name");

// The roles active in this session (its default role and the roles that one holds).
inline const QString selectEnabledRoles = QStringLiteral("select ROLE_NAME from information_schema.ENABLED_ROLES");

}  // namespace kavrin::access_sql
