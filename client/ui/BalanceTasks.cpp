/*
 * Turns a balance change into a head-end task. Nothing is queued when the subscriber was and stays
 * off, or has no slot. A subscriber now off gets all channels off, and any other gets its
 * effective record with the queried balance.
 */
#include "ui/BalanceTasks.h"

#include "data/Sql.h"
#include "register/RegisterSql.h"
#include "register/SubscriberRegister.h"
#include "register/TaskQueue.h"

#include <QSqlQuery>

namespace kavrin {

void queueBalanceDeviceTask(qint32 id, bool wasOn, bool isOn) {
    if (!wasOn && !isOn) return;
    SubscriberRegister& reg = SubscriberRegister::shared();
    const int slot = reg.get_ukazatel(id);
    if (slot == 0) return;
    const int slotCount = reg.return_max_id_user_in_mesta();
    QSqlQuery q = execSql(sql::kTaskSource, {id});
    if (!q.next()) return;
    const int balance = q.value(2).toInt();
    if (!isOn)
        tasks::queueAllChannelsOff(slot, id, slotCount, balance);
    else
        tasks::queueEffectiveRecord(slot, id, slotCount, id, q.value(0).toInt() == 1, q.value(1).toLongLong(), balance);
}

}  // namespace kavrin
