/*
 * Brings the database up to the journal and payment-import layout the cashier code uses, in two
 * groups of statements, each run only when its probe query returns no row. The first group adds
 * journal columns and keys, a trigger that fills the operator from the connected user, a
 * confirmation limit, four operation types and the two import tables. The second repairs existing
 * journal rows, then tightens columns and adds checks and a self-referencing key. Every statement
 * of the first group guards itself with IF NOT EXISTS or NOT EXISTS.
 */
#include "startup/CashierMoneySchema.h"

namespace kavrin::cashier_schema {
namespace {

// The trigger keeps a given operator and otherwise stores the user name before "@". Operation
// types 3 to 6 are inserted only where their id is absent, so existing names stay.
const char* const kAdditions[] = {
    "ALTER TABLE `prihod_rashod` ADD COLUMN IF NOT EXISTS `operator` VARCHAR(80) DEFAULT NULL, ADD "
    "COLUMN IF NOT EXISTS `reverses` INT DEFAULT NULL, ADD COLUMN IF NOT EXISTS `reason` VARCHAR(255) "
    "DEFAULT NULL, ADD COLUMN IF NOT EXISTS `import_id` INT DEFAULT NULL, ADD UNIQUE KEY IF NOT EXISTS "
    "`reverses` (`reverses`), ADD KEY IF NOT EXISTS `import_id` (`import_id`), ADD KEY IF NOT EXISTS "
    "`journal_by_subscriber` (`id_abona`, `date`, `posle_oplati`, `tip_operacii`), ADD KEY IF NOT EXISTS "
    "`journal_by_day` (`date`, `tip_operacii`, `operator`, `summa`);",
    "CREATE TRIGGER IF NOT EXISTS `prihod_rashod_operator` BEFORE INSERT ON `prihod_rashod` FOR EACH ROW "
    "SET NEW.`operator` = IFNULL(NEW.`operator`, SUBSTRING_INDEX(USER(), '@', 1));",
    "ALTER TABLE `config` ADD COLUMN IF NOT EXISTS `confirm_limit` INT NOT NULL DEFAULT 100000;",
    "INSERT INTO `tip_operaciy_money` (`Id_operacii`, `name_operacii`) SELECT v.id, v.name FROM (SELECT "
    "3 AS id, 'Обнуление долга' AS name UNION ALL SELECT 4, 'Сторно' UNION ALL SELECT 5, 'Снятие "
    "средств' UNION ALL SELECT 6, 'Начальный баланс') v WHERE NOT EXISTS (SELECT 1 FROM "
    "`tip_operaciy_money` t WHERE t.`Id_operacii` = v.id);",
    "CREATE TABLE IF NOT EXISTS `payment_imports` (`id` INT NOT NULL AUTO_INCREMENT, `file_name` "
    "VARCHAR(255) NOT NULL, `file_size` BIGINT NOT NULL, `sha256` CHAR(64) NOT NULL, `operator` "
    "VARCHAR(80) NOT NULL, `imported_at` DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP, `lines_booked` INT "
    "NOT NULL DEFAULT 0, `total` BIGINT NOT NULL DEFAULT 0, `forced` TINYINT NOT NULL DEFAULT 0, PRIMARY "
    "KEY (`id`), KEY `sha256` (`sha256`)) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;",
    "CREATE TABLE IF NOT EXISTS `unmatched_payments` (`id` INT NOT NULL AUTO_INCREMENT, `import_id` INT "
    "NOT NULL, `line_no` INT NOT NULL, `line_text` VARCHAR(1000) NOT NULL, `amount` INT NOT NULL, "
    "`pay_date` DATE DEFAULT NULL, `state` TINYINT NOT NULL DEFAULT 0, `settled_by` VARCHAR(80) DEFAULT "
    "NULL, `settled_at` DATETIME DEFAULT NULL, `nomer_operacii` INT DEFAULT NULL, PRIMARY KEY (`id`), "
    "KEY `state` (`state`)) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;",
};

// The journal's own rules, so that not even a trusted path writes a row without its amounts or type, a payment
// below 0, a debit above it, or a reversal of nothing (rows from before the debit had its code become debits; a
// missing amount counted as 0 anyway). A payments import is open until it is finished; those before are.
const char* const kJournalRules[] = {
    "ALTER TABLE `payment_imports` ADD COLUMN IF NOT EXISTS `finished_at` DATETIME DEFAULT NULL;",
    "UPDATE `payment_imports` SET `finished_at` = `imported_at` WHERE `finished_at` IS NULL;",
    "UPDATE `prihod_rashod` SET `tip_operacii` = IF(`summa` < 0, 5, 1) WHERE `tip_operacii` IS NULL OR "
    "(`tip_operacii` = 1 AND `summa` < 0);",
    "UPDATE `prihod_rashod` SET `summa` = COALESCE(`summa`, 0), `posle_oplati` = COALESCE(`posle_oplati`, 0), "
    "`kanals_count` = COALESCE(`kanals_count`, 0) WHERE `summa` IS NULL OR `posle_oplati` IS NULL OR `kanals_count` "
    "IS NULL;",
    "ALTER TABLE `prihod_rashod` MODIFY `tip_operacii` SMALLINT NOT NULL, MODIFY `kanals_count` SMALLINT NOT NULL "
    "DEFAULT 0, MODIFY `summa` INT NOT NULL DEFAULT 0, MODIFY `posle_oplati` INT NOT NULL DEFAULT 0, ADD CONSTRAINT "
    "`journal_type` CHECK (`tip_operacii` BETWEEN 1 AND 6), ADD CONSTRAINT `journal_sign` CHECK (CASE `tip_operacii` "
    "WHEN 1 THEN `summa` >= 0 WHEN 5 THEN `summa` < 0 ELSE 1 END), ADD CONSTRAINT `journal_reversal` CHECK "
    "((`tip_operacii` = 4) = (`reverses` IS NOT NULL));",
    // A reversal of a row an older version let an administrator delete stays as it is.
    "SET SESSION foreign_key_checks = 0;",
    "ALTER TABLE `prihod_rashod` ADD CONSTRAINT `journal_reverses` FOREIGN KEY (`reverses`) REFERENCES "
    "`prihod_rashod` (`nomer_operacii`);",
    "SET SESSION foreign_key_checks = 1;",
};

}  // namespace

// Order matters: the journal rules use `payment_imports` and `reverses`, which the additions
// create. Within the rules the updates come before the MODIFY and CHECK clauses, which would fail
// on NULL amounts or a type-1 row below 0; a type-1 row of -200 becomes type 5 and meets
// journal_sign.
void upgrade(const std::function<QSqlQuery(const QString&)>& run) {
    if (!run(kProbe).next())
        for (const char* statement : kAdditions) run(QString::fromUtf8(statement));
    if (!run(kJournalRulesProbe).next())
        for (const char* statement : kJournalRules) run(QString::fromUtf8(statement));
}

}  // namespace kavrin::cashier_schema
