#pragma once
// A server address as kavrin.conf, kavrin-admin's --host and the login file give it: one host, or several
// separated by commas (the nodes of a cluster), each optionally with its port ("10.0.0.5:3307").
#include <QList>
#include <QString>

namespace kavrin {

struct ServerEndpoint {
    QString host;
    int port = 0;
    bool operator==(const ServerEndpoint&) const = default;
};

// The servers in the order given; an address without a port gets `defaultPort`. Empty parts are skipped;
// an empty text gives one entry with an empty host (the client library's default).
QList<ServerEndpoint> parseServerList(const QString& text, int defaultPort);

}  // namespace kavrin
