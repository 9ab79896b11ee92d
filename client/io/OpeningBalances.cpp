/*
 * Sends the new subscribers' ids as one JSON array to a stored procedure that journals their
 * opening balances; an empty list makes no call.
 */
#include "io/OpeningBalances.h"

#include "billing/MoneyCalls.h"
#include "data/Sql.h"

#include <QJsonArray>

namespace kavrin {

void journalOpeningBalances(const QList<int>& ids) {
    if (ids.isEmpty()) return;
    QJsonArray list;
    for (int id : ids) list.append(id);
    execSql(QStringLiteral("CALL kavrin_journal_opening_balances(?)"), {jsonArgument(list)});
}

}  // namespace kavrin
