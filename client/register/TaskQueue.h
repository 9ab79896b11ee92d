#pragma once
// Task rows of table zadaniya, types 1 and 2. The server reads them by column position and performs them in
// id order, so each call appends exactly one row (or none) and the column contents are a wire format.
#include "rights/EntitlementWords.h"

#include <vector>

namespace kavrin::tasks {

using kavrin::Words;

// Type 1, full record: words and balance copied from the subscriber's database row. Returns false (nothing
// queued) when that row does not exist.
bool queueFullRecord(int slot, int recordId, int slotCount, int sourceSubscriberId);
// Type 1, full record under package priority: the package's words and the given balance. Returns false
// (nothing queued) when the package does not exist.
bool queueFullRecordFromPackage(int slot, int recordId, int slotCount, int balance, qint64 packageId);
// Type 1, full record of the subscriber's effective words: its package's words and `balance` under package
// priority; its own stored words and balance without priority or when the package no longer exists. Returns
// false (nothing queued) when the subscriber's row does not exist either.
bool queueEffectiveRecord(int slot, int recordId, int slotCount, int sourceSubscriberId, bool packagePriority,
                          qint64 packageId, int balance);
// Type 1, all channels off, carrying the balance.
void queueAllChannelsOff(int slot, int recordId, int slotCount, int balance);

// What queueStoredState queued.
enum class Queued { NoRow, Nothing, Record, ChannelsOff };
// Type 1 from the subscriber's database row, read and locked here (the caller's transaction holds the lock):
// its effective record while it is on, all channels off with its balance while it is off and `offToo`.
// The screen's copy of the row plays no part, so a stale screen never switches anybody back on.
Queued queueStoredState(int slot, int recordId, int slotCount, int sourceSubscriberId, bool offToo);
// Type 2: the slot no longer belongs to anybody.
void queueDelete(int slot, int recordId, int slotCount);

void clear();

// A task row built in memory, for appending many at once (the reload).
struct Row {
    int slot = 0;
    int recordId = 0;
    int slotCount = 0;
    Words words{};
    int balance = 0;
};
// Appends type-1 rows in the given order, in few statements; the ids follow that order.
void insertFullRecords(const std::vector<Row>& rows);

}  // namespace kavrin::tasks
