#pragma once
// A progress bar on standard error, drawn only when it is a terminal: a scheduled run's log stays clean.
#include "register/SubscriberRegister.h"

#include <QString>

namespace kavrin::admin {

class ConsoleProgress {
public:
    ConsoleProgress();
    bool shown() const { return terminal_; }

    void task(const QString& label);
    void start(int maximum);
    void set(int position);
    void finish();

    // The reload's progress drawn here.
    ReloadProgress reloadProgress();

private:
    void draw();

    bool terminal_;
    QString label_;
    int maximum_ = 0;
    int position_ = 0;
    bool drawn_ = false;
};

}  // namespace kavrin::admin
