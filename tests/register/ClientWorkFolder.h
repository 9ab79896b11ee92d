#pragma once
// The client's start for the screenshot tools: a working folder whose kavrin.conf names the local server, made
// current, and the login to the test server on `port`, as the main window's start-up finds them.
#include "startup/DatabaseConnection.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace kavrin::test {

inline void startClientIn(const QTemporaryDir& work, int port) {
    QFile conf(work.filePath(QStringLiteral("kavrin.conf")));
    conf.open(QIODevice::WriteOnly);
    conf.write("127.0.0.1\n");
    conf.close();
    QDir::setCurrent(work.path());
    DatabaseConnection::shared().setPort(port);
    DatabaseConnection::shared().setLogin(QStringLiteral("root"), QStringLiteral("kavrin"));
}

}  // namespace kavrin::test
