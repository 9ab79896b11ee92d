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

}  // namespace

bool ImmediateStore::subscriberExists(int id) { return scalarSql(sql::kSubscriberExists, {id}).toInt() != 0; }

slotmap::Occupied ImmediateStore::occupied(int subscriberId) { return slotmap::occupied(subscriberId); }

int ImmediateStore::highest() { return slotmap::highest(); }

int ImmediateStore::occupy(int subscriberId) { return slotmap::occupy(subscriberId); }

void ImmediateStore::queueCurrentRecord(int slot, int recordId) {
    ClientDataSet& a = ds_.abons;
    const int sourceId = a.value(QStringLiteral("Id")).toInt();
    a.applyPendingUpdates();
    const TaskSource s = taskSource(a, sourceId);
    // A missing subscriber row queues nothing, silently: the reload repairs the head-end.
    tasks::queueEffectiveRecord(slot, recordId, highest(), sourceId, s.packagePriority, s.packageId, s.balance);
}

void ImmediateStore::queueStoredRecord(int slot, int subscriberId) {
    ClientDataSet& a = ds_.abons;
    a.applyPendingUpdates();
    const TaskSource s = taskSource(a, subscriberId);
    if (!s.found) return;
    tasks::queueEffectiveRecord(slot, subscriberId, highest(), subscriberId, s.packagePriority, s.packageId,
                                s.balance);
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
