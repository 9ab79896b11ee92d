#pragma once
// kavrin-admin user ...: the people's accounts from the command line. Passwords come from standard input.
#include "admin/AdminOptions.h"

#include <QTextStream>

namespace kavrin::admin {

// Runs the user command on the open connection; returns the program's exit code.
int userCommand(const AdminOptions& o, QTextStream& input);

}  // namespace kavrin::admin
