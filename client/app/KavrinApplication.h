#pragma once
#include <QApplication>

namespace kavrin {

// The client's application object. Handlers report their own errors (ui/ReportErrors.h); notify is only the
// last-resort safety net: an error a handler failed to catch is logged and shown, and the program goes on.
class KavrinApplication : public QApplication {
public:
    KavrinApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace kavrin
