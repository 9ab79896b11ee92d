#pragma once
// The commands of kavrin-admin: each connects as Kavrin does (kavrin.conf, the schema upgrade, the shared
// datasets) and then calls the same widget-free code as the menu item it stands for.
#include <QStringList>

namespace kavrin::admin {

enum ExitCode {
    kOk = 0,
    kFailed = 1,         // an error; one line on standard error says which
    kUsage = 2,          // a wrong command line or login
    kChargeStopped = 3,  // the charging run's own rules stopped it (clock, gap not confirmed, settings)
    kChargeBusy = 4,     // another program was charging at that moment
    kDifferences = 5,    // verify found differences and --fix was not given
};

// Runs the command line (arguments after the program's name included as args[0]); returns the exit code.
int run(const QStringList& args);

}  // namespace kavrin::admin
