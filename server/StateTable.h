#pragma once
// The task server's state in the database, for the operators' status bars: one row (id 1) of table
// `ostrel_state`, written only by the Ostrel that holds the task queue. Every write of it is here.
//
// The row is written when something the operator sees changes (at once for running, the database, a fault and
// the last error; a busy queue's counters at most every two seconds, and as soon as the queue is empty) and
// at least every kHeartbeat, so that a row older than a minute means the server is gone. Times are the
// database server's (NOW()), so that every desk compares them with the same clock.
//
// A database without the table (an older schema, not yet upgraded by a Kavrin) or an account without the
// grant is logged once and the worker goes on; the write is tried again later.
#include "Odbc.h"
#include "ServerConfig.h"
#include "WorkerStatus.h"

#include <QString>
#include <chrono>
#include <filesystem>
#include <functional>

namespace ostrel {

class StateTable {
public:
    static constexpr auto kHeartbeat = std::chrono::seconds(15);
    static constexpr auto kBusyInterval = std::chrono::seconds(2);
    static constexpr auto kMissingRetry = std::chrono::minutes(10);

    StateTable(const OdbcConnection& connection, const ServerConfig& config, const std::filesystem::path& folder,
               std::function<void(const QString&)> log);

    // Writes the row when it is due (see above); `settled`: the queue is empty, so the counters are written now.
    void update(const WorkerStatus& status, bool running, bool settled);
    // True when nothing has been written for kHeartbeat (or never): the caller refreshes its counters and
    // calls update().
    bool heartbeatDue() const;
    // The connection was made anew: the next update writes whatever it holds.
    void reset() {
        written_.clear();
        important_.clear();
    }

    static constexpr const char* kTable = "ostrel_state";

private:
    bool write(const QString& content, const WorkerStatus& status, bool running);

    const OdbcConnection& connection_;
    std::function<void(const QString&)> log_;
    QString host_, folder_, mode_, port_;
    int address_ = -1;

    QString written_;         // what the last successful write held (empty: nothing yet on this connection)
    QString important_;       // the part of it that is written at once when it changes
    std::chrono::steady_clock::time_point writtenAt_{};
    std::chrono::steady_clock::time_point retryAt_{};  // after a refused write
    QString refusal_;         // the refusal logged last (logged once)

    // When the last task and the last error were first seen, and whether that time has reached the row.
    int seenTaskId_ = 0;
    std::chrono::steady_clock::time_point taskSeenAt_{};
    bool taskTimeWritten_ = true;
    QString seenError_;
    std::chrono::steady_clock::time_point errorSeenAt_{};
    bool errorTimeWritten_ = true;
};

}  // namespace ostrel
