#include "io/ImportRun.h"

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

bool ImportRun::send(const QStringList& lines) {
    if (planned_.empty()) return true;
    try {
        hooks_.send();
    } catch (const DatabaseError&) {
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
            const ImportStep s = step(lines, k);
            if (s.outcome == ImportStep::Stop) return s.stopMessage;
            if (s.outcome == ImportStep::Skipped) continue;
            hooks_.send();
            ++written_;
        } catch (const DatabaseError& e) {
            hooks_.drop();
            return refusedMessage(k + 1, lines[k], e.text(), written_);
        }
    }
    return failedLine < 0 ? QString() : refusedMessage(failedLine + 1, lines[failedLine], error, written_);
}

}  // namespace kavrin
