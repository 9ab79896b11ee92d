#pragma once
// A subscriber's new number, as one transaction that can be run again whole: its slot, its task, its journal
// rows, its last charge and its row move to the new number together, or nothing moves.
namespace kavrin {

struct Renumbered {
    enum Outcome { Done, Gone, Taken, NoSlot } outcome = Done;
    int occupiedSlots = 0;  // slots the subscriber occupied (more than one is a fault; the lowest moves)
};

Renumbered renumberSubscriber(int oldId, int newId);

}  // namespace kavrin
