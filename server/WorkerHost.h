#pragma once
// What the worker asks of the program around it: the dialog or the service, the tray icon, the log and the
// shutdown sequence.
#include "WorkerStatus.h"

#include <QString>

namespace ostrel {

class WorkerHost {
public:
    virtual ~WorkerHost() = default;
    // A modal message; returns when the operator has closed it.
    virtual void showMessage(const QString& text) = 0;
    // One step of the tray animation, after each task carried out.
    virtual void animateTray() = 0;
    // The worker has stopped for good after a fatal error; the program ends.
    virtual void requestShutdown() = 0;
    // One line for the program log.
    virtual void log(const QString& line) = 0;
    // What the worker is doing now, for the dialog and the tray.
    virtual void statusChanged(const WorkerStatus&) {}
    // Nobody is there to answer a message: faults that may pass are waited out instead of ending the program.
    virtual bool unattended() const { return false; }
    // The worker is making progress (called often; the service tells systemd's watchdog).
    virtual void alive() {}
};

}  // namespace ostrel
