#pragma once
// Test accounts of each role on the test server. Accounts are server-wide, so their names carry a prefix no
// real installation uses, and every test drops them when it ends.
#include "access/UserAccounts.h"
#include "support/TestDatabase.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QStringList>

namespace kavrin::test {

inline QString testAccount(const QString& role) { return QStringLiteral("kvtest24_") + role; }
inline const QString kTestAccountPassword = QStringLiteral("Pa$$ w0rd;x");
inline const QStringList kTestRoles = {QStringLiteral("cashier"), QStringLiteral("operator"), QStringLiteral("admin"),
                                       QStringLiteral("charge"), QStringLiteral("ostrel")};

// Makes one account per role through the client's own account code (as the superuser).
inline void addTestAccounts() {
    for (const QString& role : kTestRoles) {
        exec(QStringLiteral("DROP USER IF EXISTS '%1'@'%'").arg(testAccount(role)));
        access::addAccount(testAccount(role), role, kTestAccountPassword);
    }
}

inline void dropTestAccounts() {
    for (const QString& role : kTestRoles) {
        QSqlDatabase::removeDatabase(QStringLiteral("as_") + role);
        QSqlQuery(QSqlDatabase::database()).exec(QStringLiteral("DROP USER IF EXISTS '%1'@'%'").arg(testAccount(role)));
    }
}

// A bare connection of the role's account (as a console or another program would open it).
inline QSqlDatabase connectAs(const QString& role, const QString& name = {}) {
    const DbParams p = testDbParams();
    const QString connectionName = name.isEmpty() ? QStringLiteral("as_") + role : name;
    QSqlDatabase db = QSqlDatabase::contains(connectionName) ? QSqlDatabase::database(connectionName, false)
                                                             : QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), connectionName);
    db.close();
    db.setHostName(p.host);
    db.setPort(p.port);
    db.setUserName(testAccount(role));
    db.setPassword(kTestAccountPassword);
    db.setDatabaseName(QStringLiteral("kavrin"));
    db.setConnectOptions(QStringLiteral("MYSQL_OPT_RECONNECT=0"));
    if (!db.open()) ADD_FAILURE() << "cannot log in as " << role.toStdString() << ": " << db.lastError().text().toStdString();
    QSqlQuery(db).exec(QStringLiteral("SET NAMES utf8mb4"));  // as the client does
    return db;
}

}  // namespace kavrin::test
