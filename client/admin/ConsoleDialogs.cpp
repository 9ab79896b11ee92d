/*
 * Puts the shared Dialogs interface on the console. Constructing a ConsoleDialogs installs it as
 * the current dialogs, and destroying it reinstalls the one that was current before, so instances
 * must end in the reverse order of their creation. Messages, questions and prompts are flattened
 * to one line on standard error.
 */
#include "admin/ConsoleDialogs.h"

#include <cstdio>
#include <iostream>
#include <string>
#include <unistd.h>

namespace kavrin::admin {
namespace {

// Turns line breaks into spaces, and simplified() collapses runs of whitespace into one.
QString oneLine(QString text) { return text.replace(u'\n', u' ').simplified(); }

}  // namespace

void printError(const QString& line) {
    // Flushed at once so the line is not held in a buffer while standard output and standard error
    // interleave.
    std::fputs((line + u'\n').toUtf8().constData(), stderr);
    std::fflush(stderr);
}

void printOut(const QString& line) {
    std::fputs((line + u'\n').toUtf8().constData(), stdout);
    std::fflush(stdout);
}

ConsoleDialogs::ConsoleDialogs(bool assumeYes, QString file)
    : assumeYes_(assumeYes), file_(std::move(file)), previous_(&Dialogs::current()) {
    Dialogs::install(this);
}

ConsoleDialogs::~ConsoleDialogs() { Dialogs::install(previous_); }

void ConsoleDialogs::message(const QString& text, const QString&, Icon) {
    QString where;
    if (currentLine_ > 0 && currentLine_ <= lines_.size()) {
        const QString& line = lines_[currentLine_ - 1];
        if (!line.isEmpty() && text.contains(line)) where = QStringLiteral("Строка %1: ").arg(currentLine_);
    }
    printError(where + oneLine(text));
}

Answer ConsoleDialogs::question(const QString& text, const QString&, Buttons, Icon) {
    if (assumeYes_) {
        printError(oneLine(text) + QStringLiteral(" — да (--yes)"));
        return Answer::Yes;
    }
    // With no terminal on standard input the answer is No, so an unattended run without --yes does
    // not go ahead.
    if (!::isatty(STDIN_FILENO)) {
        printError(oneLine(text) + QStringLiteral(" — нет (отвечать некому; подтвердите запуском с --yes)"));
        return Answer::No;
    }
    std::fputs((oneLine(text) + QStringLiteral(" (да/нет): ")).toUtf8().constData(), stderr);
    std::string reply;
    std::getline(std::cin, reply);
    const QString r = QString::fromStdString(reply).trimmed().toLower();
    // A reply is Yes only if, after trimming and lowering its case, it begins with "д" or "y".
    // Anything else, including an empty line or end of input, is No.
    return r.startsWith(u'д') || r.startsWith(u'y') ? Answer::Yes : Answer::No;
}

std::optional<QString> ConsoleDialogs::inputBox(const QString&, const QString& prompt, const QString&) {
    printError(oneLine(prompt) + QStringLiteral(" — отменено (ввод недоступен)"));
    return std::nullopt;
}

QString ConsoleDialogs::openFile(const QString&, const QString&) { return file_; }

}  // namespace kavrin::admin
