#include "startup/SchemaUpgrade.h"

#include "access/AccessGrants.h"
#include "audit/AuditSchema.h"
#include "data/Sql.h"

namespace kavrin {
namespace {

struct MissingColumn {
    QString probe;
    QString addition;
};

const QString kAfterAddition = QStringLiteral("describe config use_auto_backup");

QStringList widenings() {
    QStringList statements;
    for (int i = 0; i < 16; ++i)
        statements << QStringLiteral("ALTER TABLE `kavrin`.`kanals` MODIFY COLUMN `kan_%1` CHAR(40) NOT NULL DEFAULT \"-\";")
                          .arg(i);
    statements << QStringLiteral("ALTER TABLE `kavrin`.`pakets` MODIFY COLUMN `Name_Paket` CHAR(40) NOT NULL;");
    return statements;
}

const MissingColumn kColumns[] = {
    {QStringLiteral("describe abons flag_packet_prioritet"),
     QStringLiteral("ALTER TABLE `kavrin`.`abons` ADD COLUMN `flag_packet_prioritet` TINYINT(2) UNSIGNED NOT NULL "
                    "DEFAULT 0 AFTER `flag_for_abonplata`, ADD COLUMN `id_selected_packet` INTEGER UNSIGNED NOT NULL "
                    "DEFAULT 0 AFTER `flag_packet_prioritet`;")},
    {QStringLiteral("describe config use_auto_backup"),
     QStringLiteral("ALTER TABLE `kavrin`.`config` ADD COLUMN `use_auto_backup` INTEGER UNSIGNED NOT NULL DEFAULT 1 "
                    "AFTER `use_auto_null`;")},
    {QStringLiteral("describe pakets paket_cost"),
     QStringLiteral("ALTER TABLE `kavrin`.`pakets` ADD COLUMN `paket_cost` INTEGER DEFAULT 0 AFTER `64_64`;")},
    {QStringLiteral("describe config billing_interval"),
     QStringLiteral("ALTER TABLE `kavrin`.`config` ADD COLUMN `billing_interval` INTEGER UNSIGNED NOT NULL DEFAULT 1 "
                    "AFTER `use_auto_backup`;")},
};

// The change marker of the register and the record of numbers that left it, with which clients catch up on
// each other's work without re-reading the whole register (see register/RegisterChanges.h).
const QString kChangeMarkerProbe = QStringLiteral("describe abons changed_at");
const QString kChangeMarkerAdditions[] = {
    QStringLiteral("ALTER TABLE `kavrin`.`abons` ADD COLUMN `changed_at` TIMESTAMP(6) INVISIBLE NOT NULL "
                   "DEFAULT CURRENT_TIMESTAMP(6) ON UPDATE CURRENT_TIMESTAMP(6), ADD KEY `changed_at` (`changed_at`);"),
    QStringLiteral("CREATE TABLE IF NOT EXISTS `kavrin`.`abons_deleted` (`Id` INT NOT NULL, `deleted_at` TIMESTAMP(6) "
                   "NOT NULL DEFAULT CURRENT_TIMESTAMP(6), KEY `deleted_at` (`deleted_at`)) ENGINE=InnoDB "
                   "DEFAULT CHARSET=utf8mb4;"),
    QStringLiteral("CREATE TRIGGER IF NOT EXISTS `kavrin`.`abons_changes_delete` AFTER DELETE ON `kavrin`.`abons` "
                   "FOR EACH ROW INSERT INTO `abons_deleted` (`Id`) VALUES (OLD.`Id`);"),
};

// The roles of the people and services and their grants (see access/AccessGrants.h).
void upgradeRoles(const std::function<QSqlQuery(const QString&)>& run) { access::upgrade(run); }

}  // namespace

SchemaUpgradeResult upgradeSchema() {
    SchemaUpgradeResult result;
    // Only the database superuser may change the schema and the grants; a person's session uses them as they are.
    if (!access::sessionIsSuperuser()) {
        result.scratchText = kAfterAddition;
        return result;
    }
    const auto run = [&](const QString& sql) {
        result.executed << sql;
        return execSql(sql);
    };
    for (const QString& statement : widenings()) run(statement);
    for (const MissingColumn& column : kColumns) {
        result.scratchText = column.probe;
        if (run(column.probe).next()) continue;
        run(column.addition);
        result.scratchText = kAfterAddition;
    }
    if (!run(kChangeMarkerProbe).next())
        for (const QString& statement : kChangeMarkerAdditions) run(statement);
    else
        run(kChangeMarkerAdditions[2]);  // a dump made without triggers (an administrator's backup) restored
    audit::upgrade(run);
    upgradeRoles(run);
    return result;
}

}  // namespace kavrin
