/*
 * Splits a comma-separated address into endpoints, taking a trailing port only when the part has
 * exactly one colon, not at its start, and the port lies in 1..65535.
 */
#include "startup/ServerList.h"

#include <QStringList>

namespace kavrin {

QList<ServerEndpoint> parseServerList(const QString& text, int defaultPort) {
    QList<ServerEndpoint> servers;
    for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString address = part.trimmed();
        if (address.isEmpty()) continue;
        ServerEndpoint server{address, defaultPort};
        const qsizetype colon = address.lastIndexOf(QLatin1Char(':'));
        if (colon > 0 && address.indexOf(QLatin1Char(':')) == colon) {  // one colon: host:port (not IPv6)
            bool ok = false;
            const int port = address.mid(colon + 1).toInt(&ok);
            if (ok && port > 0 && port < 65536) server = ServerEndpoint{address.left(colon), port};
        }
        servers.push_back(server);
    }
    if (servers.isEmpty()) servers.push_back(ServerEndpoint{text.trimmed(), defaultPort});
    return servers;
}

}  // namespace kavrin
