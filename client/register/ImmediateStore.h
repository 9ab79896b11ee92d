#pragma once
// The register's everyday store: every slot and task operation is one statement, written as it happens.
#include "register/SlotTaskStore.h"

namespace kavrin {

struct Datasets;

class ImmediateStore final : public SlotTaskStore {
public:
    explicit ImmediateStore(Datasets& datasets) : ds_(datasets) {}

    bool subscriberExists(int id) override;
    slotmap::Occupied occupied(int subscriberId) override;
    int highest() override;
    int occupy(int subscriberId) override;
    void queueCurrentRecord(int slot, int recordId) override;
    void queueStoredRecord(int slot, int subscriberId) override;
    void queueStoredState(int slot, int subscriberId, bool offToo) override;
    void queueChannelsOff(int slot, int subscriberId) override;
    void sendChanges() override;
    void settle() override {}

private:
    Datasets& ds_;
};

}  // namespace kavrin
