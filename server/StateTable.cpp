/*
 * Builds and sends the one-row upsert of ostrel_state. update notes when the last task id and the
 * last error first changed, decides whether a write is due and calls write. write renders every
 * value as SQL text and runs INSERT ... ON DUPLICATE KEY UPDATE. On a refusal it sets retryAt_ and
 * logs the refusal once. The IFNULL columns keep the row's old value whenever this write sends
 * NULL, so a time that has already been written stays fixed.
 */
#include "StateTable.h"

#include <QSysInfo>

namespace ostrel {

namespace {

using Clock = std::chrono::steady_clock;

// Our own texts and the system's (error messages, a folder name) go in as hexadecimal, so that neither a quote
// nor the connection's character set can change them.
QString text(const QString& value) {
    // "ab" becomes CONVERT(X'6162' USING utf8mb4).
    return QStringLiteral("CONVERT(X'%1' USING utf8mb4)").arg(QString::fromLatin1(value.toUtf8().toHex()));
}

// Because of IFNULL in kUpsert, an empty last error leaves the row's last_error as it was.
QString textOrNull(const QString& value) { return value.isEmpty() ? QStringLiteral("NULL") : text(value); }

QString secondsAgo(Clock::time_point at) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - at).count();
    // An age is sent rather than a local time, so the database clock sets the stamp: a task seen 7
    // s ago gives NOW() - INTERVAL 7 SECOND.
    return QStringLiteral("NOW() - INTERVAL %1 SECOND").arg(seconds);
}

// %1 takes the 13 values that write joins, between id 1 and NOW() for updated_at, which makes 15
// columns.
const char* const kUpsert =
    "INSERT INTO ostrel_state (id, host, folder, running, mode, port, address, database_up, fault, waiting, "
    "last_task_id, last_task_at, last_error, last_error_at, updated_at) VALUES (1, %1, NOW()) "
    "ON DUPLICATE KEY UPDATE host = VALUES(host), folder = VALUES(folder), running = VALUES(running), "
    "mode = VALUES(mode), port = VALUES(port), address = VALUES(address), database_up = VALUES(database_up), "
    "fault = VALUES(fault), waiting = VALUES(waiting), last_task_id = IFNULL(VALUES(last_task_id), last_task_id), "
    "last_task_at = IFNULL(VALUES(last_task_at), last_task_at), last_error = IFNULL(VALUES(last_error), last_error), "
    "last_error_at = IFNULL(VALUES(last_error_at), last_error_at), updated_at = VALUES(updated_at)";

}  // namespace

StateTable::StateTable(const OdbcConnection& connection, const ServerConfig& config,
                       const std::filesystem::path& folder, std::function<void(const QString&)> log)
    : connection_(connection), log_(std::move(log)), host_(QSysInfo::machineHostName()),
      folder_(QString::fromStdString(folder.string())),
      mode_(config.deviceMode() ? QStringLiteral("device") : QStringLiteral("files")) {
    // In file mode the port stays empty and the address -1, and both are written as NULL.
    if (config.deviceMode()) {
        port_ = QString::fromStdString(portName(config.Port1));
        address_ = config.Address1;
    }
}

bool StateTable::heartbeatDue() const {
    const auto now = Clock::now();
    // A write is due only after any retry wait, and then either when this connection has no write
    // yet or when 15 s have passed since the last one.
    return now >= retryAt_ && (written_.isEmpty() || now - writtenAt_ >= kHeartbeat);
}

