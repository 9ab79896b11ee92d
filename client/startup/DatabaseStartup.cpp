/*
 * Connects to the server named in kavrin.conf, then brings the schema up to date, reads the
 * session's rights and opens the shared datasets inside one retried step. openDatabase catches
 * every failure, shows a message and returns an outcome that closes the main window.
 */
#include "startup/DatabaseStartup.h"

#include "access/SessionRights.h"
#include "common/Dialogs.h"
#include "data/Datasets.h"
#include "data/Retry.h"
#include "data/Sql.h"
#include "schema/SchemaVersion.h"
#include "startup/DatabaseConnection.h"
#include "startup/SchemaUpgrade.h"
#include "startup/ServerAddressFile.h"

#include <QDebug>

namespace kavrin {

void connectAndOpenDatasets(DatabaseConnection& connection) {
    connection.open();
    // A server lost (or a cluster node refusing) while the schema is checked and the data read: the next one.
    retryTransaction(QStringLiteral("Подключение к базе данных"), [] {
        // The rights are read after the upgrade, which may install the roles' grants, so the
        // session sees them as they now are.
        const SchemaUpgradeResult upgrade = upgradeSchema();
        access::setCurrentRights(access::SessionRights::read());
        Datasets& data = Datasets::shared();
        // The scratch dataset gets the upgrade's statement before openAll opens it with the
        // others.
        data.scratch.setCommandText(upgrade.scratchText);
        data.openAll();
    });
}

StartupOutcome openDatabase(DatabaseConnection& connection, const QString& folder) {
    const ServerAddress address = readServerAddress(folder, connection.hostName());
    connection.setHostName(address.host);
    try {
        connectAndOpenDatasets(connection);
    } catch (const schema::SchemaMismatch& e) {
        // A schema mismatch shows its own text; any other exception shows only the general
        // connection failure message.
        qWarning().noquote() << "start-up refused:" << e.text();
        showMessage(e.text());
        return {false, true};
    } catch (const std::exception& e) {
        qWarning().noquote() << "start-up failed:" << QString::fromStdString(e.what());
        showMessage(kConnectionFailedMessage);
        return {false, true};
    }
    // On success the window may still close: a wrong address in kavrin.conf is tried first and
    // then closes it.
    return {true, address.closeWindow};
}

}  // namespace kavrin
