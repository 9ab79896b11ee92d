#pragma once
// Where the register's slot and task work goes. The immediate store writes each operation to the database as
// it happens; the planned store (an import) keeps it in memory and sends it in a few statements at a flush.
// The register asks its store and never which one it has.

#include "register/SlotMap.h"

namespace kavrin {

class SlotTaskStore {
public:
    virtual ~SlotTaskStore() = default;

    // Whether a subscriber with this Id exists.
    virtual bool subscriberExists(int id) = 0;

    // The slot map.
    virtual slotmap::Occupied occupied(int subscriberId) = 0;  // how many slots, and the lowest
    virtual int highest() = 0;                       // highest slot number, 0 for an empty map
    virtual int occupy(int subscriberId) = 0;        // lowest free slot, else a new one at the end

    // Full record (type 1) made from the register's current row, numbered recordId. A package that no longer
    // exists leaves the subscriber's own words.
    virtual void queueCurrentRecord(int slot, int recordId) = 0;
    // Full record of a subscriber that is not the current row, made from its stored row; nothing when it has
    // none.
    virtual void queueStoredRecord(int slot, int subscriberId) = 0;
    // What an edited subscriber's stored row calls for, from the row as stored when the edit is written: its
    // full record while on; all channels off while off, when `offToo` or when it was on before the write.
    virtual void queueStoredState(int slot, int subscriberId, bool offToo) = 0;
    // All channels off, carrying the subscriber's balance.
    virtual void queueChannelsOff(int slot, int subscriberId) = 0;

    // The apply step's sending of the register, slot and journal changes (the planned store leaves them for
    // its flush).
    virtual void sendChanges() = 0;
    // Brings the stored slot map up to date, for work that reads or changes it directly.
    virtual void settle() = 0;
};

}  // namespace kavrin
