#pragma once
// Every statement about roles and accounts. Account statements cannot take bound names, so the account
// procedure checks the names and builds those statements itself.
#include <QString>

namespace kavrin::access_sql {

// Raised with every change of the grants below; the account procedure carries it as its comment, so that an
// installation made by an older version gets the new set from the first superuser session.
inline const QString grantsVersion = QStringLiteral("kavrin grants 8");
inline const QString selectGrantsVersion = QStringLiteral(
    "select ROUTINE_COMMENT from information_schema.ROUTINES where ROUTINE_SCHEMA='kavrin' and "
    "ROUTINE_NAME='kavrin_account'");
inline const QString selectSuperuser = QStringLiteral(
    "select count(*) from information_schema.USER_PRIVILEGES where PRIVILEGE_TYPE='SUPER'");

// The people's accounts with their role, for the administrators (who may not read the server's account tables).
inline const QString createAccountsView = QStringLiteral(
    "CREATE OR REPLACE SQL SECURITY DEFINER VIEW `kavrin`.`kavrin_accounts` AS "
    "SELECT g.User AS name, m.Role AS role, IF(IFNULL(JSON_VALUE(g.Priv, '$.account_locked'), '0') IN ('1', 'true'), 1, 0) AS locked "
    "FROM mysql.global_priv g JOIN mysql.roles_mapping m ON m.User = g.User AND m.Host = g.Host "
    "WHERE g.Host = '%' AND m.Role LIKE 'kavrin\\\\_%'");

// Every change to a person's account, run as the procedure's definer: administrators hold no server-wide
// account rights (with those they could take over the superuser's account), only the right to call this. It
// touches only accounts that hold one of the roles below (or makes a new one with its role), takes only plain
// names and the server's password hashes, and makes the role the default of the account's every session (a
// console's too). The role is given through the server's role table rather than GRANT, which would need the
// admin option on the role, held only by the account that happened to create it. Its refusals are plain codes the client words in Russian (a procedure's message text does not
// survive every client's character set).
// action: 'add' (new_role, pw_hash), 'role' (new_role), 'password' (pw_hash), 'lock', 'unlock'.
inline const QString createAccountProcedure = QStringLiteral(
    "CREATE OR REPLACE PROCEDURE `kavrin`.`kavrin_account`(IN action VARCHAR(16), IN account VARCHAR(80), "
    "IN new_role VARCHAR(64), IN pw_hash VARCHAR(64))\n"
    "  SQL SECURITY DEFINER COMMENT '%1'\n"
    "BEGIN\n"
    "  DECLARE target VARCHAR(200) DEFAULT CONCAT(QUOTE(account), '@''%''');\n"
    "  DECLARE is_person BOOLEAN DEFAULT EXISTS (SELECT 1 FROM mysql.roles_mapping WHERE User = account AND Host = '%' "
    "AND Role IN (%2));\n"
    "  IF account IS NULL OR account NOT REGEXP '^[A-Za-z0-9_.-]{1,80}$' OR account = 'root' "
    "OR (action IN ('add', 'role') AND (new_role IS NULL OR new_role NOT IN (%2))) "
    "OR (action IN ('add', 'password') AND (pw_hash IS NULL OR pw_hash NOT REGEXP '^[*][0-9A-F]{40}$')) "
    "OR action IS NULL OR action NOT IN ('add', 'role', 'password', 'lock', 'unlock') THEN\n"
    "    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'kavrin_account: invalid';\n"
    "  END IF;\n"
    "  IF action = 'add' AND EXISTS (SELECT 1 FROM mysql.global_priv WHERE User = account AND Host = '%') THEN\n"
    "    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'kavrin_account: exists';\n"
    "  END IF;\n"
    "  IF action <> 'add' AND NOT is_person THEN\n"
    "    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'kavrin_account: unknown';\n"
    "  END IF;\n"
    "  IF action = 'add' THEN\n"
    "    SET @kavrin_account_sql = CONCAT('CREATE USER ', target, ' IDENTIFIED BY PASSWORD ', QUOTE(pw_hash));\n"
    "  ELSEIF action = 'password' THEN\n"
    "    SET @kavrin_account_sql = CONCAT('ALTER USER ', target, ' IDENTIFIED BY PASSWORD ', QUOTE(pw_hash));\n"
    "  ELSEIF action = 'lock' THEN\n"
    "    SET @kavrin_account_sql = CONCAT('ALTER USER ', target, ' ACCOUNT LOCK');\n"
    "  ELSEIF action = 'unlock' THEN\n"
    "    SET @kavrin_account_sql = CONCAT('ALTER USER ', target, ' ACCOUNT UNLOCK');\n"
    "  ELSE\n"
    "    SET @kavrin_account_sql = 'DO 0';\n"
    "  END IF;\n"
    "  PREPARE s FROM @kavrin_account_sql; EXECUTE s; DEALLOCATE PREPARE s;\n"
    "  IF action IN ('add', 'role') THEN\n"
    "    DELETE FROM mysql.roles_mapping WHERE User = account AND Host = '%' AND Role IN (%2);\n"
    "    INSERT INTO mysql.roles_mapping (Host, User, Role, Admin_option) VALUES ('%', account, new_role, 'N');\n"
    "    FLUSH PRIVILEGES;\n"
    "    SET @kavrin_account_sql = CONCAT('SET DEFAULT ROLE ', new_role, ' FOR ', target);\n"
    "    PREPARE s FROM @kavrin_account_sql; EXECUTE s; DEALLOCATE PREPARE s;\n"
    "  END IF;\n"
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

// Accounts (host '%': a person logs in from any desk). The password is bound and hashed by the server.
inline const QString passwordHash = QStringLiteral("select PASSWORD(?)");
inline const QString changeAccount = QStringLiteral("CALL kavrin_account(?, ?, ?, ?)");
inline const QString selectAccounts = QStringLiteral("select name, role, locked from kavrin_accounts order by name");

// The roles active in this session (its default role and the roles that one holds).
inline const QString selectEnabledRoles = QStringLiteral("select ROLE_NAME from information_schema.ENABLED_ROLES");

}  // namespace kavrin::access_sql
