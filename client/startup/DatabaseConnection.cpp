#include "startup/DatabaseConnection.h"

#include "data/Retry.h"
#include "data/Sql.h"
#include "startup/ServerList.h"

#include <QDebug>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace kavrin {

DatabaseConnection& DatabaseConnection::shared() {
    static DatabaseConnection instance;
    return instance;
}

void DatabaseConnection::setLogin(const QString& user, const QString& password) {
    user_ = user;
    password_ = password;
}

void DatabaseConnection::open() {
    const QList<ServerEndpoint> servers = parseServerList(host_, port_);
    QString reason;
    int code = 0;
    // After a loss the servers are tried from the one after the server used last, so that a stopped node
    // is not waited for first every time.
    for (qsizetype i = 0; i < servers.size(); ++i) {
        const qsizetype at = (next_ + i) % servers.size();
        const ServerEndpoint& server = servers[at];
        QString why;
        if (openOn(server, why, code)) {
            current_ = at;
            next_ = at;
            // A transaction refused for a lost connection starts again on the connection made here.
            if (this == &shared()) setReconnect([this] { reconnect(); });
            if (servers.size() > 1) qInfo().noquote() << QStringLiteral("Соединение с сервером %1:%2").arg(server.host).arg(server.port);
            return;
        }
        reason = why;
    }
    throw DatabaseError(reason, code);
}

bool DatabaseConnection::openOn(const ServerEndpoint& server, QString& reason, int& code) {
    const QString name = QLatin1String(QSqlDatabase::defaultConnection);
    QSqlDatabase db = QSqlDatabase::contains(name) ? QSqlDatabase::database(name, false)
                                                   : QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), name);
    if (db.isOpen()) db.close();
    db.setHostName(server.host);
    db.setPort(server.port);
    db.setDatabaseName(QStringLiteral("kavrin"));
    db.setUserName(user_);
    db.setPassword(password_);
    // A host that does not answer must end in the failure message, not in a window that hangs.
    db.setConnectOptions(QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=10"));
    if (!db.open()) {
        reason = db.lastError().text().trimmed();
        if (reason.isEmpty()) reason = QStringLiteral("QMYSQL: ") + server.host;
        code = db.lastError().nativeErrorCode().toInt();
        return false;
    }
    try {
        execSql(QStringLiteral("SET NAMES utf8mb4"));
        // A cluster node that is not synced (joining, or cut off from the others) refuses work or serves old
        // data; the next server is tried. Reads wait for the cluster's latest commits, so that what is
        // decided from them (a charge, a balance, a task) never rests on a change not yet applied here.
        QSqlQuery q(db);
        // A server without the cluster's variables is one server.
        if (q.exec(QStringLiteral("select @@wsrep_on, (select variable_value from information_schema.global_status "
                                  "where variable_name='wsrep_ready')")) &&
            q.next() && q.value(0).toInt() == 1) {
            if (q.value(1).toString().compare(QLatin1String("ON"), Qt::CaseInsensitive) != 0) {
                reason = QStringLiteral("Сервер %1:%2 не готов к работе (узел кластера не синхронизирован)")
                             .arg(server.host).arg(server.port);
                code = 1047;
                db.close();
                return false;
            }
            execSql(QStringLiteral("SET SESSION wsrep_sync_wait = 1"));
        }
    } catch (const DatabaseError& e) {
        reason = e.text();
        code = e.code();
        db.close();
        return false;
    }
    return true;
}

void DatabaseConnection::reconnect() {
    const QList<ServerEndpoint> servers = parseServerList(host_, port_);
    if (servers.size() > 1) next_ = (current_ + 1) % servers.size();
    open();
}

void DatabaseConnection::close() {
    QSqlDatabase db = connection();
    if (db.isValid()) db.close();
}

bool DatabaseConnection::isOpen() const { return connection().isOpen(); }

}  // namespace kavrin
