#pragma once
// The cashier's money on an older installation: who booked each journal row, reversals that name their row,
// the operation codes, the confirmation limit, the record of payments imports and the unmatched payments; then
// the journal's constraints and the end of an import. The same statements close sql/schema.sql.
#include <QSqlQuery>
#include <QString>
#include <functional>

namespace kavrin::cashier_schema {

inline const QString kProbe = QStringLiteral("describe prihod_rashod reverses");
inline const QString kJournalRulesProbe = QStringLiteral("describe payment_imports finished_at");

// Runs each probe through `run`, and its additions when it finds the column missing.
void upgrade(const std::function<QSqlQuery(const QString&)>& run);

}  // namespace kavrin::cashier_schema
