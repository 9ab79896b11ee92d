#pragma once
// A payment or a manual debit on one subscriber's balance, as the money window makes it: the amounts checked
// here, with their messages; the balance, the on/off state that follows from it, the journal row and the
// head-end task written by the database's money procedure, in one transaction.
#include <QString>
#include <optional>

namespace kavrin {

struct MoneyRequest {
    qint32 subscriberId = 0;
    QString units;         // whole currency units, digits; may be empty
    QString kopecks;       // kopecks, digits ("5" is five kopecks); may be empty
    bool credit = true;    // money in; otherwise money out
    qint64 confirmAbove = 0;  // kopecks; a larger amount is booked only after the operator confirms it (0: never asks)
};

struct MoneyResult {
    enum Status {
        Nothing,        // both amounts empty: nothing to do
        Done,
        BadNumber,      // a message was shown, nothing written
        BadKopecks,     // a message was shown, nothing written; the kopeck box takes the focus
        Refused,        // a message was shown, nothing written
        NotConfirmed,   // the operator did not confirm an amount above the limit; nothing written
    } status = Nothing;
    qint32 amount = 0;
    qint32 balance = 0;
    bool switchedOn = false;
};

// The amount of a request that passed the checks made before any balance is read (kopecks, negative for money
// out). A refusal shows its message and gives its status (Nothing, without a message, when both amounts are
// empty).
std::optional<qint64> checkMoneyRequest(const MoneyRequest& request, MoneyResult::Status& status);
// Asks once whether an amount above the limit is really meant; true when it is within the limit or confirmed.
bool confirmLargeAmount(qint64 amount, qint64 limit);
// Shows that the subscriber of an operation is not in the register.
void reportMissingSubscriber(qint32 id);
// The balance after the operation; nullopt, with its message shown, when it would leave the 32-bit range.
std::optional<qint64> balanceAfterOperation(qint64 before, qint64 amount);

class MoneyOperation {
public:
    // Shows the checks' and the database's refusals itself; a refusal of the person's rights is thrown
    // (DatabaseError, in Russian). Other database errors are thrown with nothing written; one the database gives
    // for a passing reason (a conflict with another desk or cluster node) is retried.
    MoneyResult perform(const MoneyRequest& request);
};

}  // namespace kavrin
