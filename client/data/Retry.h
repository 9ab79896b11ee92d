#pragma once
// One writing transaction, done again when the database refuses it for a reason that passes: a deadlock or a
// cluster's certification conflict (1213), a lock wait time-out (1205), a cluster node not ready (1047), or
// the connection lost before COMMIT was sent (the server rolled the transaction back; the next attempt
// reconnects, to the next server that answers). The whole transaction runs again from its reads, so no value
// read before the refusal is written. At most kRetryTries attempts, with a growing, jittered pause between
// them; each retry is reported through the retry notice. Inside an enclosing transaction nothing is retried:
// the refusal has undone the enclosing one too, so only its own boundary may start again.
#include "data/Sql.h"

#include <functional>

namespace kavrin {

// Six attempts wait at most about three seconds in all: long enough for a charging pass's chunk on another
// cluster node to commit (a payments batch meeting one was seen needing its fourth attempt), short enough for
// a desk.
inline constexpr int kRetryTries = 6;

enum class Refusal {
    Final,          // an error retrying will not cure
    Passing,        // deadlock, certification conflict, lock wait time-out, node not ready
    ConnectionLost  // the connection went away (or the server cannot be reached)
};
Refusal classifyRefusal(const DatabaseError& e);

// Where retries are told: the log by default (and again after an empty function); a program may add its
// status line.
void setRetryNotice(std::function<void(const QString&)> notice);
// How the client's connection is made again after it was lost (DatabaseConnection sets it).
void setReconnect(std::function<void()> reconnect);

// `committedAlready` answers, on a fresh connection, whether the transaction whose COMMIT lost the
// connection did commit; without it such a transaction is not retried (the error reaches the caller).
struct RetryRules {
    QString what;                               // named in the retry notice
    std::function<bool()> committedAlready;     // optional
};

namespace retry_detail {
// Decides after the failed attempt `attempt` (1-based) whether to try again; pauses and reconnects when so.
// Returns false to give up (the caller rethrows).
bool prepareRetry(const DatabaseError& e, int attempt, const RetryRules& rules, bool& doneAlready);
}  // namespace retry_detail

// Runs `work` (a whole transaction: its reads, its writes and its commit) until it succeeds or fails for good.
template <typename Work>
void retryTransaction(const RetryRules& rules, Work&& work) {
    if (Transaction::active()) {
        work();
        return;
    }
    for (int attempt = 1;; ++attempt) {
        try {
            work();
            return;
        } catch (const DatabaseError& e) {
            bool doneAlready = false;
            if (!retry_detail::prepareRetry(e, attempt, rules, doneAlready)) throw;
            if (doneAlready) return;
        }
    }
}

template <typename Work>
void retryTransaction(const QString& what, Work&& work) {
    retryTransaction(RetryRules{what, {}}, std::forward<Work>(work));
}

}  // namespace kavrin
