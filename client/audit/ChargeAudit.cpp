#include "audit/ChargeAudit.h"

#include "audit/AuditSql.h"
#include "data/Sql.h"

namespace kavrin::audit {

ChargeAudit::ChargeAudit() {
    // Refused (and the pass with it) for an account without the charge or administrator rights.
    execSql(audit_sql::pauseForCharge);
}

ChargeAudit::~ChargeAudit() {
    try {
        execSql(audit_sql::resumeAfterCharge);
    } catch (const DatabaseError&) {
        // A lost connection forgets its variables with it.
    }
}

void ChargeAudit::record(int markId, const QDate& markDate, qint64 coef, int charged, qint64 total, int switchedOff) {
    const QString summary = QStringLiteral("date=%1; coef=%2; charged=%3; summa=%4; switched_off=%5")
                                .arg(markDate.toString(Qt::ISODate))
                                .arg(coef)
                                .arg(charged)
                                .arg(total)
                                .arg(switchedOff);
    execSql(audit_sql::insertSummary, {markId, summary});
}

}  // namespace kavrin::audit
