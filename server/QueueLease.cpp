/*
 * Keeps this process the single consumer of the task queue: claim first takes the named lock on
 * the connection, then takes the lease row through take, seeding the row once if it is missing.
 * renewIfDue refreshes the row every sixth of the lease, and safe lets tasks out only within half
 * a lease of the last send; release and connectionLost give both up. When the row cannot be used,
 * leaseMissing_ makes the named lock alone count as holding.
 */
#include "QueueLease.h"

#include "DataSources.h"

#include <QSysInfo>
#include <cctype>
#include <cstdio>
#include <random>
#include <unistd.h>

namespace ostrel {

namespace {

// Attempts per take when the database refuses the statement in passing; after the last one take
// returns Refused.
constexpr int kTries = 4;
// After a renewal that failed, the next one waits this long (renewals are also tried while the worker pauses).
constexpr auto kRetryPause = std::chrono::seconds(1);

// %1: the holder; %2: the lease in seconds. The server is named by the database itself, as host and port.
constexpr const char* kClaimSql =
    "update ostrel_lease set holder = '%1', node = CONCAT(@@hostname, ':', @@port), renewed_at = NOW(6) "
    "where id = 1 and (holder = '%1' or holder = '' or renewed_at is null or "
    "node = CONCAT(@@hostname, ':', @@port) or renewed_at < NOW(6) - INTERVAL %2 SECOND)";
constexpr const char* kRenewSql = "update ostrel_lease set renewed_at = NOW(6) where id = 1 and holder = '%1'";
constexpr const char* kReleaseSql =
    "update ostrel_lease set holder = '', renewed_at = NULL where id = 1 and holder = '%1'";
constexpr const char* kHolderSql = "select holder from ostrel_lease where id = 1";
constexpr const char* kSeedSql = "insert ignore into ostrel_lease (id) values (1)";
constexpr const char* kLockSql = "select get_lock('ostrel_zadaniya', 0)";
constexpr const char* kUnlockSql = "do release_lock('ostrel_zadaniya')";

// Host, process and a random part: two servers in one process (the tests) are two holders too. Only
// characters that need no quoting in SQL.
std::string makeHolder() {
    std::string host = QSysInfo::machineHostName().toStdString();
    for (char& c : host)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-') c = '_';
    std::random_device random;
    char tail[16];
    // Six hex digits from the low 24 bits of a random value keep two holders in one process apart.
    std::snprintf(tail, sizeof tail, "%06x", random() & 0xffffff);
    return host.substr(0, 200) + ":" + std::to_string(getpid()) + ":" + tail;
}

std::string filled(const char* sqlTemplate, const std::string& holder, long long seconds) {
    QString sql = QString::fromLatin1(sqlTemplate);
    sql.replace(QStringLiteral("%1"), QString::fromStdString(holder));
    // Templates without %2 are left unchanged by this replacement, so release passes 0.
    sql.replace(QStringLiteral("%2"), QString::number(seconds));
    return sql.toStdString();
}

// The table is missing (an older database) or this account may not use it.
bool leaseUnavailable(SQLHSTMT h) {
    const OdbcError error = firstError(h);
    return error.state == "42S02" || error.native == 1142 || error.native == 1143;
}

}  // namespace

QueueLease::QueueLease(const OdbcConnection& connection, std::chrono::seconds lease,
                       std::function<void(const QString&)> log)
    : connection_(connection), lease_(lease), log_(std::move(log)), holder_(makeHolder()) {}

QueueLease::Take QueueLease::take(const char* sqlTemplate) {
    const std::string sql = filled(sqlTemplate, holder_, std::chrono::duration_cast<std::chrono::seconds>(lease_).count());
    for (int attempt = 1;; ++attempt) {
        OdbcStatement statement(connection_);
        // The time is taken before sending, so renewedAt_ errs early and the fence closes no later
        // than the database's view of the lease.
        const Clock::time_point sent = Clock::now();
        if (statement.execDirect(sql)) {
            SQLLEN rows = 0;
            SQLRowCount(statement.handle(), &rows);
            // The statement ran but matched no row: the row is another holder's, or missing.
            if (rows < 1) return Take::NotTaken;
            renewedAt_ = sent;
            return Take::Taken;
        }
        lastError_ = statement.diagnostics();
        if (leaseUnavailable(statement.handle())) return Take::NoRow;
        // Another node took or renewed the row at the same moment (or the node is briefly not ready).
        if (!passingRefusal(statement.handle())) return Take::Failed;
        if (attempt >= kTries) return Take::Refused;
        pauseBeforeRetry(attempt);
    }
}

ClaimResult QueueLease::namedLock() {
    OdbcStatement statement(connection_);
    SQLBIGINT value = 0;
    SQLLEN indicator = 0;
    if (!statement.execDirect(kLockSql) || !odbcOk(SQLFetch(statement.handle())) ||
        !odbcOk(SQLGetData(statement.handle(), 1, SQL_C_SBIGINT, &value, sizeof value, &indicator)) ||
        indicator == SQL_NULL_DATA) {
        lastError_ = statement.diagnostics();
        if (lastError_.empty()) lastError_ = "get_lock gave no answer";
        return ClaimResult::Failed;
    }
    // get_lock with a zero timeout answers 1 when the lock was obtained and 0 when another
    // connection has it.
    locked_ = value == 1;
    return locked_ ? ClaimResult::Claimed : ClaimResult::HeldElsewhere;
}

void QueueLease::dropNamedLock() {
    if (!locked_) return;
    OdbcStatement(connection_).execDirect(kUnlockSql);
    locked_ = false;
}

bool QueueLease::readHolder(std::string& holder) {
    holder.clear();
    OdbcStatement statement(connection_);
    if (!statement.execDirect(kHolderSql)) {
        lastError_ = statement.diagnostics();
        return false;
    }
    // Zero-filled so that holder stays empty when no row is fetched.
    char value[256] = {};
    SQLLEN indicator = 0;
    if (odbcOk(SQLFetch(statement.handle())) &&
        odbcOk(SQLGetData(statement.handle(), 1, SQL_C_CHAR, value, sizeof value, &indicator)) &&
        indicator != SQL_NULL_DATA)
        holder = value;
    return true;
}

void QueueLease::withoutLease(const std::string& why) {
    leaseMissing_ = true;
    held_ = true;
    // Each reason is logged once; a repeat of the last logged one only sets the flags.
    if (why == missingLogged_) return;
    missingLogged_ = why;
    log_(QStringLiteral("Строка очереди в таблице ostrel_lease недоступна (%1; таблицу создаёт Kavrin при "
                        "подключении): Ostrel на другом узле кластера не узнает, что очередь занята; работа "
                        "продолжается")
             .arg(QString::fromStdString(why)));
}

ClaimResult QueueLease::claim() {
    // Both flags start cleared, so a failed claim leaves this server not holding the queue.
    held_ = false;
    leaseMissing_ = false;
    if (!locked_) {
        const ClaimResult lock = namedLock();
        if (lock != ClaimResult::Claimed) return lock;
    }
    for (bool seeded = false;;) {
        switch (take(kClaimSql)) {
        case Take::Taken:
            held_ = true;
            otherHolder_.clear();
            return ClaimResult::Claimed;
        case Take::NoRow:
            withoutLease(lastError_);
            return ClaimResult::Claimed;
        case Take::Failed:
            return ClaimResult::Failed;
        case Take::Refused:
            otherHolder_.clear();
            // A row that stays contested after every try counts as held by another server; the
            // lock is dropped so that the two guards stay together.
            dropNamedLock();
            return ClaimResult::HeldElsewhere;
        case Take::NotTaken:
            break;
        }
        // Not taken: held by another server, or the row is not there at all (made once, then taken again).
        std::string holder;
        if (!readHolder(holder)) return ClaimResult::Failed;
        if (!holder.empty()) {
            otherHolder_ = holder;
            dropNamedLock();
            return ClaimResult::HeldElsewhere;
        }
        // The row is seeded once with insert ignore and taken again; if it still cannot be taken,
        // or seeding fails, the named lock alone holds the queue.
        OdbcStatement seed(connection_);
        if (seeded || !seed.execDirect(kSeedSql)) {
            withoutLease(seeded ? std::string("no row to take") : seed.diagnostics());
            return ClaimResult::Claimed;
        }
        seeded = true;
    }
}

ClaimResult QueueLease::renewIfDue() {
    if (!held_) return ClaimResult::HeldElsewhere;
    const Clock::time_point now = Clock::now();
    // Not yet due: with a 30 s lease a renewal is sent only once 5 s have passed since the last,
    // and never before retryAt_.
    if (leaseMissing_ || now - renewedAt_ < lease_ / 6 || now < retryAt_) return ClaimResult::Claimed;
    switch (take(kRenewSql)) {
    case Take::Taken:
        return ClaimResult::Claimed;
    case Take::Refused:  // the fence decides whether tasks may still go out
        retryAt_ = Clock::now() + kRetryPause;
        return ClaimResult::Claimed;
    case Take::NoRow:
        withoutLease(lastError_);
        return ClaimResult::Claimed;
    case Take::Failed:
        retryAt_ = Clock::now() + kRetryPause;
        return ClaimResult::Failed;
    case Take::NotTaken:
        break;
    }
    // The holder no longer matches: another server took the row, so the queue and the lock are
    // given up.
    held_ = false;
    if (!readHolder(otherHolder_)) otherHolder_.clear();
    dropNamedLock();
    return ClaimResult::HeldElsewhere;
}

// With a 30 s lease, tasks may go out for 15 s after the last renewal was sent, leaving a margin
// before another server could take the row.
bool QueueLease::safe() const { return held_ && (leaseMissing_ || Clock::now() - renewedAt_ < lease_ / 2); }

void QueueLease::release() {
    // No row update when the row is missing, since there is nothing of this holder's to free.
    if (held_ && !leaseMissing_) OdbcStatement(connection_).execDirect(filled(kReleaseSql, holder_, 0));
    held_ = false;
    dropNamedLock();
}

}  // namespace ostrel
