// Ostrel --service as a process, without a display: it drains the queue, rides out a restart of the
// database server (every task reaches the head-end once and in order) and ends with status 0 on SIGTERM.
#include "HeadendSimulator.h"
#include "ServerTestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>

using namespace ostrel;
using namespace ostrel::test;

namespace {

class OstrelService : public ServerDatabaseTest {
protected:
    void startService(const std::string& config) {
        std::ofstream(folder() / "ostrel.conf") << config;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(QString::fromLatin1(name));
        process_.setProcessEnvironment(env);
        process_.setProgram(QStringLiteral(OSTREL_PROGRAM));
        process_.setArguments({QStringLiteral("--service"), QStringLiteral("--login"), kavrin::test::testDbParams().user});
        process_.setWorkingDirectory(dir_.path());
        process_.setProcessChannelMode(QProcess::ForwardedChannels);
        process_.start();
        ASSERT_TRUE(process_.waitForStarted());
        process_.write((kavrin::test::testDbParams().password + QLatin1Char('\n')).toUtf8());
        process_.waitForBytesWritten();
        process_.closeWriteChannel();
    }
    void stopAndExpectCleanExit() {
        ASSERT_EQ(process_.state(), QProcess::Running) << "the service ended by itself";
        ::kill(static_cast<pid_t>(process_.processId()), SIGTERM);
        ASSERT_TRUE(process_.waitForFinished(60000));
        EXPECT_EQ(process_.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process_.exitCode(), 0);
    }
    QString programLog() const {
        QFile f(QString::fromStdString((folder() / "ostrel.log").string()));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    // scripts/db with the environment the test run's server was started with.
    static void database(const char* command) {
        const QString script = kavrin::test::sourcePath(QStringLiteral("scripts/db"));
        ASSERT_EQ(QProcess::execute(script, {QString::fromLatin1(command)}), 0) << "scripts/db " << command;
    }

    QProcess process_;
};

}  // namespace

TEST_F(OstrelService, DrainsTheQueueWithoutADisplayAndStopsOnSigterm) {
    for (unsigned slot = 1; slot <= 5; ++slot) queueTask({.nMesta = slot, .nRec = slot, .type = 1, .countMest = 5});
    startService("0\n0\n0\n0\n0\n1\n");
    ASSERT_TRUE(waitFor([] { return queuedTaskCount() == 0; }, 60000)) << programLog().toStdString();
    stopAndExpectCleanExit();
    EXPECT_EQ(readFile(folder() / "user.bin").size(), 5u * 132 + 4);
    const QString log = programLog();
    EXPECT_TRUE(log.contains(QStringLiteral("запущен как служба"))) << log.toStdString();
    EXPECT_EQ(log.count(QStringLiteral(" выполнено")), 5) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Ostrel остановлен"))) << log.toStdString();
    EXPECT_FALSE(log.contains(kavrin::test::testDbParams().password)) << "a password never goes into the log";
}

TEST_F(OstrelService, ADatabaseRestartMidQueueLosesAndRepeatsNothing) {
    headend::Simulator::Options options;
    options.directory = folder();
    headend::Simulator sim(options);
    std::string error;
    ASSERT_TRUE(sim.start(&error)) << error;

    constexpr int kTasks = 300;
    for (unsigned n = 1; n <= kTasks; ++n) queueTask({.nMesta = n, .nRec = n, .type = 1, .countMest = kTasks});
    startService("1\n1\n0\n0\n1\n1\n");
    ASSERT_TRUE(waitFor([&] { return sim.received().size() >= 3; }, 60000)) << programLog().toStdString();
    database("stop");
    QThread::msleep(1500);
    database("start");
    const std::size_t framesAtRestart = sim.received().size();
    QElapsedTimer sinceRestart;
    sinceRestart.start();
    kavrin::test::openTestConnection();
    ASSERT_TRUE(waitFor([&] { return sim.received().size() > framesAtRestart; }, 120000)) << programLog().toStdString();
    std::printf("first task %lld ms after the database came back\n", static_cast<long long>(sinceRestart.elapsed()));
    ASSERT_TRUE(waitFor([] { return queuedTaskCount() == 0; }, 120000)) << programLog().toStdString();
    stopAndExpectCleanExit();

    std::vector<std::int32_t> records;
    for (const auto& packet : sim.state().taskPackets)
        records.push_back(static_cast<std::int32_t>(packet[9] | packet[10] << 8 | packet[11] << 16 | packet[12] << 24));
    std::vector<std::int32_t> expected;
    for (int n = 1; n <= kTasks; ++n) expected.push_back(n * 2 - 2);
    std::size_t firstDifference = 0;
    while (firstDifference < std::min(records.size(), expected.size()) &&
           records[firstDifference] == expected[firstDifference])
        ++firstDifference;
    EXPECT_EQ(records, expected) << "every task once, in queue order; " << records.size()
                                 << " carried out, first difference at " << firstDifference << ": "
                                 << (firstDifference < records.size() ? records[firstDifference] : -1) << ", then "
                                 << (firstDifference + 1 < records.size() ? records[firstDifference + 1] : -1);
    const QString log = programLog();
    EXPECT_TRUE(log.contains(QStringLiteral("Потеряна связь с базой данных"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Связь с базой данных восстановлена"))) << log.toStdString();
}

// A database host that stops answering (SIGSTOP) is noticed through the connection's time-outs, logged as a
// lost connection, and does not keep SIGTERM from ending the service; after SIGCONT the queue goes on.
TEST_F(OstrelService, AFrozenDatabaseIsNoticedAndDoesNotHoldTheStop) {
    const QString pidFile = kavrin::test::scalar(QStringLiteral("select @@pid_file")).toString();
    QFile f(pidFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << pidFile.toStdString();
    const pid_t database = static_cast<pid_t>(f.readAll().trimmed().toLongLong());
    ASSERT_GT(database, 0);
    const std::string config = "0\n0\n0\n0\n0\n1\ndb_timeout_s=2\nfault_pause_ms=200\n";
    queueTask({.nMesta = 1, .nRec = 1, .type = 1, .countMest = 2});
    startService(config);
    ASSERT_TRUE(waitFor([] { return queuedTaskCount() == 0; }, 60000)) << programLog().toStdString();

    ::kill(database, SIGSTOP);
    const bool noticed = waitFor([&] { return programLog().contains(QStringLiteral("Потеряна связь с базой данных")); }, 60000);
    ::kill(static_cast<pid_t>(process_.processId()), SIGTERM);
    const bool ended = process_.waitForFinished(60000);
    ::kill(database, SIGCONT);
    EXPECT_TRUE(noticed) << programLog().toStdString();
    ASSERT_TRUE(ended) << "SIGTERM was not honoured while the database was frozen";
    EXPECT_EQ(process_.exitCode(), 0);

    queueTask({.nMesta = 2, .nRec = 2, .type = 1, .countMest = 2});
    startService(config);
    ASSERT_TRUE(waitFor([] { return queuedTaskCount() == 0; }, 60000)) << programLog().toStdString();
    stopAndExpectCleanExit();
    EXPECT_EQ(readFile(folder() / "user.bin").size(), 2u * 132 + 4);
}

// A stop is a stop, whatever the line does: with the device late and the line babbling (three stray bytes every
// 50 ms) while a task's answer is awaited, SIGTERM sends no second try and no other frame, cuts the drain of
// the line and ends the service long before systemd would kill it (TimeoutStopSec=60). The task stays queued.
TEST_F(OstrelService, AStopOnABabblingLineSendsNothingMoreAndEndsInTime) {
    headend::Simulator::Options options;
    options.directory = folder();
    options.lateDelayMs = 1500;  // inside the default answer wait of 2 s
    headend::Simulator sim(options);
    ASSERT_TRUE(sim.start());
    queueTask({.nMesta = 1, .nRec = 1, .type = 1, .countMest = 2});
    queueTask({.nMesta = 2, .nRec = 2, .type = 1, .countMest = 2});
    startService("1\n1\n0\n0\n1\n1\n");
    sim.setMisbehaviour(headend::Misbehaviour::AnswerLate);
    const auto taskFrames = [&] {
        std::size_t n = 0;
        for (const auto& f : sim.received()) n += f.command == 0xAD;
        return n;
    };
    ASSERT_TRUE(waitFor([&] { return taskFrames() == 1; }, 60000)) << programLog().toStdString();
    sim.setBabble(50, 3);
    QThread::msleep(300);
    const std::size_t framesAtStop = sim.received().size();
    const auto stopped = std::chrono::steady_clock::now();
    ::kill(static_cast<pid_t>(process_.processId()), SIGTERM);
    // Half the unit's stop time-out: systemd's kill is far away whatever the settings.
    const bool ended = process_.waitForFinished(30000);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - stopped).count();
    std::printf("the service ended %.1f s after SIGTERM\n", seconds);
    sim.setBabble(0);
    ASSERT_TRUE(ended) << programLog().toStdString();
    EXPECT_EQ(process_.exitCode(), 0);
    // The device is still busy with its late answer: whatever was sent after the stop reaches it after that.
    EXPECT_FALSE(sim.waitForFrames(framesAtStop + 1, 3000)) << "no frame after the stop\n" << programLog().toStdString();
    EXPECT_EQ(taskFrames(), 1u);
    EXPECT_EQ(queuedTaskCount(), 2);
    EXPECT_TRUE(programLog().contains(QStringLiteral("Ostrel остановлен"))) << programLog().toStdString();
}
