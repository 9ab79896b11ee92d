#pragma once
// One consumer per task queue, across every server of the database. Two guards, both needed:
// - the named lock `ostrel_zadaniya`, held for the connection's life: on one server a second Ostrel waits and
//   takes over the moment the first one's connection is gone;
// - the lease row of `ostrel_lease` (holder, the server it was taken on, renewed_at by the database's clock),
//   because a named lock is local to one node of a cluster. The row is taken by an UPDATE that only changes it
//   when it is free, already this holder's, last taken on this same server (whose named lock this connection
//   now holds, so that holder's connection is gone), or not renewed for the lease time. Two nodes taking it at
//   once conflict when they commit and one of them is refused.
// The holder renews the row regularly and sends a task only while its last renewal is recent enough that no
// other server can yet have taken the row over (the fence). Every statement on the lock and the row is here.
#include "Odbc.h"

#include <QString>
#include <chrono>
#include <functional>
#include <string>

namespace ostrel {

enum class ClaimResult { Claimed, HeldElsewhere, Failed };

class QueueLease {
public:
    using Clock = std::chrono::steady_clock;

    // `lease`: how long the row stays this server's without a renewal.
    QueueLease(const OdbcConnection& connection, std::chrono::seconds lease, std::function<void(const QString&)> log);

    // The named lock, then the row. HeldElsewhere leaves neither held; Failed: the database did not answer.
    ClaimResult claim();
    // Renews the row when due (also called while the worker pauses). Claimed: still this server's;
    // HeldElsewhere: another server took it over (this one no longer holds the queue); Failed: the database.
    ClaimResult renewIfDue();
    // The fence: a task may go out now.
    bool safe() const;
    // Gives the row and the lock up, so that another server takes over at once (a stop).
    void release();
    // The connection is gone, and the named lock with it.
    void connectionLost() { locked_ = false; held_ = false; }

    // This server's name in the row, and that of the server holding it when it was last found held.
    const std::string& holder() const { return holder_; }
    const std::string& otherHolder() const { return otherHolder_; }
    const std::string& lastError() const { return lastError_; }

    static constexpr const char* kLockName = "ostrel_zadaniya";

private:
    enum class Take { Taken, NotTaken, NoRow, Refused, Failed };
    Take take(const char* sqlTemplate);
    ClaimResult namedLock();
    void dropNamedLock();
    bool readHolder(std::string& holder);  // empty when the row is missing; false when the database failed
    void withoutLease(const std::string& why);

    const OdbcConnection& connection_;
    const std::chrono::milliseconds lease_;
    std::function<void(const QString&)> log_;
    std::string holder_;
    std::string otherHolder_;
    std::string lastError_;
    bool locked_ = false;        // this connection holds the named lock
    bool held_ = false;          // this server holds the queue
    bool leaseMissing_ = false;  // no row to take on this connection (an older database): the named lock alone
    std::string missingLogged_;
    Clock::time_point renewedAt_{};  // when the last successful take or renewal was sent
    Clock::time_point retryAt_{};    // no renewal before this, after one that failed
};

}  // namespace ostrel
