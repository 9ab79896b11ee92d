#pragma once
// What the worker needs of a device link; CTaskLink is the one over the serial line.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace ostrel {

// How one attempt to hand a task to the device ended. Each has its own line in the log: the operator
// looking for the cause of a stuck queue must see whether the line, the device or the task is at fault.
enum class Delivery {
    Accepted,  // the device answered 1 to this frame
    Refused,   // the device answered 0: its verdict on this task
    Silent,    // no answer within the answer wait
    BadCheck,  // an answer whose check byte is wrong
    Garbage,   // bytes that are no answer (wrong length, cut short, an unknown value)
    LineLost,  // the line hung up or the adapter went away
    NotSent,   // the port did not take the frame
    Straggler,    // a clean answer, but more bytes came right after it: not credited
    OutOfStep,    // after trouble the device did not answer the information query: no frame went out
    OtherDevice,  // another device answers the information query: no frame went out
};

// The line's time limits, from the settings.
struct LinkTiming {
    int answerWaitMs = 2000;  // for the first byte of the answer
    int byteGapMs = 100;      // between two bytes of one answer
    int quietMs = 1000;       // after a failed attempt: the line must be quiet this long before the next frame
    int guardMs = 10;         // after a clean answer: nothing more may come for this long
};

class TaskLink {
public:
    virtual ~TaskLink() = default;
    virtual bool isOpen() const = 0;
    // Puts the frame on the line. Nothing when it went out, else why not (LineLost or NotSent).
    virtual std::optional<Delivery> send(const std::uint8_t* packet, std::size_t length) = 0;
    // The answer to the frame last sent, its wait counted from the sending. Anything but a clean answer
    // leaves the line drained, so that nothing of it is read as the answer to a later frame.
    virtual Delivery awaitAnswer() = 0;
    // One attempt (the worker retries): the frame, then its answer.
    Delivery deliver(const std::uint8_t* packet, std::size_t length) {
        if (const auto failed = send(packet, length)) return *failed;
        return awaitAnswer();
    }
    virtual void setTiming(const LinkTiming&) {}
    // Draining the line ends once `stop` is set (a stop must not wait for a babbling line); `alive` is called
    // while it lasts (the service's watchdog must not take a long drain for a hung worker).
    virtual void watch(const std::atomic<int>* /*stop*/, std::function<void()> /*alive*/) {}
    // Asks the device who it is; true when the configured address answered.
    virtual bool identify() { return true; }
    // What the device answered to the information query last asked by identify().
    virtual std::string deviceAnswer() const { return {}; }
    // Why the port did not open: its path and the system's reason.
    virtual std::string openError() const { return {}; }
    // What device the open port is: the stable link it was opened through (/dev/serial/by-id/...) or the
    // device's numbers. After a loss the port is used again only when this has not changed.
    virtual std::string deviceIdentity() const { return {}; }
    // The path opened ("COM1", or the computer's own port when COM1 is missing), and whether the port's name
    // now leads to another path (COM1 has appeared since).
    virtual std::string devicePath() const { return {}; }
    virtual bool pathChanged() const { return false; }
};

// Makes the link for a zero-based port index and a device address.
using TaskLinkFactory = std::function<std::unique_ptr<TaskLink>(int port, std::uint8_t address)>;

}  // namespace ostrel
