#pragma once
// The dialogs of the shared modules on a console: messages go to standard error, one line each; the charging
// run's confirmation is asked on a terminal, taken as Yes with --yes and as No otherwise (nobody is there to
// answer a scheduled run); the open-file dialog answers with the file named on the command line.
#include "common/Dialogs.h"

#include <QStringList>

namespace kavrin::admin {

class ConsoleDialogs : public Dialogs {
public:
    ConsoleDialogs(bool assumeYes, QString file);
    ~ConsoleDialogs() override;

    void message(const QString& text, const QString& caption, Icon icon) override;
    Answer question(const QString& text, const QString& caption, Buttons buttons, Icon icon) override;
    std::optional<QString> inputBox(const QString& caption, const QString& prompt, const QString& initial) override;
    QString openFile(const QString& title, const QString& filter) override;

    // The lines of the file being imported: a message that quotes one of them is given its line number.
    void setFileLines(QStringList lines) { lines_ = std::move(lines); }
    // The import's line being done (1-based): a message that quotes it is prefixed with its number.
    void setCurrentLine(int lineNumber) { currentLine_ = lineNumber; }

private:
    bool assumeYes_;
    QString file_;
    QStringList lines_;
    int currentLine_ = 0;
    Dialogs* previous_;  // put back when done (a test's scripted dialogs)
};

// One line on standard error / standard output, in UTF-8.
void printError(const QString& line);
void printOut(const QString& line);

}  // namespace kavrin::admin
