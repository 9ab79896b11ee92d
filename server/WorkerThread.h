#pragma once
// The worker on a thread of its own, for the dialog and for the service alike: started once, asked to stop
// at the end of its current pass, and waited for without blocking the event loop (a message the worker is
// showing must still be answerable while the program waits for it).
#include "Odbc.h"
#include "ServerConfig.h"
#include "ServerState.h"
#include "TaskLink.h"
#include "WorkerHost.h"

#include <QObject>
#include <QTimer>
#include <atomic>
#include <filesystem>
#include <functional>
#include <thread>

namespace ostrel {

class WorkerThread : public QObject {
    Q_OBJECT
public:
    WorkerThread();
    ~WorkerThread() override;

    void start(const ServerConfig& config, OdbcConnection& connection, WorkerHost& host, TaskLinkFactory links,
               std::filesystem::path folder);
    bool started() const { return thread_.joinable(); }

    // Asks the worker to leave its loop; `done` runs on this object's thread once it has (at once when it
    // never ran or has already ended).
    void stop(std::function<void()> done);
    // Stops and joins at once; for the owner's destructor, while the host the worker calls is still whole.
    void stopAndJoin();

private:
    void finish();

    ServerConfig config_;
    ServerState state_;
    std::thread thread_;
    std::atomic<bool> ended_{false};
    QTimer wait_;
    std::function<void()> done_;
};

}  // namespace ostrel
