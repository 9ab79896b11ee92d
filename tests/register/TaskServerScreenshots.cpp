// Pictures of the main window's status bar against a running and then a stopped task server (the worker
// of Ostrel in file mode, on a thread, against the same database). Not a test; run by hand on a display:
//   xvfb-run -a -s "-screen 0 1280x1024x24" tests/register/task_server_screenshots --port <port> --out /tmp
// Rebuilds the database `kavrin` of that server.
#include "server/ServerTestSupport.h"
#include "data/Datasets.h"
#include "data/Sql.h"
#include "ClientWorkFolder.h"
#include "support/ScreenshotTool.h"
#include "support/ScriptedDialogs.h"
#include "support/TestDatabase.h"
#include "ui/TForm1.h"
#include "ui/TaskServerBar.h"

#include <QApplication>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <thread>

using namespace kavrin;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    test::ScriptedDialogs dialogs;
    const auto [port, out] = test::startScreenshotTool(app, QStringLiteral("screenshots_seed"));
    test::recreateDatabase();

    QTemporaryDir work;
    test::startClientIn(work, port);

    // The server: the worker as Ostrel runs it, in file mode in a folder of its own.
    ostrel::test::useTestDataSource();
    ostrel::OdbcConnection odbc;
    std::string error;
    if (!odbc.connect(ostrel::kDataSourceName, "root", "kavrin", &error)) {
        std::fprintf(stderr, "ODBC: %s\n", error.c_str());
        return 1;
    }
    QTemporaryDir serverDir;
    ostrel::ServerConfig config;
    config.PollMs = 200;
    ostrel::ServerState state;
    ostrel::test::RecordingHost host;
    ostrel::TaskWorker worker(config, state, odbc, host, ostrel::test::noPorts(), serverDir.path().toStdString());
    if (!worker.begin()) return 1;
    std::thread thread([&] {
        while (!state.StopRequested.load()) worker.pass();
        worker.end();
    });

    auto* form1 = new TForm1;
    Screens::shared().Form1 = form1;
    form1->show();
    // A save of this Kavrin that queues one task, as the register's do.
    const auto save = [](int slot) {
        Transaction t;
        execSql(QStringLiteral("insert into zadaniya (n_mesta, n_Rec, n_zadaniya, count_mest) values (?, ?, 1, 2)"),
                {slot, slot});
        t.commit();
    };
    const auto shoot = [&](const QString& name) {
        form1->taskServerBar()->refresh();
        form1->taskServerBar()->checkQueued();
        QTimer::singleShot(300, [=] {
            test::saveScreenshot(form1, out + QStringLiteral("/%1-window.png").arg(name));
            test::saveScreenshot(form1->statusBar(), out + QStringLiteral("/%1-statusbar.png").arg(name));
            std::printf("%s: %s | %s\n", qPrintable(name), qPrintable(form1->taskServerBar()->stateText()),
                        qPrintable(form1->taskServerBar()->taskText()));
        });
    };
    QTimer::singleShot(2000, [&] { save(1); });
    QTimer::singleShot(4500, [&] {
        shoot(QStringLiteral("task-server-running"));
        QTimer::singleShot(1000, [&] {
            state.StopRequested = 1;
            thread.join();
            save(2);
            shoot(QStringLiteral("task-server-stopped"));
            QTimer::singleShot(1000, [&] {
                for (const QString& m : dialogs.messages()) std::printf("message: %s\n", qPrintable(m));
                app.quit();
            });
        });
    });
    const int status = app.exec();
    if (thread.joinable()) {
        state.StopRequested = 1;
        thread.join();
    }
    delete form1;
    return status;
}
