#pragma once
// The check of the head-end's slot file (the user.bin that the task server writes in file mode) against the
// register: each occupied slot must hold its subscriber's record number, the 62 words that apply to it (none
// while it is switched off) and its balance; every other slot up to the highest must be zero, and the header
// must give the number of slots.
#include <QByteArray>
#include <QString>
#include <vector>

namespace kavrin {

class SubscriberRegister;

struct SlotDifference {
    int slot = 0;          // 0: the header
    int subscriberId = 0;  // the occupant, or the last one of a free slot
    bool occupied = false;
    QString what;          // what differs, in Russian
};

class SlotFileCheck {
public:
    // Reads the slot map and the subscribers and compares them with `file`.
    static std::vector<SlotDifference> compare(const QByteArray& file);

    // Queues the tasks that rewrite the differing slots (a record for a subscriber's slot, a delete for a
    // slot of nobody); returns how many. Nothing else is changed.
    static int fix(const std::vector<SlotDifference>& differences, SubscriberRegister& reg);

    static constexpr int kHeaderSize = 4;
    static constexpr int kRecordSize = 132;
};

}  // namespace kavrin
