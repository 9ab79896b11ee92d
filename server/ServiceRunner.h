#pragma once
// Ostrel as a service (Ostrel --service): no dialog, no tray, no display. It reads ostrel.conf, runs the
// worker, waits out every fault that may pass (the database, the device, a full disk) and logs to standard
// error as well as to ostrel.log. SIGTERM or SIGINT ends it through the same stop as the dialog's Exit:
// the current task is finished, the links closed, the database disconnected, status 0.
#include "Odbc.h"
#include "ProgramLog.h"
#include "ServerConfig.h"
#include "ServiceOptions.h"
#include "TaskLink.h"
#include "WorkerHost.h"
#include "WorkerThread.h"

#include <QObject>
#include <filesystem>
#include <functional>

namespace ostrel {

class ServiceRunner : public QObject, public WorkerHost {
    Q_OBJECT
public:
    ServiceRunner(std::filesystem::path folder, TaskLinkFactory links, ServiceLogin login,
                  std::function<void(int)> endProcess);
    ~ServiceRunner() override;

    // Reads the configuration and starts the worker, which connects to the database itself. False (logged)
    // when ostrel.conf cannot be read: nothing to wait for there.
    bool start();

    void showMessage(const QString& text) override;
    void animateTray() override {}
    void requestShutdown() override;
    void log(const QString& line) override { m_Log.write(line); }
    bool unattended() const override { return true; }
    void alive() override;

public slots:
    void stop();

private:
    const std::filesystem::path m_Folder;
    TaskLinkFactory m_Links;
    ServiceLogin m_Login;
    std::function<void(int)> m_EndProcess;
    ProgramLog m_Log;
    OdbcConnection m_Connection;
    WorkerThread m_Worker;
    bool m_Stopping = false;
    int m_ExitStatus = 0;
};

}  // namespace ostrel
