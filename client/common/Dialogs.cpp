/*
 * Keeps the process-wide choice of dialogs: current() returns the installed one if any, else the
 * program's default, else a built-in windowless fallback. install and setDefault only store the
 * pointers, so whoever passes them must keep them alive.
 */
#include "common/Dialogs.h"

#include <cstdio>

namespace kavrin {
namespace {

// The default of a program without windows: nobody could answer, so nothing waits.
class NoWindowDialogs : public Dialogs {
public:
    void message(const QString& text, const QString& caption, Icon) override {
        const QString line = caption.isEmpty() ? text : caption + QStringLiteral(": ") + text;
        std::fprintf(stderr, "%s\n", qPrintable(line));
    }
    Answer question(const QString& text, const QString& caption, Buttons buttons, Icon icon) override {
        message(text, caption, icon);
        // Only an OK-only box counts as answered. Every Yes/No question gets Cancel, so
        // confirmIrreversible returns false here.
        return buttons == Buttons::Ok ? Answer::Ok : Answer::Cancel;
    }
    std::optional<QString> inputBox(const QString&, const QString&, const QString&) override { return std::nullopt; }
    QString openFile(const QString&, const QString&) override { return {}; }
};

Dialogs* installed = nullptr;
Dialogs* programDefault = nullptr;

}  // namespace

Dialogs& Dialogs::current() {
    static NoWindowDialogs noWindow;
    if (installed) return *installed;
    return programDefault ? *programDefault : noWindow;
}

void Dialogs::install(Dialogs* dialogs) { installed = dialogs; }

void Dialogs::setDefault(Dialogs* dialogs) { programDefault = dialogs; }

void showMessage(const QString& text) { Dialogs::current().message(text); }

}  // namespace kavrin
