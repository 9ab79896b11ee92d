/*
 * Runs the worker without a GUI and reports to systemd through sd_notify. start reads ostrel.conf,
 * applies the log and timeout settings, stores the login on the connection without connecting,
 * starts the worker and signals READY. The worker calls alive for the watchdog, showMessage, which
 * is only logged, and requestShutdown. stop runs once: it signals STOPPING, and its callback to
 * the worker's stop disconnects and ends the process with m_ExitStatus.
 */
#include "ServiceRunner.h"

#include <chrono>
#include <systemd/sd-daemon.h>

namespace ostrel {

ServiceRunner::ServiceRunner(std::filesystem::path folder, TaskLinkFactory links, ServiceLogin login,
                             std::function<void(int)> endProcess)
    : m_Folder(std::move(folder)), m_Links(std::move(links)), m_Login(std::move(login)),
      m_EndProcess(std::move(endProcess)), m_Log(m_Folder / kLogFileName, ProgramLog::kDefaultCap, true) {}

// The worker must never outlive the host it calls.
ServiceRunner::~ServiceRunner() { m_Worker.stopAndJoin(); }

bool ServiceRunner::start() {
    const std::filesystem::path confPath = m_Folder / kConfigFileName;
    const ConfigResult conf = readServerConfig(confPath);
    if (conf.status != ConfigStatus::Ok) {
        log(conf.status == ConfigStatus::CannotOpen
                ? QStringLiteral("Не удаётся открыть файл %1: %2")
                      .arg(QString::fromStdString(confPath.string()), QString::fromStdString(conf.error))
                : QStringLiteral("Ошибка чтения конфигурационного файла! (%1) %2")
                      .arg(QString::fromStdString(confPath.string()), QString::fromStdString(conf.error)));
        return false;
    }
    m_Log.setOldLogs(conf.config.OldLogs);
    m_Connection.setTimeoutSeconds(conf.config.DbTimeoutS);
    // Only the login is stored here; connecting is left to the worker.
    m_Connection.setLogin(kDataSourceName, m_Login.login, m_Login.password);
    log(QStringLiteral("Ostrel запущен как служба в %1, пользователь базы данных %2")
            .arg(QString::fromStdString(m_Folder.string()), QString::fromStdString(m_Login.login)));
    m_Worker.start(conf.config, m_Connection, *this, m_Links, m_Folder);
    sd_notify(0, "READY=1");
    return true;
}

void ServiceRunner::alive() {
    // Only the worker thread calls this; systemd needs a sign of life well within WatchdogSec.
    using namespace std::chrono;
    // The time is kept per thread, and calls within 5 s of the last notification return without
    // notifying.
    static thread_local steady_clock::time_point last{};
    const auto now = steady_clock::now();
    if (now - last < seconds(5)) return;
    last = now;
    sd_notify(0, "WATCHDOG=1");
}

void ServiceRunner::showMessage(const QString& text) { log(QStringLiteral("Ошибка: ") + text); }

void ServiceRunner::requestShutdown() {
    QMetaObject::invokeMethod(
        this,
        [this] {
            // A stop that the worker asks for ends with status 1, while a stop from a signal keeps
            // 0.
            m_ExitStatus = 1;
            stop();
        },
        Qt::QueuedConnection);
}

void ServiceRunner::stop() {
    // A second stop is ignored, so STOPPING and the worker's stop are issued only once.
    if (m_Stopping) return;
    m_Stopping = true;
    sd_notify(0, "STOPPING=1");
    log(QStringLiteral("Остановка: задание, которое выполняется, будет завершено"));
    m_Worker.stop([this] {
        m_Connection.disconnect();
        log(QStringLiteral("Ostrel остановлен"));
        m_EndProcess(m_ExitStatus);
    });
}

}  // namespace ostrel
