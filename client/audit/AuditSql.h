#pragma once
// Every statement of the audit trail. The triggers write the rows; the client only reads them and adds the
// one summary row of a charging pass.
#include <QString>

namespace kavrin::audit_sql {

inline const QString createTable = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS `audit` (\n"
    "  `id` BIGINT NOT NULL AUTO_INCREMENT,\n"
    "  `changed_at` DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP,\n"
    "  `account` VARCHAR(190) NOT NULL,\n"
    "  `table_name` VARCHAR(64) NOT NULL,\n"
    "  `row_key` VARCHAR(64) DEFAULT NULL,\n"
    "  `action` VARCHAR(16) NOT NULL,\n"
    "  `old_values` MEDIUMTEXT DEFAULT NULL,\n"
    "  `new_values` MEDIUMTEXT DEFAULT NULL,\n"
    "  PRIMARY KEY (`id`),\n"
    "  KEY `changed_at` (`changed_at`)\n"
    ") ENGINE=InnoDB DEFAULT CHARSET=utf8mb4");

// How many of the trail's two tables exist: they are made only when missing (on a cluster even a CREATE that
// finds its table holds up every node's work on it).
inline const QString countTables = QStringLiteral(
    "select count(*) from information_schema.TABLES where TABLE_SCHEMA=DATABASE() and TABLE_NAME in ('audit', "
    "'audit_bulk')");

// The columns of an audited table, in table order, with their types (the subscribers' edits procedure reads
// values as the columns hold them), and the audit triggers as they stand.
// Invisible columns are the database's own bookkeeping (the register's change stamp): not audited, or every
// update would log a changed stamp.
inline const QString selectColumns = QStringLiteral(
    "select COLUMN_NAME, COLUMN_TYPE, CHARACTER_SET_NAME, COLLATION_NAME from information_schema.COLUMNS where "
    "TABLE_SCHEMA=DATABASE() and TABLE_NAME=? and EXTRA not like '%INVISIBLE%' order by ORDINAL_POSITION");
inline const QString selectTriggers = QStringLiteral(
    "select TRIGGER_NAME, ACTION_STATEMENT from information_schema.TRIGGERS where TRIGGER_SCHEMA=DATABASE() "
    "and TRIGGER_NAME like 'audit\\_%'");

// The sessions in which a trusted procedure writes a set of rows with their audit rows itself: only the
// procedures' definer writes this table, no role may (sql/procedures/common.sql). The session variable alone
// silences nothing (anyone can set it); it spares the triggers the look-up in every ordinary session.
inline const QString createBulkTable = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS `audit_bulk` (\n"
    "  `connection_id` BIGINT UNSIGNED NOT NULL,\n"
    "  PRIMARY KEY (`connection_id`)\n"
    ") ENGINE=InnoDB DEFAULT CHARSET=utf8mb4");
inline const QString pausedCondition = QStringLiteral(
    "@kavrin_audit_bulk IS NULL OR NOT EXISTS (SELECT 1 FROM audit_bulk WHERE connection_id = CONNECTION_ID())");

// Within the procedures that write their own audit rows: whether this session was marked already (kept in
// was_paused), the marking, and taking back their own mark only.
inline const QString pausedHere = QStringLiteral("EXISTS (SELECT 1 FROM audit_bulk WHERE connection_id = CONNECTION_ID())");
inline const QString pauseRow = QStringLiteral("REPLACE INTO audit_bulk (connection_id) VALUES (CONNECTION_ID())");
inline const QString pause = QStringLiteral("SET @kavrin_audit_bulk = 1");
inline const QString resumeRow = QStringLiteral("DELETE FROM audit_bulk WHERE connection_id = CONNECTION_ID()");
inline const QString resume = QStringLiteral("SET @kavrin_audit_bulk = NULL");
inline const QString resumeUnlessPausedBefore = QStringLiteral(
    "IF NOT was_paused THEN DELETE FROM audit_bulk WHERE connection_id = CONNECTION_ID(); END IF;\n");
// A generated procedure's body as it stands (audit/SubscriberEdits.h).
inline const QString selectRoutineBody = QStringLiteral(
    "select ROUTINE_DEFINITION from information_schema.ROUTINES where ROUTINE_SCHEMA=DATABASE() and ROUTINE_NAME=?");
// The subscribers' edits procedure (audit/SubscriberEdits.h): bound, the edits; then how many of the edited rows
// it found.
inline const QString callSubscriberEdits = QStringLiteral("CALL kavrin_edit_subscribers(?, @kavrin_edits_found)");
inline const QString selectSubscriberEditsFound = QStringLiteral("select @kavrin_edits_found");

// A charging pass: the triggers silent while it runs, and its one summary row (sql/procedures/charge.sql).
inline const QString pauseForCharge = QStringLiteral("CALL kavrin_charge_audit_pause(1)");
inline const QString resumeAfterCharge = QStringLiteral("CALL kavrin_charge_audit_pause(0)");
inline const QString insertSummary = QStringLiteral("CALL kavrin_charge_audit_summary(?, ?)");

// The journal screen: the rows of a period, newest first, with the subscriber a row concerns (a subscriber's
// row, or a journal row naming one) and optionally only one person's or one subscriber's. Bound: the period's
// two ends, the person twice ('' for everyone), the subscriber's number twice (0 for all).
inline const QString selectPeriod = QStringLiteral(
    "select t.id, t.changed_at, t.account, t.table_name, t.row_key, t.action, t.old_values, t.new_values, "
    "s.Id as subscriber_id, CONCAT_WS(' ', s.Name1, s.Name2, s.Name3) as subscriber from audit t "
    "left join abons s on s.Id = CASE t.table_name WHEN 'abons' THEN t.row_key WHEN 'prihod_rashod' THEN "
    "REGEXP_SUBSTR(REGEXP_SUBSTR(COALESCE(t.new_values, t.old_values), '(^|; )id_abona=[0-9]+'), '[0-9]+$') END "
    "where t.changed_at >= ? and t.changed_at < ? and (? = '' or SUBSTRING_INDEX(t.account, '@', 1) = ?) "
    "and (? = 0 or s.Id = ?) order by t.id desc");

}  // namespace kavrin::audit_sql
