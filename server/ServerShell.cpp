/*
 * Drives the dialog-mode server. Start reads ostrel.conf from the folder, applies its timeout and
 * log settings, connects with the dialog's login, shows the tray icon and starts the worker. The
 * worker calls back through the WorkerHost methods on its own thread, and each of them that
 * touches the GUI moves to this object's thread by a queued or blocking invocation. Tray EXIT, the
 * dialog's Exit, failed starts and worker requests all end in Shutdown. Shutdown closes pending
 * modal boxes and hands finishShutdown to the worker's stop, which removes the tray, disconnects
 * and ends the process with status 0.
 */
#include "ServerShell.h"

#include <QApplication>
#include <QDialog>

#include "CServerDlg.h"
#include "Icons.h"
#include "TaskWorker.h"
#include "common/Dialogs.h"

#include <QMenu>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QThread>
#include <cstdio>

namespace ostrel {

namespace messages {
// The reason is decoded as local 8-bit text, while the other error texts in Start are read as
// UTF-8 by fromStdString.
QString configOpenError(const QString& path, const std::string& reason) {
    return QStringLiteral("Не удаётся открыть файл %1: %2").arg(path, QString::fromLocal8Bit(reason.c_str()));
}
}  // namespace messages

ServerShell::ServerShell(CServerDlg& dialog, std::filesystem::path folder, TaskLinkFactory links,
                         std::function<void(int)> endProcess)
    : m_Dialog(dialog), m_Folder(std::move(folder)), m_Links(std::move(links)), m_EndProcess(std::move(endProcess)),
      m_Log(m_Folder / kLogFileName), m_TrayAvailable(QSystemTrayIcon::isSystemTrayAvailable()) {
    // The menu is owned here, not by the icon, so it outlives m_Tray.reset() in finishShutdown and
    // exists even when no tray is available.
    m_TrayMenu = std::make_unique<QMenu>();
    m_TrayMenu->addAction(QStringLiteral("EXIT"), this, &ServerShell::Shutdown);
    connect(&m_Dialog, &CServerDlg::startRequested, this, &ServerShell::Start);
    connect(&m_Dialog, &CServerDlg::exitRequested, this, &ServerShell::Shutdown);
}

ServerShell::~ServerShell() {
    // Normally the shutdown sequence has stopped the worker already; it must never outlive this host.
    m_Worker.stopAndJoin();
}

void ServerShell::Start() {
    // A second press while the worker runs, or once stopping has begun, does nothing, so no second
    // connection or worker can start.
    if (m_ShuttingDown || m_Worker.started()) return;
    const std::filesystem::path confPath = m_Folder / kConfigFileName;
    ConfigResult conf = readServerConfig(confPath);
    // CannotOpen is the only configuration failure that leaves the program running.
    if (conf.status == ConfigStatus::CannotOpen) {
        kavrin::showMessage(messages::configOpenError(QString::fromStdString(confPath.string()), conf.error));
        return;  // the dialog stays; Start may be pressed again
    }
    // The log gets the faulty line, while the operator sees only the generic message. Unlike
    // CannotOpen, this ends the program.
    if (conf.status == ConfigStatus::TooShort || conf.status == ConfigStatus::BadSetting) {
        if (!conf.error.empty()) log(messages::kConfigReadError + QStringLiteral(" ") + QString::fromStdString(conf.error));
        kavrin::showMessage(messages::kConfigReadError);
        Shutdown();
        return;
    }
    // The settings are applied before connect, so db_timeout_s already bounds the first connection
    // attempt.
    m_Config = conf.config;
    m_Connection.setTimeoutSeconds(m_Config.DbTimeoutS);
    m_Log.setOldLogs(m_Config.OldLogs);

    std::string error;
    if (!m_Connection.connect(kDataSourceName, m_Dialog.login().toStdString(), m_Dialog.password().toStdString(),
                              &error)) {
        std::fprintf(stderr, "Ostrel: %s\n", error.c_str());
        log(messages::kConnectError + QStringLiteral(": ") + QString::fromStdString(error));
        kavrin::showMessage(messages::kConnectError);
        Shutdown();
        return;
    }

    log(QStringLiteral("Ostrel запущен из окна, пользователь базы данных %1").arg(m_Dialog.login()));
    showTrayIcon();
    m_Dialog.setRunning(true);
    m_Dialog.showMinimized();
    // The window is hidden only when the icon really appeared, so without a tray it stays
    // reachable from the task bar.
    if (m_TrayShown) m_Dialog.hide();

    // The worker is handed m_Config, the connection and this host; the destructor's stopAndJoin
    // keeps it from outliving them.
    m_Worker.start(m_Config, m_Connection, *this, m_Links, m_Folder);
}

void ServerShell::showTrayIcon() {
    if (!m_TrayAvailable) return;  // no tray: the dialog stays minimised in the task bar
    m_Tray = std::make_unique<QSystemTrayIcon>();
    m_Tray->setIcon(loadIcon(kTrayIconB));
    m_Tray->setToolTip(QStringLiteral("Ostrel"));
    m_Tray->setContextMenu(m_TrayMenu.get());
    m_Tray->show();
    m_TrayIconId = kTrayIconB;
    m_IconPhase = 1;
    m_TrayShown = true;
}

// Phase 1 gives icon C, 2 gives A, 3 gives D and 4 gives B, and then the phase wraps back to 1.
// Phase 0 means the tray was never shown, so the id stays unchanged. While the fault icon is up,
// only the id advances, so the animation resumes where it stands once the database returns.
void ServerShell::AnimateTray() {
    static constexpr int kNext[] = {0, kTrayIconC, kTrayIconA, kTrayIconD, kTrayIconB};
    if (m_IconPhase >= 1 && m_IconPhase <= 4) {
        m_TrayIconId = kNext[m_IconPhase];
        m_IconPhase = m_IconPhase == 4 ? 1 : m_IconPhase + 1;
    }
    if (m_TrayShown && m_Tray && !m_TrayFault) m_Tray->setIcon(loadIcon(m_TrayIconId));
}

void ServerShell::Shutdown() {
    if (m_ShuttingDown) return;
    m_ShuttingDown = true;
    // A message the worker is waiting on would hold the stop until someone pressed OK: a stop (SIGTERM, the
    // session ending) closes it. The worker then leaves its loop with its task still queued.
    for (int guard = 0; guard < 8; ++guard) {
        // Each pass closes the topmost modal box: reject for a dialog, so its exec returns, and
        // close otherwise. The loop stops at the main dialog, when no modal box is left, or after
        // 8 boxes.
        QWidget* box = QApplication::activeModalWidget();
        if (!box || box == &m_Dialog) break;
        if (auto* dialog = qobject_cast<QDialog*>(box)) dialog->reject();
        else box->close();
    }
    m_Worker.stop([this] { finishShutdown(); });
}

void ServerShell::finishShutdown() {
    // The stop is logged only if a connection was made, so a failed Start leaves no stop line.
    if (m_Connection.connected()) log(QStringLiteral("Ostrel остановлен"));
    if (m_TrayShown && m_Tray) m_Tray->hide();
    m_Tray.reset();
    m_TrayShown = false;
    m_Connection.disconnect();
    m_EndProcess(0);
}

void ServerShell::showMessage(const QString& text) {
    // From the worker, the blocking invocation holds the worker until the box is closed. Once
    // shutdown has begun, the box is skipped and the worker returns at once.
    if (QThread::currentThread() == thread()) {
        if (!m_ShuttingDown) kavrin::showMessage(text);
    } else {
        // Once the program is stopping, nobody is asked any more: the worker must not wait on a box.
        QMetaObject::invokeMethod(this, [this, text] { if (!m_ShuttingDown) kavrin::showMessage(text); },
                                  Qt::BlockingQueuedConnection);
    }
}

void ServerShell::statusChanged(const WorkerStatus& status) {
    // The status is copied into the lambda, so the worker may change its own copy right after the
    // call.
    QMetaObject::invokeMethod(this, [this, status] { showStatus(status); }, Qt::QueuedConnection);
}

QString ServerShell::trayToolTip() const { return m_Tray ? m_Tray->toolTip() : QString(); }

void ServerShell::showStatus(const WorkerStatus& status) {
    m_Dialog.showStatus(status.describe());
    if (!m_Tray) return;
    m_Tray->setToolTip(status.oneLine());
    // Red while the database is lost; the animation's icon again once it is back.
    m_TrayFault = !status.databaseUp;
    m_Tray->setIcon(loadIcon(m_TrayFault ? kTrayIconFault : m_TrayIconId));
}

// Both run on the GUI thread later; the worker does not wait for them.
void ServerShell::animateTray() { QMetaObject::invokeMethod(this, &ServerShell::AnimateTray, Qt::QueuedConnection); }

void ServerShell::requestShutdown() { QMetaObject::invokeMethod(this, &ServerShell::Shutdown, Qt::QueuedConnection); }

}  // namespace ostrel
