#include "register/ImmediateStore.h"

#include "data/ClientDataSet.h"
#include "data/Datasets.h"
#include "data/Sql.h"
#include "register/RegisterSql.h"
#include "register/SlotMap.h"
#include "register/TaskQueue.h"

namespace kavrin {

namespace {

// Package choice and balance of a subscriber: from the register's current row when it is that subscriber,
// else from the database row (already current, the register's changes having been sent).
struct TaskSource {
    bool found = false;
    bool packagePriority = false;
    qint64 packageId = 0;
    int balance = 0;
};

TaskSource taskSource(const ClientDataSet& a, int subscriberId) {
    TaskSource s;
    if (a.isOpen() && !a.isEmpty() && a.value(QStringLiteral("Id")).toInt() == subscriberId) {
        s.found = true;
        s.packagePriority = a.value(QStringLiteral("flag_packet_prioritet")).toInt() == 1;
        s.packageId = a.value(QStringLiteral("id_selected_packet")).toLongLong();
        s.balance = a.value(QStringLiteral("money")).toInt();
        return s;
    }
    QSqlQuery q = execSql(sql::kTaskSource, {subscriberId});
    if (q.next()) {
        s.found = true;
        s.packagePriority = q.value(0).toInt() == 1;
        s.packageId = q.value(1).toLongLong();
        s.balance = q.value(2).toInt();
    }
    return s;
}

// A full record from the package under package priority, else from the source subscriber's row. A missing
// package or subscriber row queues nothing, silently: the reload repairs the head-end.
void queueRecordFrom(const TaskSource& s, int slot, int recordId, int slotCount, int sourceId) {
    if (s.packagePriority)
        tasks::queueFullRecordFromPackage(slot, recordId, slotCount, s.balance, s.packageId);
    else
        tasks::queueFullRecord(slot, recordId, slotCount, sourceId);
}

}  // namespace

bool ImmediateStore::subscriberExists(int id) { return scalarSql(sql::kSubscriberExists, {id}).toInt() != 0; }

int ImmediateStore::occupiedCount(int subscriberId) { return slotmap::occupiedCount(subscriberId); }

int ImmediateStore::occupiedSlot(int subscriberId) { return slotmap::occupiedSlot(subscriberId); }

int ImmediateStore::highest() { return slotmap::highest(); }

int ImmediateStore::occupy(int subscriberId) { return slotmap::occupy(subscriberId); }

void ImmediateStore::queueCurrentRecord(int slot, int recordId) {
    ClientDataSet& a = ds_.abons;
    const int sourceId = a.value(QStringLiteral("Id")).toInt();
    a.applyPendingUpdates();
    const TaskSource s = taskSource(a, sourceId);
    queueRecordFrom(s, slot, recordId, highest(), sourceId);
}

void ImmediateStore::queueStoredRecord(int slot, int subscriberId) {
    ClientDataSet& a = ds_.abons;
    a.applyPendingUpdates();
    const TaskSource s = taskSource(a, subscriberId);
    if (!s.found) return;
    queueRecordFrom(s, slot, subscriberId, highest(), subscriberId);
}

void ImmediateStore::queueChannelsOff(int slot, int subscriberId) {
    const int count = highest();
    const TaskSource s = taskSource(ds_.abons, subscriberId);
    tasks::queueAllChannelsOff(slot, subscriberId, count, s.balance);
}

void ImmediateStore::sendChanges() {
    ds_.abons.applyPendingUpdates();
    ds_.slotMap.applyPendingUpdates();
    ds_.journal.applyPendingUpdates();
}

}  // namespace kavrin
