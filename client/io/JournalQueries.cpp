#include "io/JournalQueries.h"

#include "billing/OperationCodes.h"
#include "data/Sql.h"

namespace kavrin::journal_sql {

QVariantList periodBinds(const QDate& from, const QDate& to) { return {from, to.addDays(1)}; }

void rewriteOperationNames() {
    execSql(QStringLiteral("DELETE FROM tip_operaciy_money ;"));  // not TRUNCATE: a cashier may not empty tables
    for (const auto& [code, name] : operation_code::kNames)
        execSql(QStringLiteral("INSERT INTO `tip_operaciy_money` VALUES (?, ?)"), {code, name});
}

}  // namespace kavrin::journal_sql
