#pragma once
// A payment or a manual debit on one subscriber's balance, as the money dialog and the payments import
// make it: the balance, the on/off state that follows from it and the journal row, in one transaction.
#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>

namespace kavrin {

struct MoneyRequest {
    qint32 subscriberId = 0;
    QString units;         // whole currency units, digits; may be empty
    QString kopecks;       // kopecks, digits ("5" is five kopecks); may be empty
    bool credit = true;    // money in; otherwise money out
    QString importDate;    // a date in the short date format: the journal row carries it (payments import)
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

// A request that passed the checks made before any balance is read.
struct CheckedMoney {
    qint64 amount = 0;   // kopecks, negative for money out
    QDateTime stamp;     // the journal row's moment; invalid: the moment of booking
};

// Those checks: the amounts and the date. A refusal shows its message and gives its status (Nothing, without a
// message, when both amounts are empty).
std::optional<CheckedMoney> checkMoneyRequest(const MoneyRequest& request, MoneyResult::Status& status);
// The journal's operation code of a payment (money in) or a manual debit (money out).
int moneyOperationCode(qint64 amount);
// Asks once whether an amount above the limit is really meant; true when it is within the limit or confirmed.
bool confirmLargeAmount(qint64 amount, qint64 limit);
// Shows that the subscriber of an operation is not in the register.
void reportMissingSubscriber(qint32 id);
// The balance after the operation; nullopt, with its message shown, when it would leave the 32-bit range.
std::optional<qint64> balanceAfterOperation(qint64 before, qint64 amount);

// Told inside an operation's transaction after a balance changed, with the state before and after, so that
// the register can queue the device task the change needs. Must not open a transaction.
using BalanceChanged = std::function<void(qint32 id, bool wasOn, bool isOn)>;

struct BalanceChange {
    qint64 after = 0;  // the balance written
    bool isOn = false;
};
// The balance part of every money operation, inside the caller's transaction: the subscriber's row read and
// locked (a charge or another desk's payment since the screen was read is kept), the amount added, the on/off
// state that follows from the new balance written, and `changed` told. nullopt, with its message shown and
// nothing written, when the subscriber is missing or the balance would leave its range.
std::optional<BalanceChange> changeBalance(qint32 id, qint64 amount, const BalanceChanged& changed);

class MoneyOperation {
public:
    BalanceChanged balanceChanged;

    // Shows the checks' messages itself. Database errors are thrown (DatabaseError) with nothing written; one
    // the database gives for a passing reason (a conflict with another desk or cluster node) is retried.
    MoneyResult perform(const MoneyRequest& request);

private:
    MoneyResult book(const MoneyRequest& request, const CheckedMoney& checked);
};

}  // namespace kavrin
