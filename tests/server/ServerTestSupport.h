#pragma once
// What the server's database tests share: the ODBC data source for the test MariaDB, a host that records
// what the worker asks of the program, task rows inserted as the client writes them, and small file helpers.
#include "Odbc.h"
#include "ServerConfig.h"
#include "ServerState.h"
#include "TaskLink.h"
#include "TaskWorker.h"
#include "WorkerHost.h"
#include "support/TestDatabase.h"

#include <QStringList>
#include <QTemporaryDir>
#include <array>
#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace ostrel::test {

// A data source of odbc.ini: its name and the server it leads to.
struct DataSource {
    std::string name;
    QString host;
    int port = 0;
};
// Defines the data sources in the private folder `folder` and points unixODBC at it.
void useDataSources(const QString& folder, const std::vector<DataSource>& sources);
// Defines "Kavrin_MySQL" for the test MariaDB in a private folder and points unixODBC at it.
void useTestDataSource();
// An ODBC connection to the test database as the server makes it.
void connectTestOdbc(OdbcConnection& connection);
// An ODBC connection through `dataSource` (and its numbered followers) as the server makes it.
void connectOdbc(OdbcConnection& connection, const std::string& dataSource, const QString& user,
                 const QString& password);
// Links for file mode, which opens them all the same: no port behind any of them.
TaskLinkFactory noPorts();
// Device mode on `port` (a zero-based index) at `address`, no second link, no pause when the queue is empty.
ServerConfig deviceModeConfig(int port, std::uint8_t address);

class RecordingHost : public WorkerHost {
public:
    void showMessage(const QString& text) override;
    void animateTray() override { ++traySteps; }
    void requestShutdown() override { ++shutdowns; }
    void log(const QString& line) override;
    bool unattended() const override { return unattended_; }

    QStringList messages() const;
    QStringList logLines() const;
    // As the service: faults that may pass are waited out.
    bool unattended_ = false;
    std::atomic<int> traySteps{0};
    std::atomic<int> shutdowns{0};

private:
    mutable std::mutex mutex_;
    QStringList messages_;
    QStringList log_;
};

// A task row with the columns the client fills; words not given are 0.
struct QueuedTask {
    int id = 0;  // 0: let the database choose
    unsigned nMesta = 0;
    unsigned nRec = 0;
    unsigned type = 1;
    unsigned countMest = 0;
    std::map<int, unsigned> words{};  // word number 1..64 -> value
    int balans = 0;
};
void queueTask(const QueuedTask& task);
int queuedTaskCount();
// One row of each kind no device or file can take (ids 10..18), then one good task (id 20, slot 2 of 2,
// n_Rec 9). Returns, for each impossible row, a column value the rejected-tasks log must show.
std::vector<QString> queueImpossibleTasksAndOneGood();
std::vector<int> queuedTaskIds();

std::vector<std::uint8_t> readFile(const std::filesystem::path& path);

// Runs the event loop until `done` says yes or the time is up; false at the time-out.
bool waitFor(const std::function<bool()>& done, int timeoutMs = 60000);
std::uint32_t u32At(const std::vector<std::uint8_t>& bytes, std::size_t offset);

// An Ostrel in file mode working on a thread of its own, unattended as the service is, in a folder of its own:
// for several servers on one queue.
class WorkerOnThread {
public:
    // Connected as connectOdbc() does; the worker has begun (its claim on the queue made).
    WorkerOnThread(const std::string& dataSource, const QString& user, const QString& password,
                   ServerConfig config = {}, TaskLinkFactory links = noPorts());
    ~WorkerOnThread() { stop(); }
    // Passes until stop().
    void start();
    void stop();
    // The tasks it logged as carried out, in order: id and slot.
    std::vector<std::pair<int, int>> done() const;
    RecordingHost host;

private:
    QTemporaryDir dir_;
    OdbcConnection odbc_;
    ServerState state_;
    std::unique_ptr<TaskWorker> worker_;
    std::thread thread_;
};

// A fresh database, an ODBC connection, a temporary working folder and a recording host.
class ServerDatabaseTest : public kavrin::test::DatabaseTest {
protected:
    void SetUp() override;
    std::filesystem::path folder() const { return dir_.path().toStdString(); }

    ServerConfig fileModeConfig() const;
    // A worker in the test's folder with no serial ports, begun (its start checked).
    std::unique_ptr<TaskWorker> startWorker(const ServerConfig& config);
    std::unique_ptr<TaskWorker> startWorker() { return startWorker(fileModeConfig()); }
    // Runs passes until the queue is empty (an idle pass), at most `limit` passes.
    static int drain(TaskWorker& worker, int limit = 1000);

    QTemporaryDir dir_;
    OdbcConnection odbc_;
    ServerState state_;
    RecordingHost host_;
};

}  // namespace ostrel::test
