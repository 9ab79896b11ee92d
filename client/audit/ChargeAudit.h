#pragma once
// A charging pass writes thousands of balances, journal and report rows; the audit trail records it as one
// summary row instead. While a ChargeAudit is alive the triggers of the client's connection record nothing.
#include <QDate>
#include <QString>

namespace kavrin::audit {

class ChargeAudit {
public:
    ChargeAudit();   // pauses the triggers of this connection
    ~ChargeAudit();  // resumes them, however the pass ended
    ChargeAudit(const ChargeAudit&) = delete;
    ChargeAudit& operator=(const ChargeAudit&) = delete;

    // The summary row of a pass, written in the pass's transaction so that it goes or stays with it.
    void record(int markId, const QDate& markDate, qint64 coef, int charged, qint64 total, int switchedOff);
};

}  // namespace kavrin::audit
