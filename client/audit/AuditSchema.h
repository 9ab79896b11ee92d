#pragma once
// The audit trail in the database: the `audit` table and one trigger per audited table and event, named
// audit_<table>_<event>. The triggers are made from the tables' columns as they stand, so that an older
// installation whose tables differ gets triggers that fit it; sql/schema.sql holds the same texts.
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace kavrin::audit {

// The audited tables and the column that names a row of each.
struct AuditedTable {
    QString name;
    QString key;
};
const std::vector<AuditedTable>& auditedTables();

// The statement a trigger runs for each row (what follows FOR EACH ROW), from the table's columns.
// `event` is "insert", "update" or "delete".
QString triggerBody(const AuditedTable& table, const QString& event, const QStringList& columns);
// The audit texts the triggers write, over any row alias: "c=value; ..." of every column with a value; of
// the columns whose value differs between `before` and `after`, taken from `row`; and the test that any differs.
QString allValues(const QString& row, const QStringList& columns);
QString changedValues(const QString& before, const QString& after, const QString& row, const QStringList& columns);
QString anyChanged(const QString& before, const QString& after, const QStringList& columns);
// The same two over any expressions of a column's value (given the column's name), and the plain column of a
// row alias as such an expression.
using ValueOf = std::function<QString(const QString& column)>;
QString changedValuesOf(const ValueOf& before, const ValueOf& after, const ValueOf& shown, const QStringList& columns);
QString anyChangedOf(const ValueOf& before, const ValueOf& after, const QStringList& columns);
ValueOf columnOf(const QString& row);

// The whole CREATE TRIGGER statement.
QString createTrigger(const AuditedTable& table, const QString& event, const QStringList& columns);

// Creates the table when missing and (re)creates every audit trigger and the subscribers' edits procedure
// (audit/SubscriberEdits.h) whose text differs from what the tables' columns call for. Each statement sent goes
// through `run`.
void upgrade(const std::function<QSqlQuery(const QString&)>& run);

}  // namespace kavrin::audit
