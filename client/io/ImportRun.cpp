#include "io/ImportRun.h"

#include "data/Retry.h"
#include "data/Sql.h"

#include <utility>

namespace kavrin {

namespace {

QString refusedMessage(int lineNumber, const QString& line, const QString& error, int written) {
    // The server's reason, without the statement that follows it.
    const QString reason = error.section(QStringLiteral("\n\n"), 0, 0).trimmed();
    return QStringLiteral("Ошибка! Строка %1 не записана в базу данных: \"%2\" (%3). Строки до неё уже в базе "
                          "данных, записано строк: %4. Операция прервана.")
        .arg(lineNumber)
        .arg(line, reason)
        .arg(written);
}

QString uncertainMessage(const std::vector<int>& planned, int written) {
    return QStringLiteral("Ошибка! Связь с базой данных прервалась при записи строк %1-%2: они могли быть записаны. "
                          "Проверьте их в базе данных, прежде чем загружать их снова. Строки до них уже в базе "
                          "данных, записано строк: %3. Операция прервана.")
        .arg(planned.front() + 1)
        .arg(planned.back() + 1)
        .arg(written);
}

}  // namespace

QString ImportRun::run(const QStringList& lines) {
    for (int i = 0; i < lines.size(); ++i) {
        ImportStep s;
        try {
            s = step(lines, i);
        } catch (const DatabaseError& e) {
            return redoAlone(lines, i, e.text());
        }
        if (s.outcome == ImportStep::Stop) return send(lines) ? s.stopMessage : ended_;
        if (s.outcome == ImportStep::Written) planned_.push_back(i);
        if (s.outcome == ImportStep::Skipped) ++skipped_;
        if (int(planned_.size()) >= linesPerSend_ && !send(lines)) return ended_;
    }
    return send(lines) ? QString() : ended_;
}

ImportStep ImportRun::step(const QStringList& lines, int i) {
    if (hooks_.lineBegins) hooks_.lineBegins(i + 1);
    return hooks_.step(lines[i]);
}

// A send the database refuses for a passing reason (a conflict with another desk or cluster node) is done
// again from the lines themselves: what they planned is dropped, and they are checked and planned anew from
// what the database holds now. A line that no longer plans the same way ends the retries (the lines then go
// one at a time, where its own message is given).
void ImportRun::sendRetried(const QStringList& lines, const std::vector<int>& which) {
    bool again = false;
    bool committed = false;
    RetryRules rules{QStringLiteral("Загрузка строк %1-%2").arg(which.front() + 1).arg(which.back() + 1), {}};
    if (hooks_.sentAlready) rules.committedAlready = [this, &committed] { return committed = hooks_.sentAlready(); };
    retryTransaction(rules, [&] {
        if (again) {
            hooks_.drop();
            for (int k : which)
                if (step(lines, k).outcome != ImportStep::Written)
                    throw DatabaseError(QStringLiteral("Строка %1 изменилась при повторе").arg(k + 1));
        }
        again = true;
        hooks_.send();
    });
    // Found committed after its connection went: what it planned is in the database, not to be sent again.
    if (committed) hooks_.drop();
}

bool ImportRun::send(const QStringList& lines) {
    if (planned_.empty()) return true;
    try {
        sendRetried(lines, planned_);
    } catch (const DatabaseError& e) {
        if (classifyRefusal(e) == Refusal::ConnectionLost && e.atCommit()) {
            // The connection went while the lines were being committed: they may be in the database. Doing them
            // again could book them twice, so the import stops here and says which lines to look at.
            ended_ = uncertainMessage(planned_, written_);
            hooks_.drop();
            planned_.clear();
            return false;
        }
        ended_ = redoAlone(lines, -1, {});
        return ended_.isEmpty();
    }
    written_ += int(planned_.size());
    planned_.clear();
    return true;
}

// Takes back the unsent lines and does them again one at a time; then reports `failedLine` (a step that threw
// `error`), if any. Empty when every line went through alone and none failed.
QString ImportRun::redoAlone(const QStringList& lines, int failedLine, const QString& error) {
    hooks_.drop();
    const std::vector<int> again = std::exchange(planned_, {});
    for (int k : again) {
        try {
            ImportStep s;
            bool again = false;
            retryTransaction(QStringLiteral("Загрузка строки %1").arg(k + 1), [&] {
                if (again) hooks_.drop();
                again = true;
                s = step(lines, k);
                if (s.outcome == ImportStep::Written) hooks_.send();
            });
            if (s.outcome == ImportStep::Stop) return s.stopMessage;
            if (s.outcome == ImportStep::Skipped) continue;
            ++written_;
        } catch (const DatabaseError& e) {
            hooks_.drop();
            return refusedMessage(k + 1, lines[k], e.text(), written_);
        }
    }
    return failedLine < 0 ? QString() : refusedMessage(failedLine + 1, lines[failedLine], error, written_);
}

}  // namespace kavrin
