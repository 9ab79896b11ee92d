// kavrin-admin: charging, imports, backup, reload and the head-end check from the command line.
#include "admin/AdminCommands.h"

#include <QCoreApplication>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return kavrin::admin::run(app.arguments());
}
