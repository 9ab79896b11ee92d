/*
 * Supplies the journal query's period binds and runs the stored procedure that rewrites operation
 * names.
 */
#include "io/JournalQueries.h"

#include "data/Sql.h"

namespace kavrin::journal_sql {

QVariantList periodBinds(const QDate& from, const QDate& to) { return {from, to.addDays(1)}; }

void rewriteOperationNames() { execSql(QStringLiteral("CALL kavrin_operation_names()")); }

}  // namespace kavrin::journal_sql
