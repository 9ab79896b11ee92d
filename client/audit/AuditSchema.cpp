/*
 * Builds the SQL of the audit triggers from a table's columns and brings the database in line with
 * it. The builders nest: allValues, changedValuesOf and anyChangedOf make expressions, triggerBody
 * wraps them in the pause test and the audit INSERT, and createTrigger adds the CREATE header.
 * upgrade compares each stored trigger body with triggerBody's output and recreates only those
 * that differ. The subscribers' columns gathered on the way also decide whether the edits
 * procedure is recreated.
 */
#include "audit/AuditSchema.h"

#include "audit/AuditSql.h"
#include "audit/SubscriberEdits.h"
#include "data/Sql.h"
#include "data/UpdateStatements.h"

#include <QHash>

namespace kavrin::audit {
namespace {

QString quoted(const QString& column) { return UpdateStatements::quoted(column); }

}  // namespace

QString allValues(const QString& row, const QStringList& columns) {
    QStringList parts;
    // CONCAT gives NULL for a NULL column and CONCAT_WS skips NULLs, so NULL columns are left out.
    // For example, Id=5 with name NULL gives "Id=5".
    for (const QString& c : columns) parts << QStringLiteral("CONCAT('%1=', %2.%3)").arg(c, row, quoted(c));
    return QStringLiteral("CONCAT_WS('; ', ") + parts.join(QStringLiteral(", ")) + u')';
}

namespace {

// Compared as stored: a column's collation calls letter case, a trailing space or ё for е no change, and the
// trail must still show such an edit.
QString sameAsStored(const QString& before, const QString& after) {
    // <=> counts NULL as equal to NULL but not to any value, so a change to or from NULL counts as
    // a change.
    return QStringLiteral("CAST(%1 AS BINARY) <=> CAST(%2 AS BINARY)").arg(before, after);
}

}  // namespace

QString changedValuesOf(const ValueOf& before, const ValueOf& after, const ValueOf& shown, const QStringList& columns) {
    QStringList parts;
    for (const QString& c : columns)
        parts << QStringLiteral("IF(%1, NULL, CONCAT('%2=', IFNULL(%3, 'NULL')))").arg(sameAsStored(before(c), after(c)), c, shown(c));
    return QStringLiteral("CONCAT_WS('; ', ") + parts.join(QStringLiteral(", ")) + u')';
}

QString anyChangedOf(const ValueOf& before, const ValueOf& after, const QStringList& columns) {
    QStringList same;
    for (const QString& c : columns) same << sameAsStored(before(c), after(c));
    // True when any column differs. An empty list would give "NOT ()", and upgrade skips tables
    // without columns.
    return QStringLiteral("NOT (") + same.join(QStringLiteral(" AND ")) + u')';
}

ValueOf columnOf(const QString& row) {
    // The alias is captured by value, so the function stays valid after `row` goes away.
    return [row](const QString& column) { return row + u'.' + quoted(column); };
}

QString changedValues(const QString& before, const QString& after, const QString& row, const QStringList& columns) {
    return changedValuesOf(columnOf(before), columnOf(after), columnOf(row), columns);
}

QString anyChanged(const QString& before, const QString& after, const QStringList& columns) {
    return anyChangedOf(columnOf(before), columnOf(after), columns);
}

namespace {

QString triggerName(const AuditedTable& table, const QString& event) {
    // For example, "abons" with "update" gives audit_abons_update.
    return QStringLiteral("audit_") + table.name + u'_' + event;
}

const QStringList kEvents = {QStringLiteral("insert"), QStringLiteral("update"), QStringLiteral("delete")};

}  // namespace

const std::vector<AuditedTable>& auditedTables() {
    static const std::vector<AuditedTable> tables = {
        {QStringLiteral("abons"), QStringLiteral("Id")},
        {QStringLiteral("prihod_rashod"), QStringLiteral("nomer_operacii")},
        {QStringLiteral("pakets"), QStringLiteral("Id")},
        {QStringLiteral("kanals"), QStringLiteral("NStream")},
        {QStringLiteral("street"), QStringLiteral("Id")},
        {QStringLiteral("config"), QStringLiteral("Id")},
        {QStringLiteral("spisanie"), QStringLiteral("id")},
        {QStringLiteral("tip_operaciy_money"), QStringLiteral("Id_operacii")},
    };
    return tables;
}

QString triggerBody(const AuditedTable& table, const QString& event, const QStringList& columns) {
    // The row key comes from OLD on delete, since no NEW row exists then, and from NEW otherwise.
    // USER() records the session's login.
    const QString head = QStringLiteral("INSERT INTO audit (account, table_name, row_key, action, old_values, new_values) "
                                        "VALUES (USER(), '%1', %2.%3, '%4', ")
                             .arg(table.name, event == QLatin1String("delete") ? QStringLiteral("OLD") : QStringLiteral("NEW"),
                                  quoted(table.key), event.toUpper());
    QString insert;
    // Insert logs no old values and every new value, and delete does the reverse. Update logs only
    // the changed columns on each side, and the IF writes nothing when no column changed.
    if (event == QLatin1String("insert"))
        insert = head + QStringLiteral("NULL, ") + allValues(QStringLiteral("NEW"), columns) + u')';
    else if (event == QLatin1String("delete"))
        insert = head + allValues(QStringLiteral("OLD"), columns) + QStringLiteral(", NULL)");
    else
        insert = QStringLiteral("IF ") + anyChanged(QStringLiteral("OLD"), QStringLiteral("NEW"), columns) + QStringLiteral(" THEN ") + head +
                 changedValues(QStringLiteral("OLD"), QStringLiteral("NEW"), QStringLiteral("OLD"), columns) + QStringLiteral(", ") +
                 changedValues(QStringLiteral("OLD"), QStringLiteral("NEW"), QStringLiteral("NEW"), columns) + QStringLiteral("); END IF");
    // The pause is tested alone and first: the server prepares a condition afresh for every row, so a paused
    // trigger must not carry the comparison of every column with it. The variable is looked at before the
    // pause table, so an ordinary session pays nothing for it.
    return QStringLiteral("IF ") + audit_sql::pausedCondition + QStringLiteral(" THEN ") + insert + QStringLiteral("; END IF");
}

QString createTrigger(const AuditedTable& table, const QString& event, const QStringList& columns) {
    // CREATE OR REPLACE swaps a trigger whose text changed in one statement.
    return QStringLiteral("CREATE OR REPLACE TRIGGER `%1` AFTER %2 ON `%3` FOR EACH ROW ")
               .arg(triggerName(table, event), event.toUpper(), table.name) +
           triggerBody(table, event, columns);
}

void upgrade(const std::function<QSqlQuery(const QString&)>& run) {
    QSqlQuery tables = run(audit_sql::countTables);
    // When the count query returns no row or fewer than two, both create statements are sent.
    if (!tables.next() || tables.value(0).toInt() < 2) {
        run(audit_sql::createTable);
        run(audit_sql::createBulkTable);
    }
    QHash<QString, QString> existing;
    // Maps trigger names to their stored bodies. These reads use execSql directly; only statements
    // that change the schema go through `run`.
    for (QSqlQuery q = execSql(audit_sql::selectTriggers); q.next();) existing.insert(q.value(0).toString(), q.value(1).toString());
    QHash<QString, QStringList> columnsOf;
    std::vector<TypedColumn> subscriberColumns;
    QString subscriberKey;
    for (const AuditedTable& table : auditedTables()) {
        QStringList& columns = columnsOf[table.name];
        const bool subscribers = table.name == QLatin1String("abons");
        if (subscribers) subscriberKey = table.key;
        // Besides the name, each row's three further fields are kept for the subscribers' table
        // only.
        for (QSqlQuery q = execSql(audit_sql::selectColumns, {table.name}); q.next();) {
            columns << q.value(0).toString();
            if (subscribers)
                subscriberColumns.push_back(
                    {q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString()});
        }
        // A table whose column query returns nothing gets no triggers.
        if (columns.isEmpty()) continue;
        for (const QString& event : kEvents) {
            // The stored text must match exactly, so any difference recreates the trigger. Running
            // upgrade again with unchanged columns sends nothing.
            if (existing.value(triggerName(table, event)) == triggerBody(table, event, columns)) continue;
            run(createTrigger(table, event, columns));
        }
    }
    // The edits procedure is recreated on the same rule: only when its stored body differs from
    // the one the subscribers' columns call for.
    if (scalarSql(audit_sql::selectRoutineBody, {kSubscriberEditsName}).toString() !=
        subscriberEditsBody(subscriberColumns, subscriberKey))
        run(createSubscriberEdits(subscriberColumns, subscriberKey));
}

}  // namespace kavrin::audit
