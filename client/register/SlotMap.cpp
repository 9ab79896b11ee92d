/*
 * Each slot-map operation is a thin wrapper over one statement run through execSql or scalarSql.
 * occupy claims the lowest free slot, or appends one past the highest when none is free.
 * insertOccupied builds multi-row inserts for a reload.
 */
#include "register/SlotMap.h"

#include "data/Sql.h"
#include "register/RegisterSql.h"

namespace kavrin::slotmap {

Occupied occupied(int subscriberId) {
    QSqlQuery q = execSql(sql::kOccupiedSlots, {subscriberId});
    // With no result row, the default is returned: count 0 and slot 0.
    if (!q.next()) return {};
    return {q.value(0).toInt(), q.value(1).toInt()};
}

int highest() { return scalarSql(sql::kHighestSlot).toInt(); }

int occupy(int subscriberId) {
    // Another client may take the same free slot between the look-up and the update: then look again.
    for (;;) {
        const int free = scalarSql(sql::kFirstFreeSlot).toInt();
        if (free == 0) break;
        // The update's zanyat=0 guard makes it touch no row when another client claimed the slot
        // first, so only a count of one means this call now owns it.
        if (execSql(sql::kOccupySlot, {subscriberId, free}).numRowsAffected() == 1) return free;
    }
    const int slot = highest() + 1;
    execSql(sql::kCreateSlot, {slot, subscriberId});
    return slot;
}

void occupyFree(int slot, int subscriberId) {
    if (execSql(sql::kOccupySlot, {subscriberId, slot}).numRowsAffected() != 1)
        throw DatabaseError(QStringLiteral("Место %1 уже занято другим абонентом").arg(slot));
}

void release(int slot) { execSql(sql::kReleaseSlot, {slot}); }

void reassign(int slot, int newSubscriberId) { execSql(sql::kReassignSlot, {newSubscriberId, slot}); }

void clear() { execSql(sql::kEmptySlots); }

void insertOccupied(const std::vector<std::pair<int, int>>& rows) {
    // Rows go in statements of at most 5000 tuples; for example, 12000 rows make three inserts of
    // 5000, 5000 and 2000.
    constexpr size_t kBatch = 5000;
    for (size_t from = 0; from < rows.size(); from += kBatch) {
        QString statement = sql::kInsertSlotsHead;
        const size_t to = std::min(rows.size(), from + kBatch);
        statement.reserve(int(statement.size() + (to - from) * 24));
        for (size_t i = from; i < to; ++i) {
            if (i > from) statement += QLatin1Char(',');
            statement += QStringLiteral("(%1,1,%2)").arg(rows[i].first).arg(rows[i].second);
        }
        execSql(statement);
    }
}

}  // namespace kavrin::slotmap