void StateTable::update(const WorkerStatus& status, bool running, bool settled) {
    const auto now = Clock::now();
    // Only a new id restarts its clock, so the row's last_task_at is the time the task was first
    // seen, not the time of a later write.
    if (status.lastTaskId != seenTaskId_) {
        seenTaskId_ = status.lastTaskId;
        taskSeenAt_ = now;
        taskTimeWritten_ = false;
    }
    if (status.lastError != seenError_) {
        seenError_ = status.lastError;
        errorSeenAt_ = now;
        errorTimeWritten_ = false;
    }
    // While running, a refused write holds off every update until retryAt_; running == false
    // bypasses the wait.
    if (now < retryAt_ && running) return;  // the last write of a stopping server is always tried
    const bool fault = status.retrySeconds > 0;
    const QString important = QStringLiteral("%1|%2|%3|%4").arg(running).arg(status.databaseUp).arg(fault).arg(status.lastError);
    const QString content = important + QStringLiteral("|%1|%2").arg(status.waiting).arg(status.lastTaskId);
    // When waiting drops from 5 to 4 on a busy queue, important stays the same but content
    // differs. The row is then written only when the queue is settled or 2 s after the last write.
    const bool due = heartbeatDue() || important != important_ ||
                     (content != written_ && (settled || now - writtenAt_ >= kBusyInterval));
    if (!due) return;
    // important_ is updated only when the write succeeds, so a failed change of running, the
    // database, a fault or the error stays due.
    if (write(content, status, running)) important_ = important;
}

bool StateTable::write(const QString& content, const WorkerStatus& status, bool running) {
    const bool fault = status.retrySeconds > 0;
    QStringList v;
    v << text(host_) << text(folder_) << QString::number(running ? 1 : 0) << text(mode_) << textOrNull(port_)
      << (address_ < 0 ? QStringLiteral("NULL") : QString::number(address_))
      << QString::number(status.databaseUp ? 1 : 0) << QString::number(fault ? 1 : 0)
      << (status.waiting < 0 ? QStringLiteral("NULL") : QString::number(status.waiting))
      << (status.lastTaskId ? QString::number(status.lastTaskId) : QStringLiteral("NULL"))
      << (status.lastTaskId && !taskTimeWritten_ ? secondsAgo(taskSeenAt_) : QStringLiteral("NULL"))
      << textOrNull(status.lastError.left(2000))
      << (!status.lastError.isEmpty() && !errorTimeWritten_ ? secondsAgo(errorSeenAt_) : QStringLiteral("NULL"));
    const std::string sql = QString::fromLatin1(kUpsert).arg(v.join(QStringLiteral(", "))).toStdString();
    OdbcStatement statement(connection_);
    if (statement.execDirect(sql)) {
        // The recovery is logged only when a refusal was logged before it.
        if (!refusal_.isEmpty()) log_(QStringLiteral("Состояние Ostrel снова записывается в базу данных"));
        refusal_.clear();
        written_ = content;
        writtenAt_ = Clock::now();
        taskTimeWritten_ = errorTimeWritten_ = true;
        return true;
    }
    const std::string diagnostics = statement.diagnostics();
    // The 2 s wait set here also covers a lost connection, which returns just below.
    retryAt_ = Clock::now() + kBusyInterval;
    // A lost connection is the worker's to find and report on its next statement.
    if (!connection_.connected() || diagnostics.rfind("08", 0) == 0) return false;
    const bool missing = diagnostics.find("42S02") != std::string::npos;
    // A missing table (42S02) is tried again after 10 minutes, and any other refusal, such as a
    // missing grant, after 15 s.
    retryAt_ = Clock::now() + (missing ? std::chrono::duration_cast<Clock::duration>(kMissingRetry)
                                       : std::chrono::duration_cast<Clock::duration>(kHeartbeat));
    const QString refusal =
        missing ? QStringLiteral("В базе данных нет таблицы ostrel_state (её создаёт Kavrin при подключении): "
                                 "состояние Ostrel на рабочих местах не видно; работа продолжается")
                : QStringLiteral("Состояние Ostrel не записано в базу данных: %1; работа продолжается")
                      .arg(QString::fromStdString(diagnostics));
    // Each distinct refusal text is logged once, so repeating the same refusal stays silent.
    if (refusal != refusal_) log_(refusal);
    refusal_ = refusal;
    return false;
}

}  // namespace ostrel
