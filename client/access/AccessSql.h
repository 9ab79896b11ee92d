#pragma once
// Every statement about roles and accounts. Account names and role names cannot be bound as parameters in
// account statements: the code checks them against accountNamePattern and the role list before splicing them.
#include <QString>

namespace kavrin::access_sql {

// Raised with every change of the grants below; the account procedure carries it as its comment, so that an
// installation made by an older version gets the new set from the first superuser session.
inline const QString grantsVersion = QStringLiteral("kavrin grants 1");
inline const QString selectGrantsVersion = QStringLiteral(
    "select ROUTINE_COMMENT from information_schema.ROUTINES where ROUTINE_SCHEMA='kavrin' and "
    "ROUTINE_NAME='kavrin_account_role'");
inline const QString selectSuperuser = QStringLiteral(
    "select count(*) from information_schema.USER_PRIVILEGES where PRIVILEGE_TYPE='SUPER'");

// The people's accounts with their role, for the administrators (who may not read the server's account tables).
inline const QString createAccountsView = QStringLiteral(
    "CREATE OR REPLACE SQL SECURITY DEFINER VIEW `kavrin`.`kavrin_accounts` AS "
    "SELECT g.User AS name, m.Role AS role, IF(JSON_VALUE(g.Priv, '$.account_locked') = 'true', 1, 0) AS locked "
    "FROM mysql.global_priv g JOIN mysql.roles_mapping m ON m.User = g.User AND m.Host = g.Host "
    "WHERE g.Host = '%' AND m.Role LIKE 'kavrin\\\\_%'");

// Gives an account its one role and makes it the role of its every session (a console's too). Setting another
// account's default role needs write access to the server's own tables, so the procedure runs as its definer;
// it takes only the known roles and plain account names.
inline const QString createAccountRoleProcedure = QStringLiteral(
    "CREATE OR REPLACE PROCEDURE `kavrin`.`kavrin_account_role`(IN account VARCHAR(80), IN new_role VARCHAR(64))\n"
    "  SQL SECURITY DEFINER COMMENT '%1'\n"
    "BEGIN\n"
    "  DECLARE old_role VARCHAR(64);\n"
    "  IF new_role NOT IN (%2) OR account NOT REGEXP '^[A-Za-z0-9_.-]{1,80}$' OR account = 'root' OR NOT EXISTS "
    "(SELECT 1 FROM mysql.global_priv WHERE User = account AND Host = '%') THEN\n"
    "    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'Ошибка! Нет такой учётной записи или роли.';\n"
    "  END IF;\n"
    "  REPEAT\n"
    "    SET old_role = (SELECT Role FROM mysql.roles_mapping WHERE User = account AND Host = '%' AND Role LIKE "
    "'kavrin\\\\_%' LIMIT 1);\n"
    "    IF old_role IS NOT NULL THEN\n"
    "      SET @kavrin_account_sql = CONCAT('REVOKE ', old_role, ' FROM ', QUOTE(account), '@''%''');\n"
    "      PREPARE s FROM @kavrin_account_sql; EXECUTE s; DEALLOCATE PREPARE s;\n"
    "    END IF;\n"
    "  UNTIL old_role IS NULL END REPEAT;\n"
    "  SET @kavrin_account_sql = CONCAT('GRANT ', new_role, ' TO ', QUOTE(account), '@''%''');\n"
    "  PREPARE s FROM @kavrin_account_sql; EXECUTE s; DEALLOCATE PREPARE s;\n"
    "  SET @kavrin_account_sql = CONCAT('SET DEFAULT ROLE ', new_role, ' FOR ', QUOTE(account), '@''%''');\n"
    "  PREPARE s FROM @kavrin_account_sql; EXECUTE s; DEALLOCATE PREPARE s;\n"
    "  SET @kavrin_account_sql = NULL;\n"
    "END");

// Money out is the operator's: a cashier may raise a balance (a payment) but not lower it, nor journal a debit.
// Grants cannot tell the two apart (both update the balance), so two triggers ask whether the session's account
// holds the cashier's role alone; only a lowered balance or a debit row pays for the look-up.
inline const QString debitRefused = QStringLiteral(
    "Ошибка! Вашей учётной записи не разрешено списывать деньги со счёта. Ничего не изменено; если это нужно вам по "
    "работе, обратитесь к администратору.");
inline const QString createCashierCheck = QStringLiteral(
    "CREATE OR REPLACE FUNCTION `kavrin`.`kavrin_session_is_cashier`() RETURNS TINYINT SQL SECURITY DEFINER READS SQL DATA "
    "RETURN EXISTS (SELECT 1 FROM mysql.roles_mapping WHERE Host = '%' AND User = SUBSTRING_INDEX(USER(), '@', 1) "
    "AND Role = 'kavrin_cashier')");
inline const QString createBalanceGuard = QStringLiteral(
    "CREATE OR REPLACE TRIGGER `kavrin`.`access_abons_debit` BEFORE UPDATE ON `kavrin`.`abons` FOR EACH ROW "
    "IF NEW.`money` < OLD.`money` AND kavrin_session_is_cashier() THEN SIGNAL SQLSTATE '42000' SET MESSAGE_TEXT = '%1'; "
    "END IF").arg(debitRefused);
inline const QString createJournalGuard = QStringLiteral(
    "CREATE OR REPLACE TRIGGER `kavrin`.`access_prihod_rashod_debit` BEFORE INSERT ON `kavrin`.`prihod_rashod` FOR EACH ROW "
    "IF (NEW.`tip_operacii` <> 1 OR NEW.`summa` < 0) AND kavrin_session_is_cashier() THEN SIGNAL SQLSTATE '42000' "
    "SET MESSAGE_TEXT = '%1'; END IF").arg(debitRefused);

// Accounts (host '%': a person logs in from any desk).
inline const QString accountNamePattern = QStringLiteral("^[A-Za-z0-9_.-]{1,80}$");
inline const QString passwordHash = QStringLiteral("select PASSWORD(?)");
inline const QString createAccount = QStringLiteral("CREATE USER '%1'@'%' IDENTIFIED BY PASSWORD '%2'");
inline const QString setPassword = QStringLiteral("ALTER USER '%1'@'%' IDENTIFIED BY PASSWORD '%2'");
inline const QString lockAccount = QStringLiteral("ALTER USER '%1'@'%' ACCOUNT LOCK");
inline const QString unlockAccount = QStringLiteral("ALTER USER '%1'@'%' ACCOUNT UNLOCK");
inline const QString giveRole = QStringLiteral("CALL kavrin_account_role(?, ?)");
inline const QString selectAccounts = QStringLiteral("select name, role, locked from kavrin_accounts order by name");
inline const QString selectAccount = QStringLiteral("select role, locked from kavrin_accounts where name=?");

// The roles active in this session (its default role and the roles that one holds).
inline const QString selectEnabledRoles = QStringLiteral("select ROLE_NAME from information_schema.ENABLED_ROLES");

}  // namespace kavrin::access_sql
