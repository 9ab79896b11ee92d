#pragma once
// One charging run at a time over the whole database, whichever program runs it (Kavrin on any machine,
// kavrin-admin from the scheduler): a named server lock held for the run. The server drops it when the
// connection ends, so a crashed run never blocks the next one.
namespace kavrin {

class ChargingLock {
public:
    ChargingLock();   // tries once, without waiting
    ~ChargingLock();  // releases it when held
    ChargingLock(const ChargingLock&) = delete;
    ChargingLock& operator=(const ChargingLock&) = delete;

    bool held() const { return held_; }

private:
    bool held_ = false;
};

}  // namespace kavrin
