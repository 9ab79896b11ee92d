/*
 * Test helpers for the server's database tests. useTestDataSource writes private ODBC ini files
 * and points unixODBC at them, and connectTestOdbc connects through them. Tasks go straight into
 * zadaniya, and RecordingHost collects what a TaskWorker logs and shows. WorkerOnThread runs a
 * worker on its own thread until stop(). ServerDatabaseTest gives each test a database, a
 * connection, a folder, and workers started and drained against them.
 */
#include "ServerTestSupport.h"

#include <cstdio>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QThread>
#include <cstdlib>
#include <fstream>

namespace ostrel::test {

// Each call truncates both files, so only the sources of the latest call are defined. The
// environment variables must be set before a connection is made for unixODBC to read these files.
void useDataSources(const QString& folder, const std::vector<DataSource>& sources) {
    QDir().mkpath(folder);
    QFile inst(folder + QStringLiteral("/odbcinst.ini"));
    inst.open(QIODevice::WriteOnly | QIODevice::Truncate);
    inst.write("[MariaDB]\nDriver=/usr/lib/x86_64-linux-gnu/odbc/libmaodbc.so\n");
    inst.close();
    QFile ini(folder + QStringLiteral("/odbc.ini"));
    ini.open(QIODevice::WriteOnly | QIODevice::Truncate);
    for (const DataSource& s : sources)
        ini.write(QStringLiteral("[%1]\nDriver=MariaDB\nSERVER=%2\nPORT=%3\nDATABASE=kavrin\nCHARSET=utf8mb4\n")
                      .arg(QString::fromStdString(s.name), s.host)
                      .arg(s.port)
                      .toUtf8());
    ini.close();
    qputenv("ODBCSYSINI", folder.toLocal8Bit());
    qputenv("ODBCINI", (folder + QStringLiteral("/odbc.ini")).toLocal8Bit());
}

void useTestDataSource() {
    const kavrin::test::DbParams p = kavrin::test::testDbParams();
    // The folder name carries the port, so runs against different test servers do not share ini
    // files.
    useDataSources(QDir::tempPath() + QStringLiteral("/ostrel-test-odbc-%1").arg(p.port),
                   {{kDataSourceName, p.host, p.port}});
}

ServerConfig deviceModeConfig(int port, std::uint8_t address) {
    ServerConfig c;
    c.Mode = 1;
    c.Port1 = port;
    c.Address1 = address;
    // Port2 of -1 means there is no second link. PollMs 0 means no pause when the queue is empty.
    c.Port2 = -1;
    c.PollMs = 0;
    return c;
}

// Every link reports itself closed and answers every send and wait with NotSent. The factory
// ignores the port and address it is given.
TaskLinkFactory noPorts() {
    struct NoPort : TaskLink {
        bool isOpen() const override { return false; }
        std::optional<Delivery> send(const std::uint8_t*, std::size_t) override { return Delivery::NotSent; }
        Delivery awaitAnswer() override { return Delivery::NotSent; }
    };
    return [](int, std::uint8_t) -> std::unique_ptr<TaskLink> { return std::make_unique<NoPort>(); };
}

void connectTestOdbc(OdbcConnection& connection) {
    useTestDataSource();
    const kavrin::test::DbParams p = kavrin::test::testDbParams();
    connectOdbc(connection, kDataSourceName, p.user, p.password);
}

void connectOdbc(OdbcConnection& connection, const std::string& dataSource, const QString& user,
                 const QString& password) {
    std::string error;
    ASSERT_TRUE(connection.connect(dataSource, user.toStdString(), password.toStdString(), &error)) << error;
}

void RecordingHost::showMessage(const QString& text) {
    // The lock is needed because a WorkerOnThread logs from its own thread while the test reads
    // the lines.
    std::lock_guard lock(mutex_);
    messages_ << text;
}

void RecordingHost::log(const QString& line) {
    // Printing happens before the lock is taken, only when OSTREL_TEST_LOG is set.
    if (qEnvironmentVariableIsSet("OSTREL_TEST_LOG")) std::fprintf(stderr, "log: %s\n", line.toUtf8().constData());
    std::lock_guard lock(mutex_);
    log_ << line;
}

QStringList RecordingHost::logLines() const {
    std::lock_guard lock(mutex_);
    return log_;
}

QStringList RecordingHost::messages() const {
    std::lock_guard lock(mutex_);
    return messages_;
}

void queueTask(const QueuedTask& t) {
    QString columns = QStringLiteral("n_mesta,n_Rec,n_zadaniya,count_mest,balans");
    QString values = QStringLiteral("%1,%2,%3,%4,%5").arg(t.nMesta).arg(t.nRec).arg(t.type).arg(t.countMest).arg(t.balans);
    // An id of 0 leaves the column out, so the database assigns one.
    if (t.id) {
        columns += QStringLiteral(",id");
        values += QStringLiteral(",%1").arg(t.id);
    }
    for (const auto& [n, v] : t.words) {
        columns += QStringLiteral(",64_%1").arg(n);
        values += QStringLiteral(",%1").arg(v);
    }
    kavrin::test::exec(QStringLiteral("insert into zadaniya (%1) values (%2)").arg(columns, values));
}

std::vector<QString> queueImpossibleTasksAndOneGood() {
    // Widening `64_7` to INT lets row 12 store 70000. Making balans and `64_1` nullable lets row
    // 16 hold NULLs.
    kavrin::test::exec(QStringLiteral("alter table zadaniya modify `64_7` INT NOT NULL DEFAULT 0, "
                                      "modify balans INT NULL, modify `64_1` SMALLINT UNSIGNED NULL"));
    queueTask({.id = 10, .nMesta = 0, .nRec = 1, .type = 2, .countMest = 1});                    // slot 0
    queueTask({.id = 11, .nMesta = 2, .nRec = 5, .type = 1, .countMest = 4294967295u});          // count -1
    queueTask({.id = 12, .nMesta = 1, .nRec = 3, .type = 1, .countMest = 2, .words = {{7, 70000}}});  // no 16 bits
    queueTask({.id = 13, .nMesta = 3, .nRec = 3, .type = 1, .countMest = 2});                    // slot above count
    queueTask({.id = 14, .nMesta = 1, .nRec = 3, .type = 2, .countMest = 2147483647u});          // absurd count
    queueTask({.id = 15, .nMesta = 1, .nRec = 3, .type = 4, .countMest = 2});                    // unknown type
    // This row is written directly because queueTask cannot write NULL.
    kavrin::test::exec(QStringLiteral("insert into zadaniya (id,n_mesta,n_Rec,n_zadaniya,count_mest,`64_1`,balans) "
                                      "values (16,1,3,1,2,NULL,NULL)"));                          // channels unknown
    queueTask({.id = 17, .nMesta = 1, .nRec = 0, .type = 1, .countMest = 2, .words = {{1, 0}}});            // no subscriber 0
    queueTask({.id = 18, .nMesta = 1, .nRec = 4294967295u, .type = 1, .countMest = 2, .words = {{1, 0}}});  // record wraps
    queueTask({.id = 20, .nMesta = 2, .nRec = 9, .type = 1, .countMest = 2, .words = {{1, 0x1234}}, .balans = -5});
    // There is one entry for each impossible row, in id order 10 to 18. The good row 20 has none.
    return {QStringLiteral("n_mesta=0"),    QStringLiteral("count_mest=4294967295"), QStringLiteral("64_7=70000"),
            QStringLiteral("n_mesta=3"),    QStringLiteral("count_mest=2147483647"), QStringLiteral("n_zadaniya=4"),
            QStringLiteral("balans=NULL"),  QStringLiteral("n_Rec=0"),               QStringLiteral("n_Rec=4294967295")};
}

int queuedTaskCount() { return kavrin::test::scalar(QStringLiteral("select count(*) from zadaniya")).toInt(); }

std::vector<int> queuedTaskIds() {
    std::vector<int> ids;
    QSqlQuery q = kavrin::test::exec(QStringLiteral("select id from zadaniya order by id"));
    while (q.next()) ids.push_back(q.value(0).toInt());
    return ids;
}

bool waitFor(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    // done is tried first, so a condition that already holds returns true at once. The time-out is
    // checked only after a failed try, so it is noticed up to about 30 ms late.
    while (!done()) {
        if (t.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    return true;
}

std::vector<std::uint8_t> readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty vector.
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::uint32_t u32At(const std::vector<std::uint8_t>& b, std::size_t o) {
    // An offset too near the end records a test failure and returns 0 instead of reading past the
    // vector.
    if (o + 4 > b.size()) {
        ADD_FAILURE() << "offset " << o << " beyond " << b.size() << " bytes";
        return 0;
    }
    // The value is read little-endian: bytes 01 02 00 00 give 0x0201, which is 513. The top byte
    // is widened to uint32 first, so a byte of 0x80 or above is not shifted into an int's sign
    // bit.
    return b[o] | b[o + 1] << 8 | b[o + 2] << 16 | std::uint32_t(b[o + 3]) << 24;
}

WorkerOnThread::WorkerOnThread(const std::string& dataSource, const QString& user, const QString& password,
                               ServerConfig config, TaskLinkFactory links) {
    connectOdbc(odbc_, dataSource, user, password);
    // This is set before the worker is made, so it is unattended from begin() on.
    host.unattended_ = true;
    worker_ = std::make_unique<TaskWorker>(config, state_, odbc_, host, std::move(links), dir_.path().toStdString());
    EXPECT_TRUE(worker_->begin());
}

void WorkerOnThread::start() {
    thread_ = std::thread([this] {
        while (!state_.StopRequested.load()) worker_->pass();
    });
}

void WorkerOnThread::stop() {
    // Because worker_ is reset, a second call, such as the destructor's after an explicit stop(),
    // does nothing.
    if (!worker_) return;
    state_.StopRequested = 1;
    if (thread_.joinable()) thread_.join();
    // end() comes after the join, so it never runs while a pass runs on the thread.
    worker_->end();
    worker_.reset();
}

std::vector<std::pair<int, int>> WorkerOnThread::done() const {
    // Only lines for carried-out tasks match. Capture 1 is the task id and capture 2 is the slot.
    static const QRegularExpression line(QStringLiteral("^Задание №(\\d+) \\(тип \\d+, место (\\d+), .* выполнено$"));
    std::vector<std::pair<int, int>> tasks;
    for (const QString& l : host.logLines())
        if (const QRegularExpressionMatch m = line.match(l); m.hasMatch())
            tasks.emplace_back(m.captured(1).toInt(), m.captured(2).toInt());
    return tasks;
}

void ServerDatabaseTest::SetUp() {
    kavrin::test::DatabaseTest::SetUp();
    ASSERT_TRUE(dir_.isValid());
    connectTestOdbc(odbc_);
}

ServerConfig ServerDatabaseTest::fileModeConfig() const {
    ServerConfig c;
    c.Mode = 0;
    // Mode 0 is file mode, and PollMs 0 means no pause when the queue is empty.
    c.PollMs = 0;
    return c;
}

std::unique_ptr<TaskWorker> ServerDatabaseTest::startWorker(const ServerConfig& config) {
    auto w = std::make_unique<TaskWorker>(config, state_, odbc_, host_, noPorts(), folder());
    EXPECT_TRUE(w->begin());
    return w;
}

int ServerDatabaseTest::drain(TaskWorker& worker, int limit) {
    int tasks = 0;
    for (int i = 0; i < limit; ++i) {
        const TaskWorker::Pass p = worker.pass();
        // Failed passes neither stop the loop nor count, so a queue that keeps failing runs until
        // `limit`. For example, Task, Failed, Task, Idle returns 2.
        if (p == TaskWorker::Pass::Idle || p == TaskWorker::Pass::Fatal) break;
        if (p == TaskWorker::Pass::Task) ++tasks;
    }
    return tasks;
}

}  // namespace ostrel::test
