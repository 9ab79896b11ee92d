#pragma once
// The balance a new subscriber is imported with is a balance change like any other: it gets its journal row
// ("Начальный баланс"), so that the journal adds up to the balance from the first day.
#include <QList>

namespace kavrin {

// Journals the opening balance of each of these new subscribers that has one (not 0), as stored now. Meant to
// run in the transaction that wrote them.
void journalOpeningBalances(const QList<int>& ids);

}  // namespace kavrin
