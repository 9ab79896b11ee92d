#include "startup/CashierMoneySchema.h"

namespace kavrin::cashier_schema {
namespace {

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

}  // namespace

void upgrade(const std::function<QSqlQuery(const QString&)>& run) {
    if (run(kProbe).next()) return;
    for (const char* statement : kAdditions) run(QString::fromUtf8(statement));
}

}  // namespace kavrin::cashier_schema
