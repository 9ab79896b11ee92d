/*
 * Renumbers one subscriber in a single transaction. The old row is locked, the new number is
 * checked as unused and the slot is found. Then the slot, a queued task, the journal rows, the
 * last-run rows and the row itself take the new number, and the old number is recorded as
 * departed.
 */
#include "register/Renumbering.h"

#include "data/Sql.h"
#include "register/RegisterSql.h"
#include "register/SlotMap.h"
#include "register/TaskQueue.h"

namespace kavrin {

Renumbered renumberSubscriber(int oldId, int newId) {
    Transaction transaction;
    Renumbered r;
    // Each early exit commits a transaction that has written nothing and reports why it stopped.
    auto nothingWritten = [&](Renumbered::Outcome why) {
        transaction.commit();
        r.outcome = why;
        return r;
    };
    if (!execSql(sql::kLockSubscriber, {oldId}).next()) return nothingWritten(Renumbered::Gone);
    if (scalarSql(sql::kSubscriberExists, {newId}).toInt() != 0) return nothingWritten(Renumbered::Taken);
    const slotmap::Occupied o = slotmap::occupied(oldId);
    r.occupiedSlots = o.count;
    if (o.count == 0) return nothingWritten(Renumbered::NoSlot);
    slotmap::reassign(o.slot, newId);
    tasks::queueStoredState(o.slot, newId, slotmap::highest(), oldId, true);
    execSql(sql::kMoveJournal, {newId, oldId});
    execSql(sql::kMoveLastRun, {newId, oldId});
    execSql(sql::kRenumberSubscriber, {newId, oldId});
    execSql(sql::kNoteDeparture, {oldId});  // other clients see the old number leave (RegisterChanges)
    transaction.commit();
    return r;
}

}  // namespace kavrin
