#pragma once
// The register's store during an import: slot and task operations are planned in memory (BulkWrites) and go
// to the database at each flush; the apply step sends nothing in between.
#include "register/BulkWrites.h"
#include "register/SlotTaskStore.h"

namespace kavrin {

struct Datasets;

class PlannedStore final : public SlotTaskStore {
public:
    explicit PlannedStore(Datasets& datasets) : ds_(datasets), writes_(datasets) {}

    BulkWrites& writes() { return writes_; }

    bool subscriberExists(int id) override { return writes_.subscriberExists(id); }
    slotmap::Occupied occupied(int subscriberId) override {
        return {writes_.occupiedCount(subscriberId), writes_.occupiedSlot(subscriberId)};
    }
    int highest() override { return writes_.highest(); }
    int occupy(int subscriberId) override { return writes_.occupy(subscriberId); }
    void queueCurrentRecord(int slot, int recordId) override;
    void queueStoredRecord(int slot, int subscriberId) override;
    void queueStoredState(int slot, int subscriberId, bool offToo) override;
    void queueChannelsOff(int slot, int subscriberId) override;
    void sendChanges() override {}  // the flush sends them
    void settle() override { writes_.flush(); }

private:
    SubscriberRecord currentRecord() const;
    void queueRecord(int slot, int recordId, const SubscriberRecord& r);

    Datasets& ds_;
    BulkWrites writes_;
};

}  // namespace kavrin
