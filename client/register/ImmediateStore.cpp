#include "register/ImmediateStore.h"

#include "data/ClientDataSet.h"
#include "data/Datasets.h"
#include "data/Sql.h"
#include "register/RegisterSql.h"
#include "register/SlotMap.h"
#include "register/TaskQueue.h"

namespace kavrin {

bool ImmediateStore::subscriberExists(int id) { return scalarSql(sql::kSubscriberExists, {id}).toInt() != 0; }

slotmap::Occupied ImmediateStore::occupied(int subscriberId) { return slotmap::occupied(subscriberId); }

int ImmediateStore::highest() { return slotmap::highest(); }

int ImmediateStore::occupy(int subscriberId) { return slotmap::occupy(subscriberId); }

// Every task is made from the subscriber's database row, read and locked, never from the register's copy: the
// copy may predate another desk's change or the charge. The register's own changes go out first.
void ImmediateStore::queueCurrentRecord(int slot, int recordId) {
    ClientDataSet& a = ds_.abons;
    const int sourceId = a.value(QStringLiteral("Id")).toInt();
    a.applyPendingUpdates();
    // A missing subscriber row queues nothing, silently: the reload repairs the head-end.
    tasks::queueStoredState(slot, recordId, highest(), sourceId, true);
}

void ImmediateStore::queueStoredRecord(int slot, int subscriberId) {
    ds_.abons.applyPendingUpdates();
    tasks::queueStoredState(slot, subscriberId, highest(), subscriberId, true);
}

void ImmediateStore::queueStoredState(int slot, int subscriberId, bool offToo) {
    ds_.abons.applyPendingUpdates();
    tasks::queueStoredState(slot, subscriberId, highest(), subscriberId, offToo);
}

void ImmediateStore::queueChannelsOff(int slot, int subscriberId) {
    const int count = highest();
    QSqlQuery q = execSql(sql::kStoredStateForUpdate, {subscriberId});
    tasks::queueAllChannelsOff(slot, subscriberId, count, q.next() ? q.value(3).toInt() : 0);
}

void ImmediateStore::sendChanges() {
    ds_.abons.applyPendingUpdates();
    ds_.slotMap.applyPendingUpdates();
    ds_.journal.applyPendingUpdates();
}

}  // namespace kavrin
