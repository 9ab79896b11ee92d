#pragma once
// How an import goes through the lines of its file. Each line is done on its own (checked, then planned in
// memory); the plans of many lines are sent to the database together, for speed. When the database refuses a
// send, that send wrote nothing: its lines are taken back and done again one at a time, each sent alone, so
// that every line before the refused one is kept and the message names that line and how many lines were
// written. Only the lines that wrote something are done again, so the messages of skipped lines are not
// repeated. A send refused for a passing reason (see data/Retry.h) is first done again whole.
#include <QString>
#include <QStringList>
#include <algorithm>
#include <functional>
#include <vector>

namespace kavrin {

struct ImportStep {
    enum Outcome { Written, Skipped, Stop } outcome = Written;
    QString stopMessage;  // for Stop: shown once the lines before it were sent
};

class ImportRun {
public:
    struct Hooks {
        std::function<ImportStep(const QString& line)> step;  // may throw DatabaseError
        std::function<void()> send;  // sends what the lines since the last send planned; throws DatabaseError
        std::function<void()> drop;  // forgets what they planned, after a send or a step that failed
        std::function<void(int lineNumber)> lineBegins;  // optional: the 1-based line about to be done
        // Optional: asked on a new connection after the connection went during a send's commit, whether that
        // send did commit. Without it (or when it cannot tell) the import stops and names the lines to check.
        std::function<bool()> sentAlready;
    };
    ImportRun(Hooks hooks, int linesPerSend) : hooks_(std::move(hooks)), linesPerSend_(std::max(1, linesPerSend)) {}

    // Goes through the lines; returns the message that ended the import early (a stopping line, a refused
    // send), or an empty text when every line was done. Nothing is shown: the caller shows it once the
    // register shows what was written.
    QString run(const QStringList& lines);
    int written() const { return written_; }  // lines written to the database
    int skipped() const { return skipped_; }  // lines refused on their own, the import going on

private:
    bool send(const QStringList& lines);
    void sendRetried(const QStringList& lines, const std::vector<int>& which);
    ImportStep step(const QStringList& lines, int i);
    QString redoAlone(const QStringList& lines, int failedLine, const QString& error);

    Hooks hooks_;
    int linesPerSend_;
    int written_ = 0;
    int skipped_ = 0;
    std::vector<int> planned_;  // lines since the last send that planned writes
    QString ended_;
};

}  // namespace kavrin
