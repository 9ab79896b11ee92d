/*
 * Draws a text progress bar on standard error. task begins a labelled step and closes any bar
 * already drawn, start and set redraw the bar in place, and finish ends its line. Nothing is
 * written when standard error is not a terminal.
 */
#include "admin/ConsoleProgress.h"

#include <cstdio>
#include <unistd.h>

namespace kavrin::admin {

ConsoleProgress::ConsoleProgress() : terminal_(::isatty(STDERR_FILENO) == 1) {}

void ConsoleProgress::task(const QString& label) {
    finish();
    label_ = label;
    // A zero maximum makes draw do nothing, so a set before start prints no bar.
    maximum_ = 0;
    if (terminal_) std::fputs((label + u'\n').toUtf8().constData(), stderr);
}

void ConsoleProgress::start(int maximum) {
    // Kept at least 1 so the division in draw never divides by zero.
    maximum_ = std::max(1, maximum);
    position_ = 0;
    draw();
}

void ConsoleProgress::set(int position) {
    position_ = position;
    draw();
}

void ConsoleProgress::finish() {
    if (drawn_ && terminal_) std::fputs("\n", stderr);
    drawn_ = false;
}

void ConsoleProgress::draw() {
    if (!terminal_ || maximum_ <= 0) return;
    constexpr int kWidth = 40;
    // The position is clamped for the bar but shown unclamped in the count. For example, position
    // 25 of 100 gives 40*25/100 = 10 '#' and 30 '.'. The qint64 keeps 40*position from overflowing
    // int.
    const int filled = static_cast<int>(qint64(kWidth) * std::clamp(position_, 0, maximum_) / maximum_);
    const QString bar = QStringLiteral("\r[%1%2] %3/%4")
                            .arg(QString(filled, u'#'), QString(kWidth - filled, u'.'))
                            .arg(position_)
                            .arg(maximum_);
    // The leading "\r" returns to the start of the line, so each draw overwrites the one before.
    std::fputs(bar.toUtf8().constData(), stderr);
    std::fflush(stderr);
    drawn_ = true;
}

// The callbacks capture `this`, so the returned ReloadProgress must not be called after this
// object is gone.
ReloadProgress ConsoleProgress::reloadProgress() {
    ReloadProgress p;
    p.started = [this](int total) {
        task(QStringLiteral("Задача: Перезагрузка базы"));
        start(total);
    };
    p.advanced = [this](int handled) { set(handled); };
    p.finished = [this] { finish(); };
    return p;
}

}  // namespace kavrin::admin
