/*
 * Helpers that run scripts/cluster with the test cluster's settings and hand out MySQL connections
 * to its nodes. Node n listens on the base port plus n − 1. Connections named node1 to node3 are
 * reused while they stay open. node() sets wsrep_sync_wait only on a connection it has just
 * opened, so after closeNodes() the next call reopens the connection and sets it again.
 */
#include "ClusterFixture.h"

#include <QDir>
#include <QProcess>
#include <QSqlError>
#include <QThread>

namespace kavrin::test {

// An unset, zero or non-numeric variable yields 0, so `?:` falls back to 4311.
int basePort() { return qEnvironmentVariableIntValue("KAVRIN_TEST_CLUSTER_PORT") ?: 4311; }
int galeraPort() { return qEnvironmentVariableIntValue("KAVRIN_TEST_CLUSTER_GALERA_PORT") ?: 4321; }
// With the default base port, node 1 gets 4311 and node 3 gets 4313.
int port(int node) { return basePort() + node - 1; }
QString address(int node) { return QStringLiteral("127.0.0.1:%1").arg(port(node)); }

QProcessEnvironment clusterEnvironment() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString dir = qEnvironmentVariable("KAVRIN_TEST_CLUSTER_DIR");
    // Where the run started, once: a test may work in a folder of its own meanwhile.
    static const QString started = QDir::current().absoluteFilePath(QStringLiteral("cluster-test"));
    env.insert(QStringLiteral("KAVRIN_CLUSTER_DIR"), dir.isEmpty() ? started : dir);
    env.insert(QStringLiteral("KAVRIN_CLUSTER_PORT"), QString::number(basePort()));
    env.insert(QStringLiteral("KAVRIN_CLUSTER_GALERA_PORT"), QString::number(galeraPort()));
    env.insert(QStringLiteral("KAVRIN_CLUSTER_SAMPLE"), QStringLiteral("0"));
    env.insert(QStringLiteral("KAVRIN_DB_PASSWORD"), QStringLiteral("kavrin"));
    return env;
}

int cluster(const QStringList& args) {
    QProcess p;
    p.setProcessEnvironment(clusterEnvironment());
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(sourcePath(QStringLiteral("scripts/cluster")), args);
    // Gives up after five minutes and returns -1 without an exit code.
    if (!p.waitForFinished(300000)) return -1;
    return p.exitCode();
}

QSqlDatabase openNode(const QString& name, int n) {
    // Passing false fetches an existing connection without opening it.
    QSqlDatabase db = QSqlDatabase::contains(name) ? QSqlDatabase::database(name, false)
                                                   : QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), name);
    if (db.isOpen()) return db;
    db.setHostName(QStringLiteral("127.0.0.1"));
    db.setPort(port(n));
    db.setUserName(QStringLiteral("root"));
    db.setPassword(QStringLiteral("kavrin"));
    db.setDatabaseName(QStringLiteral("kavrin"));
    EXPECT_TRUE(db.open()) << db.lastError().text().toStdString();
    return db;
}

QSqlDatabase node(int n) {
    const QString name = QStringLiteral("node%1").arg(n);
    // This is decided before openNode runs, because afterwards the connection is always open.
    const bool fresh = !QSqlDatabase::contains(name) || !QSqlDatabase::database(name, false).isOpen();
    QSqlDatabase db = openNode(name, n);
    // The setting belongs to the session, so a reopened connection needs it again.
    if (fresh) exec(QStringLiteral("SET SESSION wsrep_sync_wait = 1"), db);
    return db;
}

void closeNodes() {
    for (int n = 1; n <= 3; ++n)
        if (QSqlDatabase::contains(QStringLiteral("node%1").arg(n))) QSqlDatabase::database(QStringLiteral("node%1").arg(n), false).close();
}

// Reuses or opens node n's connection.
int intOf(const QString& sql, int n) { return scalar(sql, node(n)).toInt(); }

}  // namespace kavrin::test
