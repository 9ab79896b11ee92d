#include "billing/ChargingLock.h"

#include "billing/BillingSql.h"
#include "data/Sql.h"

namespace kavrin {

ChargingLock::ChargingLock() { held_ = scalarSql(billing_sql::takeChargingLock).toInt() == 1; }

ChargingLock::~ChargingLock() {
    if (!held_) return;
    try {
        execSql(billing_sql::releaseChargingLock);
    } catch (const DatabaseError&) {
        // The connection is gone, and the lock with it.
    }
}

}  // namespace kavrin
