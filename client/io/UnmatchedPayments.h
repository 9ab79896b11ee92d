#pragma once
// The payments of imported files that found no subscriber: listed until the operator assigns each to a
// subscriber (booked then, with the file's date and import) or drops it; either is recorded with who and when.
// Each is one call of the database's procedure, which reads the row and the subscriber under lock, decides and
// writes (the balance relative to the stored one, its journal row and head-end task) in one transaction.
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
    // Books the payment on `subscriberId`; false (its message shown, nothing written) when the row is settled
    // already, the subscriber does not exist or the balance would leave its range.
    bool assign(int unmatchedId, qint32 subscriberId);
    // Takes the payment off the list without booking it; false when it is settled already.
    bool drop(int unmatchedId);
};

}  // namespace kavrin
