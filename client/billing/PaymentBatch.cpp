/*
 * Keeps a client-side copy of every subscriber's balance, read on first need, and a queue of
 * checked payment lines. add() moves the copied balance forward, so each later line of the same
 * import is checked against the earlier ones. flush() sends the whole queue as one JSON array to
 * the booking procedure. discard() drops both the queue and the copy, so the next add or lookup
 * reads the balances again.
 */
#include "billing/PaymentBatch.h"

#include "billing/BillingSql.h"
#include "billing/MoneyCalls.h"
#include "data/Sql.h"

#include <QJsonArray>

namespace kavrin {
namespace {

// Not through execWrite: the server takes no CALL in its array binding.
const QString kCallBooking = QStringLiteral("CALL kavrin_book_payments(?, ?)");

}  // namespace

void PaymentBatch::loadBalances() {
    // Balances are read once per batch; after that, add() itself keeps the copy current instead of
    // rereading it.
    if (loaded_) return;
    QSqlQuery q = execSql(billing_sql::selectAllBalances);
    while (q.next()) balances_.insert(q.value(0).toInt(), q.value(1).toLongLong());
    loaded_ = true;
}

bool PaymentBatch::subscriberExists(qint32 id) {
    loadBalances();
    return balances_.contains(id);
}

bool PaymentBatch::add(const MoneyRequest& request, QDate day) {
    MoneyResult::Status status;
    const auto amount = checkMoneyRequest(request, status);
    if (!amount) return false;
    loadBalances();
    const auto it = balances_.find(request.subscriberId);
    if (it == balances_.end()) {
        reportMissingSubscriber(request.subscriberId);
        return false;
    }
    // An empty result refuses the line, and the copy changes only when the line is accepted. For
    // example, a balance of 100 followed by a payment of 50 leaves 150 for the next line of that
    // subscriber.
    const auto after = balanceAfterOperation(*it, *amount);
    if (!after) return false;
    *it = *after;
    lines_.push_back(Line{request.subscriberId, *amount, day});
    return true;
}

void PaymentBatch::flush() {
    if (lines_.empty()) return;
    QJsonArray lines;
    qint64 total = 0;
    for (const Line& l : lines_) {
        lines.append(QJsonArray{l.subscriberId, l.amount, l.day.toString(Qt::ISODate)});
        total += l.amount;
    }
    // If this throws, the counters and the queue below are left as they were, so discard() can
    // still drop the unwritten lines.
    execMoneyCall(kCallBooking, {importId_, jsonArgument(lines)});
    bookedTotal_ += total;
    bookedLines_ += int(lines_.size());
    lines_.clear();
}

void PaymentBatch::discard() {
    lines_.clear();
    balances_.clear();
    loaded_ = false;
}

}  // namespace kavrin
