#include "data/Retry.h"

#include <QDebug>
#include <QSqlError>
#include <QRandomGenerator>
#include <QThread>

namespace kavrin {
namespace {

void logNotice(const QString& text) { qWarning().noquote() << text; }

std::function<void(const QString&)>& notice() {
    static std::function<void(const QString&)> n = logNotice;
    return n;
}

void reopenConnection() {
    QSqlDatabase db = connection();
    db.close();
    if (!db.open()) throw DatabaseError(db.lastError().text(), db.lastError().nativeErrorCode().toInt());
}

std::function<void()>& reconnector() {
    static std::function<void()> r = reopenConnection;
    return r;
}

// 100, 200, 400 ms..., each between half and the whole of it, so that two programs refused by the same
// conflict do not meet again at the same moment.
void pause(int attempt) {
    const int full = 100 << std::min(attempt - 1, 5);
    QThread::msleep(static_cast<unsigned long>(full / 2 + QRandomGenerator::global()->bounded(full / 2 + 1)));
}

// The next attempt on a fresh connection; a server that does not answer yet is given the next pauses.
bool reconnected(int& attempt) {
    for (;;) {
        try {
            reconnector()();
            return true;
        } catch (const DatabaseError&) {
            if (++attempt >= kRetryTries) return false;
            pause(attempt);
        }
    }
}

}  // namespace

Refusal classifyRefusal(const DatabaseError& e) {
    switch (e.code()) {
    case 1213:  // deadlock; a cluster's certification conflict reads the same
    case 1205:  // lock wait time-out
    case 1047:  // the cluster node is not ready (not part of the primary component, or still joining)
    case 1317:  // interrupted: how a cluster node stops a statement that collides with a schema change
        return Refusal::Passing;
    case 2002:  // cannot connect through the socket
    case 2003:  // cannot connect to the server
    case 2006:  // server has gone away
    case 2013:  // lost connection during the query
    case 1927:  // connection killed
    case 4031:  // disconnected by the server for inactivity
        return Refusal::ConnectionLost;
    default: return Refusal::Final;
    }
}

void setRetryNotice(std::function<void(const QString&)> n) { notice() = n ? std::move(n) : logNotice; }
void setReconnect(std::function<void()> r) { reconnector() = r ? std::move(r) : std::function<void()>(reopenConnection); }

namespace retry_detail {

bool prepareRetry(const DatabaseError& e, int attempt, const RetryRules& rules, bool& doneAlready) {
    doneAlready = false;
    const Refusal refusal = classifyRefusal(e);
    if (refusal == Refusal::Final || attempt >= kRetryTries) return false;
    if (refusal == Refusal::ConnectionLost && e.atCommit() && !rules.committedAlready) return false;
    const QString reason = e.text().section(QStringLiteral("\n\n"), 0, 0).trimmed();
    notice()(QStringLiteral("%1: попытка %2 из %3 не удалась (%4), повтор.")
                 .arg(rules.what)
                 .arg(attempt)
                 .arg(kRetryTries)
                 .arg(reason));
    pause(attempt);
    // A node that is not ready stays so for a while: the next attempt goes to another one.
    if (refusal == Refusal::ConnectionLost || e.code() == 1047) {
        if (!reconnected(attempt)) return false;
        if (e.atCommit() && rules.committedAlready()) {
            doneAlready = true;
            notice()(QStringLiteral("%1: выполнено до потери соединения.").arg(rules.what));
        }
    }
    return true;
}

}  // namespace retry_detail
}  // namespace kavrin
