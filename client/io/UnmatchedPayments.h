#pragma once
// The payments of imported files that found no subscriber: listed until the operator assigns each to a
// subscriber (booked then, with the file's date and import) or drops it; either is recorded with who and when.
// Each is one transaction that reads the row and the subscriber under lock, decides, writes and commits; the
// balance changes relative to the stored one.
#include "billing/MoneyOperation.h"

#include <QDate>
#include <QString>
#include <vector>

namespace kavrin {

struct UnmatchedPayment {
    int id = 0;
    QString fileName;
    int lineNumber = 0;
    QString text;
    qint64 amount = 0;  // kopecks
    QDate date;
};

// The open ones, oldest first.
std::vector<UnmatchedPayment> openUnmatchedPayments();

class UnmatchedPayments {
public:
    // As MoneyOperation::balanceChanged: inside the transaction, after the balance changed.
    BalanceChanged balanceChanged;

    // Books the payment on `subscriberId`; false (its message shown, nothing written) when the row is settled
    // already, the subscriber does not exist or the balance would leave its range.
    bool assign(int unmatchedId, qint32 subscriberId);
    // Takes the payment off the list without booking it; false when it is settled already.
    bool drop(int unmatchedId);
};

}  // namespace kavrin
