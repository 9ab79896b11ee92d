#pragma once
// The payments of an import, booked together. Each line is checked when it is added, as the money operation
// checks it, against the balances as last read, so that its message comes at its own line. flush() reads the
// lines' subscribers again under lock, works out each line's balance, switch and journal row in line order
// from what it finds, reports each booked line (for the device task it needs) and writes the balances, the
// journal rows and their audit rows in one call, inside one transaction (the caller's when one is open).
#include "billing/MoneyOperation.h"
#include "rights/EntitlementWords.h"

#include <QHash>
#include <QSet>
#include <vector>

namespace kavrin {

class PaymentBatch {
public:
    struct Booked {
        qint32 subscriberId = 0;
        bool wasOn = false;
        bool isOn = false;
        qint32 balance = 0;  // after the payment
        bool packagePriority = false;
        qint64 packageId = 0;
        Words words{};
    };
    // Called by flush() for every line in order, after its balance changed, inside the transaction.
    std::function<void(const Booked&)> booked;
    // Called by flush() inside its transaction before it writes, with the number and total of its lines.
    std::function<void(int lines, qint64 total)> beforeWrite;
    // The payments import the journal rows come from; set before the first flush.
    void setImportId(int id) { importId_ = id; }
    // What the flushes so far wrote.
    int bookedLines() const { return bookedLines_; }
    qint64 bookedTotal() const { return bookedTotal_; }

    bool subscriberExists(qint32 id);
    // Checks the request (showing the message of a refusal) and keeps it for the next flush; false when refused.
    // A valid `day` dates the journal row (the request's own date text is not read then).
    bool add(const MoneyRequest& request, QDate day = {});
    // Throws DatabaseError when a subscriber disappeared or a balance would now leave its range; nothing of
    // this flush is written then.
    void flush();
    // Forgets the lines added since the last flush, after a flush that wrote nothing; balances are read again.
    void discard();

private:
    struct Line {
        qint32 subscriberId;
        qint64 amount;
        QDateTime stamp;
    };
    struct Balance {
        qint64 money = 0;
        bool on = false;
    };
    void loadBalances();
    qint64 pendingTotal() const;

    bool loaded_ = false;
    QHash<qint32, Balance> balances_;  // as last read, with the lines added since
    std::vector<Line> lines_;
    int importId_ = 0;
    int bookedLines_ = 0;
    qint64 bookedTotal_ = 0;
};

}  // namespace kavrin
