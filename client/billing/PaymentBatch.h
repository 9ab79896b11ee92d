#pragma once
// The payments of an import, booked together. Each line is checked when it is added, as the money operation
// checks it, against the balances as last read, so that its message comes at its own line. flush() hands the
// lines to the database's booking procedure, which checks them again under lock and writes the balances, the
// journal rows, their audit rows, the import's counts and the head-end tasks in one transaction (the caller's
// when one is open).
#include "billing/MoneyOperation.h"

#include <QDate>
#include <QHash>
#include <vector>

namespace kavrin {

class PaymentBatch {
public:
    // The payments import the lines belong to (the caller's own, still open); set before the first flush.
    void setImportId(int id) { importId_ = id; }
    // What the flushes so far wrote.
    int bookedLines() const { return bookedLines_; }
    qint64 bookedTotal() const { return bookedTotal_; }
    // The lines the next flush sends.
    int pendingLines() const { return int(lines_.size()); }

    bool subscriberExists(qint32 id);
    // Checks the request (showing the message of a refusal) and keeps it for the next flush, dated `day` (the
    // bank's date of the line); false when refused.
    bool add(const MoneyRequest& request, QDate day);
    // Throws DatabaseError, in Russian, when the database refuses the lines (a subscriber gone meanwhile, a
    // balance that would now leave its range, a debit the person may not make); nothing of this flush is
    // written then.
    void flush();
    // Forgets the lines added since the last flush, after a flush that wrote nothing; balances are read again.
    void discard();

private:
    struct Line {
        qint32 subscriberId;
        qint64 amount;
        QDate day;
    };
    void loadBalances();

    bool loaded_ = false;
    QHash<qint32, qint64> balances_;  // as last read, with the lines added since
    std::vector<Line> lines_;
    int importId_ = 0;
    int bookedLines_ = 0;
    qint64 bookedTotal_ = 0;
};

}  // namespace kavrin
