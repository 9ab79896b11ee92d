#include "startup/SchemaUpgrade.h"

#include "access/AccessGrants.h"
#include "schema/SchemaVersion.h"
#include "audit/AuditSchema.h"
#include "startup/CashierMoneySchema.h"
#include "data/Sql.h"

namespace kavrin {
namespace {

struct MissingColumn {
    QString probe;
    QString addition;
};

const QString kAfterAddition = QStringLiteral("describe config use_auto_backup");

// The names an older installation keeps narrower than 40 characters, each widened once. Only those: on a
// cluster every ALTER, even one that changes nothing, runs on all nodes at once and cancels their work on
// the table.
const QString kNarrowNamesProbe = QStringLiteral(
    "select TABLE_NAME, COLUMN_NAME from information_schema.COLUMNS where TABLE_SCHEMA = DATABASE() and "
    "CHARACTER_MAXIMUM_LENGTH < 40 and ((TABLE_NAME = 'kanals' and COLUMN_NAME regexp '^kan_([0-9]|1[0-5])$') or "
    "(TABLE_NAME = 'pakets' and COLUMN_NAME = 'Name_Paket')) order by TABLE_NAME, ORDINAL_POSITION");

QString widening(const QString& table, const QString& column) {
    if (table == QLatin1String("pakets"))
        return QStringLiteral("ALTER TABLE `kavrin`.`pakets` MODIFY COLUMN `Name_Paket` CHAR(40) NOT NULL;");
    return QStringLiteral("ALTER TABLE `kavrin`.`kanals` MODIFY COLUMN `%1` CHAR(40) NOT NULL DEFAULT \"-\";").arg(column);
}

template <typename Run>
void widenNames(Run& run) {
    QStringList statements;
    for (QSqlQuery q = run(kNarrowNamesProbe); q.next();) statements << widening(q.value(0).toString(), q.value(1).toString());
    for (const QString& statement : statements) run(statement);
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

// Looked for before it is made again: on a cluster any statement on the register's table definition, even one
// that changes nothing, holds up every node's work on the register while it runs.
const QString kDeletionTriggerProbe = QStringLiteral(
    "select 1 from information_schema.TRIGGERS where TRIGGER_SCHEMA = DATABASE() and TRIGGER_NAME = "
    "'abons_changes_delete'");

// Keys for replication: a cluster replicates rows by their primary key, so the tables born without one get an
// invisible counter (old clients' "select *" and inserts without a column list are unaffected).
const QString kKeylessTablesProbe = QStringLiteral(
    "select t.TABLE_NAME from information_schema.TABLES t where t.TABLE_SCHEMA = DATABASE() and t.TABLE_TYPE = "
    "'BASE TABLE' and t.TABLE_NAME in ('kanals', 'tip_operaciy_money', 'abons_deleted') and not exists (select 1 "
    "from information_schema.STATISTICS s where s.TABLE_SCHEMA = t.TABLE_SCHEMA and s.TABLE_NAME = t.TABLE_NAME "
    "and s.INDEX_NAME = 'PRIMARY') order by t.TABLE_NAME");
const QString kReplicationKeyAddition = QStringLiteral(
    "ALTER TABLE `kavrin`.`%1` ADD COLUMN `row_id` BIGINT UNSIGNED NOT NULL AUTO_INCREMENT INVISIBLE, "
    "ADD PRIMARY KEY (`row_id`);");

template <typename Run>
void addReplicationKeys(Run& run) {
    QStringList keyless;
    QSqlQuery q = run(kKeylessTablesProbe);
    while (q.next()) keyless << q.value(0).toString();
    for (const QString& table : keyless) run(kReplicationKeyAddition.arg(table));
}

// The task server's state row, which the status bar shows (written by Ostrel; see server/StateTable.h), and
// the lease that lets one Ostrel carry out the queue, whichever cluster node it works on (server/QueueLease.h).
const QString kTaskServerStateTable = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS `kavrin`.`ostrel_state` (`id` TINYINT UNSIGNED NOT NULL, `host` VARCHAR(255) NOT "
    "NULL DEFAULT '', `folder` VARCHAR(1024) NOT NULL DEFAULT '', `running` TINYINT(1) NOT NULL DEFAULT 0, `mode` "
    "VARCHAR(8) NOT NULL DEFAULT '', `port` VARCHAR(32) NULL, `address` INT NULL, `database_up` TINYINT(1) NOT NULL "
    "DEFAULT 0, `fault` TINYINT(1) NOT NULL DEFAULT 0, `waiting` INT NULL, `last_task_id` INT NULL, `last_task_at` "
    "DATETIME NULL, `last_error` VARCHAR(2048) NULL, `last_error_at` DATETIME NULL, `updated_at` DATETIME NOT NULL, "
    "PRIMARY KEY (`id`)) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;");
const QString kQueueLeaseTable[] = {
    QStringLiteral("CREATE TABLE IF NOT EXISTS `kavrin`.`ostrel_lease` (`id` TINYINT UNSIGNED NOT NULL, `holder` "
                   "VARCHAR(255) NOT NULL DEFAULT '', `node` VARCHAR(255) NOT NULL DEFAULT '', `renewed_at` "
                   "DATETIME(6) NULL, PRIMARY KEY (`id`)) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;"),
    QStringLiteral("INSERT IGNORE INTO `kavrin`.`ostrel_lease` (`id`) VALUES (1);"),
};
const QString kTaskServerTablesProbe = QStringLiteral(
    "select TABLE_NAME from information_schema.TABLES where TABLE_SCHEMA = DATABASE() and TABLE_NAME in "
    "('ostrel_state', 'ostrel_lease')");

template <typename Run>
void addTaskServerTables(Run& run) {
    QStringList present;
    for (QSqlQuery q = run(kTaskServerTablesProbe); q.next();) present << q.value(0).toString();
    if (!present.contains(QLatin1String("ostrel_state"))) run(kTaskServerStateTable);
    if (!present.contains(QLatin1String("ostrel_lease")))
        for (const QString& statement : kQueueLeaseTable) run(statement);
}

}  // namespace

SchemaUpgradeResult upgradeSchema() {
    SchemaUpgradeResult result;
    // Only the database superuser may change the schema and the grants; a person's session uses them as they
    // are, and only when they are this program's.
    const bool superuser = access::sessionIsSuperuser();
    const std::optional<schema::Version> stored = schema::storedVersion();
    schema::checkCompatible(stored, superuser);
    if (!superuser) {
        result.scratchText = kAfterAddition;
        return result;
    }
    const auto run = [&](const QString& sql) {
        result.executed << sql;
        return execSql(sql);
    };
    widenNames(run);
    for (const MissingColumn& column : kColumns) {
        result.scratchText = column.probe;
        if (run(column.probe).next()) continue;
        run(column.addition);
        result.scratchText = kAfterAddition;
    }
    if (!run(kChangeMarkerProbe).next())
        for (const QString& statement : kChangeMarkerAdditions) run(statement);
    else if (!run(kDeletionTriggerProbe).next())
        run(kChangeMarkerAdditions[2]);  // a dump made without triggers (an administrator's backup) restored
    // Before the audit trail, so that its triggers are made with the journal's and the settings' new columns.
    cashier_schema::upgrade(run);
    audit::upgrade(run);
    addReplicationKeys(run);
    addTaskServerTables(run);
    // The routines and the roles' grants (sql/procedures, sql/grants.sql), when the database holds another set.
    if (stored != schema::programVersion()) schema::installRoutinesAndGrants(run);
    return result;
}

}  // namespace kavrin
