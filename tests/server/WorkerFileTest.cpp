// The worker in file mode against the test MariaDB: user.bin, prog.bin, the sender after a burst, and what
// happens when a file cannot be written.
#include "ServerTestSupport.h"
#include "TaskFiles.h"

#include <QFile>
#include <fstream>
#include <thread>

using namespace ostrel;
using namespace ostrel::test;

namespace {

class OstrelWorkerFile : public ServerDatabaseTest {
protected:
    std::filesystem::path userBin() const { return folder() / kUserFileName; }
    std::filesystem::path progBin() const { return folder() / kProgFileName; }

    // A sender that records each call's arguments and what user.bin held when it ran.
    void installRecordingSender() {
        const auto path = folder() / "Quorlin";
        std::ofstream(path) << "#!/bin/sh\necho \"$# $*\" >> calls.txt\nwc -c < user.bin >> calls.txt\n";
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    }
    QStringList senderCalls() const {
        QFile f(QString::fromStdString((folder() / "calls.txt").string()));
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(f.readAll()).trimmed().split(QLatin1Char('\n'));
    }
};

}  // namespace

TEST_F(OstrelWorkerFile, SubscriberRecordsLandAtTheirSlots) {
    auto worker = startWorker();
    queueTask({.nMesta = 1, .nRec = 125, .type = 1, .countMest = 10, .words = {{1, 0x1234}, {62, 0xBEEF}}, .balans = -150});
    EXPECT_EQ(drain(*worker), 1);
    auto bytes = readFile(userBin());
    ASSERT_EQ(bytes.size(), 1324u);
    EXPECT_EQ(u32At(bytes, 0), 10u);
    EXPECT_EQ(u32At(bytes, 4), 248u);  // R = 125 * 2 - 2
    EXPECT_EQ(bytes[8], 0x34);
    EXPECT_EQ(bytes[9], 0x12);
    EXPECT_EQ(bytes[130], 0xEF);  // W62
    EXPECT_EQ(bytes[131], 0xBE);
    EXPECT_EQ(u32At(bytes, 132), 0xFFFFFF6Au);

    queueTask({.nMesta = 3, .nRec = 7, .type = 1, .countMest = 12, .balans = 500});
    EXPECT_EQ(drain(*worker), 1);
    const auto after = readFile(userBin());
    ASSERT_EQ(after.size(), 12u * 132 + 4);
    EXPECT_EQ(u32At(after, 0), 12u);
    EXPECT_EQ(u32At(after, 268), 12u);
    EXPECT_EQ(u32At(after, 268 + 128), 500u);
    EXPECT_TRUE(std::equal(bytes.begin() + 4, bytes.begin() + 136, after.begin() + 4)) << "slot 1 must keep its record";

    EXPECT_EQ(queuedTaskCount(), 0);
    EXPECT_EQ(host_.traySteps, 2);
    EXPECT_TRUE(host_.messages().isEmpty());
}

TEST_F(OstrelWorkerFile, DeleteSlotZeroesExactlyItsRecord) {
    auto worker = startWorker();
    for (unsigned slot = 2; slot <= 4; ++slot)
        queueTask({.nMesta = slot, .nRec = slot, .type = 1, .countMest = 5, .words = {{1, 0xFFFF}}, .balans = -1});
    queueTask({.nMesta = 3, .nRec = 3, .type = 2, .countMest = 5});
    EXPECT_EQ(drain(*worker), 4);
    const auto bytes = readFile(userBin());
    ASSERT_EQ(bytes.size(), 5u * 132 + 4);
    const std::size_t slot3 = 268;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const bool inSlot3 = i >= slot3 && i < slot3 + 132;
        const bool inSlot2or4 = (i >= 136 && i < 268) || (i >= 400 && i < 532);
        if (inSlot3) {
            ASSERT_EQ(bytes[i], 0) << "byte " << i;
        }
        if (inSlot2or4 && (i - 4) % 132 >= 4 && (i - 4) % 132 < 6) {
            ASSERT_EQ(bytes[i], 0xFF) << "W1 at " << i;
        }
    }
    EXPECT_EQ(u32At(bytes, 136), 2u);        // slot 2: R of n_Rec 2
    EXPECT_EQ(u32At(bytes, 400 + 128), 0xFFFFFFFFu);  // slot 4's balance survives
}

TEST_F(OstrelWorkerFile, ScramblingMapRewritesProgBin) {
    auto worker = startWorker();
    queueTask({.type = 3, .words = {{64, 62}, {1, 0x8001}, {63, 0x7777}}});
    queueTask({.type = 3, .words = {{64, 0x0140}, {2, 0x0002}}});
    ASSERT_EQ(worker->pass(), TaskWorker::Pass::Task);
    auto prog = readFile(progBin());
    ASSERT_EQ(prog.size(), 125u);
    EXPECT_EQ(prog[0], 0x3E);
    EXPECT_EQ(prog[1], 0x01);
    EXPECT_EQ(prog[2], 0x80);
    ASSERT_EQ(worker->pass(), TaskWorker::Pass::Task);
    prog = readFile(progBin());
    ASSERT_EQ(prog.size(), 125u);
    EXPECT_EQ(prog[0], 0x40);  // the low byte of W64 only
    EXPECT_EQ(prog[1], 0x00);  // rewritten whole: nothing of the first map remains
    EXPECT_EQ(prog[3], 0x02);
    EXPECT_EQ(readFile(userBin()).size(), 0u);
}

TEST_F(OstrelWorkerFile, SenderRunsOnceAfterTheBurstWithFinishedFiles) {
    installRecordingSender();
    auto worker = startWorker();
    for (unsigned slot = 1; slot <= 3; ++slot) queueTask({.nMesta = slot, .nRec = slot, .type = 1, .countMest = 3});
    for (int i = 0; i < 3; ++i) ASSERT_EQ(worker->pass(), TaskWorker::Pass::Task);
    EXPECT_TRUE(senderCalls().isEmpty()) << "not during the burst";
    EXPECT_EQ(worker->pass(), TaskWorker::Pass::Idle);
    EXPECT_EQ(senderCalls(), QStringList({QStringLiteral("1 /checkclose"), QString::number(3 * 132 + 4)}));
    EXPECT_EQ(worker->pass(), TaskWorker::Pass::Idle);
    EXPECT_EQ(senderCalls().size(), 2) << "an idle queue does not start the sender again";
    queueTask({.type = 3, .words = {{64, 1}}});
    EXPECT_EQ(drain(*worker), 1);
    EXPECT_EQ(senderCalls().size(), 4) << "the next burst runs it once more";
}

TEST_F(OstrelWorkerFile, WithoutSenderTheLoopGoesOn) {
    auto worker = startWorker();
    queueTask({.nMesta = 1, .nRec = 1, .type = 1, .countMest = 1});
    EXPECT_EQ(drain(*worker), 1);
    queueTask({.nMesta = 1, .nRec = 2, .type = 1, .countMest = 1});
    EXPECT_EQ(drain(*worker), 1);
    EXPECT_EQ(u32At(readFile(userBin()), 4), 2u);
    // The files wait for a sender; the missing one is named once in the log, not at every pass.
    EXPECT_EQ(state_.SenderPending, 1);
    EXPECT_EQ(host_.logLines().filter(QStringLiteral("отправитель не найден (ищутся Quorlin и Quorlin.exe)")).size(), 1);
}

// Old installations keep the sender under its Windows name. It is started once per burst and sees nothing
// of Ostrel's: no log file, no database socket, only its three standard descriptors.
TEST_F(OstrelWorkerFile, SenderUnderTheWindowsNameStartsOnceWithOnlyStandardDescriptors) {
    const auto path = folder() / "Quorlin.exe";
    // find, a child of the shell, lists the shell's descriptors as the shell got them.
    std::ofstream(path) << "#!/bin/sh\necho run >> runs.txt\nfind /proc/$$/fd -mindepth 1 -printf '%f %l\\n' > fds.txt\n"
                           "exit 0\n";
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    std::ofstream(folder() / "ostrel.log") << "open while the sender runs\n";
    std::ifstream heldOpen(folder() / "ostrel.log");
    auto worker = startWorker();
    queueTask({.nMesta = 1, .nRec = 1, .type = 1, .countMest = 2});
    queueTask({.nMesta = 2, .nRec = 2, .type = 1, .countMest = 2});
    EXPECT_EQ(drain(*worker), 2);
    EXPECT_EQ(readFile(folder() / "runs.txt").size(), 4u) << "one run";
    const QString fds = QString::fromUtf8(QByteArray::fromStdString(
        [&] { auto b = readFile(folder() / "fds.txt"); return std::string(b.begin(), b.end()); }()));
    for (const QString& line : fds.trimmed().split(QLatin1Char('\n'))) {
        const int fd = line.section(QLatin1Char(' '), 0, 0).toInt();
        const QString target = line.section(QLatin1Char(' '), 1);
        SCOPED_TRACE(line.toStdString());
        if (fd == 0 || fd == 2) EXPECT_EQ(target, QStringLiteral("/dev/null"));
        // Beyond those only the shell's own: its script, its output file (on 1), its saved copy of /dev/null.
        else EXPECT_TRUE(target == QStringLiteral("/dev/null") || target.endsWith(QStringLiteral("Quorlin.exe")) ||
                         target.endsWith(QStringLiteral("fds.txt")));
    }
    EXPECT_EQ(state_.SenderPending, 0);
}

// A sender that cannot run, fails or hangs is named in the log with the reason; the files stay for the next
// try, and a hung one is ended after its time.
TEST_F(OstrelWorkerFile, SenderFailuresAreLoggedAndTheFilesKept) {
    const struct {
        const char* script;  // nullptr: a directory in its place
        std::filesystem::perms perms;
        const char* logged;
    } cases[] = {
        {"#!/bin/sh\nexit 0\n", std::filesystem::perms::owner_read, "не является исполняемым файлом: Permission denied"},
        {nullptr, std::filesystem::perms::owner_all, "не является исполняемым файлом: не обычный файл"},
        {"#!/bin/sh\nexit 3\n", std::filesystem::perms::owner_all, "завершился с ошибкой: код 3"},
        {"#!/nonexistent/interpreter\n", std::filesystem::perms::owner_all, "не запустился: No such file or directory"},
        {"#!/bin/sh\nexec sleep 30\n", std::filesystem::perms::owner_all, "не завершился за 1 с и остановлен"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.logged);
        const auto path = folder() / "Quorlin";
        std::filesystem::remove_all(path);
        if (c.script) std::ofstream(path) << c.script;
        else std::filesystem::create_directory(path);
        std::filesystem::permissions(path, c.perms);
        ServerConfig config = fileModeConfig();
        config.SenderTimeoutS = 1;
        RecordingHost host;
        ServerState state;
        TaskWorker worker(config, state, odbc_, host, noPorts(), folder());
        ASSERT_TRUE(worker.begin());
        queueTask({.nMesta = 1, .nRec = 1, .type = 1, .countMest = 1});
        EXPECT_EQ(drain(worker), 1);
        EXPECT_EQ(host.logLines().filter(QString::fromUtf8(c.logged)).size(), 1) << host.logLines().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(state.SenderPending, 1);
        EXPECT_TRUE(std::filesystem::exists(userBin()));
        worker.end();
    }
}

// Files written for a sender that then failed are still waiting after a stop: the next start runs the sender
// for them at once, not only when a new task comes. Once it has run, nothing waits any more.
TEST_F(OstrelWorkerFile, FilesWaitingForTheSenderAreSentAfterARestart) {
    const auto sender = folder() / "Quorlin";
    std::ofstream(sender) << "#!/bin/sh\nexit 1\n";
    std::filesystem::permissions(sender, std::filesystem::perms::owner_all);
    {
        auto worker = startWorker();
        for (unsigned slot = 1; slot <= 5; ++slot) queueTask({.nMesta = slot, .nRec = slot, .type = 1, .countMest = 5});
        EXPECT_EQ(drain(*worker), 5);
        EXPECT_EQ(host_.logLines().filter(QStringLiteral("завершился с ошибкой: код 1")).size(), 1);
        worker->end();
    }
    installRecordingSender();
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE(start);
        ServerState state;
        RecordingHost host;
        TaskWorker worker(fileModeConfig(), state, odbc_, host, noPorts(), folder());
        ASSERT_TRUE(worker.begin());
        EXPECT_EQ(worker.pass(), TaskWorker::Pass::Idle);
        EXPECT_EQ(senderCalls(), QStringList({QStringLiteral("1 /checkclose"), QString::number(5 * 132 + 4)}))
            << "run once, at the first start after the failure";
        worker.end();
    }
}

// A file that cannot be written keeps the task, tells the operator and ends the worker.
TEST_F(OstrelWorkerFile, UnwritableFilesKeepTheTask) {
    struct Case {
        const char* name;
        QueuedTask task;
        const char* blockedFile;
        const char* message;
    };
    const Case cases[] = {
        {"user.bin gone and replaced", {.nMesta = 1, .nRec = 1, .type = 1, .countMest = 1}, "user.bin",
         "Ошибка открытия файла user.bin: Is a directory. Задание оставлено в очереди. Освободите место на диске "
         "и проверьте права на запись в рабочую папку Ostrel, затем запустите Ostrel снова."},
        {"prog.bin", {.type = 3, .words = {{64, 1}}}, "prog.bin",
         "Ошибка записи в файл prog.bin: Is a directory. Задание оставлено в очереди. Освободите место на диске "
         "и проверьте права на запись в рабочую папку Ostrel, затем запустите Ostrel снова."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kavrin::test::exec(QStringLiteral("delete from zadaniya"));
        std::filesystem::remove_all(userBin());
        std::filesystem::remove_all(progBin());
        ServerState state;
        RecordingHost host;
        TaskWorker worker(fileModeConfig(), state, odbc_, host, noPorts(), folder());
        ASSERT_TRUE(worker.begin());
        EXPECT_EQ(worker.pass(), TaskWorker::Pass::Idle);  // an idle pass closes user.bin, as after a burst
        if (c.blockedFile) {
            std::filesystem::remove(folder() / c.blockedFile);
            std::filesystem::create_directory(folder() / c.blockedFile);
        }
        queueTask(c.task);
        EXPECT_EQ(worker.pass(), TaskWorker::Pass::Fatal);
        EXPECT_EQ(host.messages(), QStringList(QString::fromUtf8(c.message)));
        EXPECT_EQ(host.shutdowns, 1);
        EXPECT_EQ(host.traySteps, 0);
        EXPECT_EQ(state.WorkerRunning, 0);
        EXPECT_EQ(queuedTaskCount(), 1);
    }
}

// A sender that takes user.bin away stalls the queue with a message that says so, not one about disk space:
// the file is not made anew (the records of the other slots would be lost) and the task stays queued.
TEST_F(OstrelWorkerFile, AUserBinTakenAwayIsNamedAsMissing) {
    const auto sender = folder() / "Quorlin";
    std::ofstream(sender) << "#!/bin/sh\nrm -f user.bin\n";
    std::filesystem::permissions(sender, std::filesystem::perms::owner_all);
    auto worker = startWorker();
    queueTask({.nMesta = 1, .nRec = 1, .type = 1, .countMest = 2});
    EXPECT_EQ(drain(*worker), 1);
    ASSERT_FALSE(std::filesystem::exists(userBin()));
    queueTask({.nMesta = 2, .nRec = 2, .type = 1, .countMest = 2});
    EXPECT_EQ(worker->pass(), TaskWorker::Pass::Fatal);
    EXPECT_EQ(host_.messages(),
              QStringList(QStringLiteral(
                  "Файла user.bin нет в рабочей папке Ostrel: его удалила или переместила другая программа (например, "
                  "отправитель). Задание оставлено в очереди. Ostrel не создаёт user.bin заново, чтобы не потерять "
                  "записи остальных мест: верните файл в рабочую папку, затем запустите Ostrel снова.")));
    EXPECT_EQ(queuedTaskCount(), 1);
    EXPECT_FALSE(std::filesystem::exists(userBin()));
}

TEST_F(OstrelWorkerFile, UserBinThatCannotBeCreatedStopsAtStart) {
    std::filesystem::create_directory(userBin());
    TaskWorker worker(fileModeConfig(), state_, odbc_, host_, noPorts(), folder());
    EXPECT_FALSE(worker.begin());
    EXPECT_EQ(host_.messages(), QStringList(QStringLiteral("Ошибка открытия файла user.bin: Is a directory")));
    EXPECT_EQ(host_.shutdowns, 1);
    EXPECT_EQ(state_.WorkerRunning, 0);
}

// Tasks that can never be carried out are set aside whole (every column) into the rejected-tasks log and
// deleted; the queue behind them drains, and nobody has to delete a row by hand. Nothing is written for them:
// no 283 GB user.bin for an absurd count, no record past the file's stated length.
TEST_F(OstrelWorkerFile, ImpossibleTasksAreSetAsideAndTheQueueGoesOn) {
    const std::vector<QString> expected = queueImpossibleTasksAndOneGood();
    auto worker = startWorker();
    EXPECT_EQ(drain(*worker), 1);
    EXPECT_EQ(queuedTaskCount(), 0);
    EXPECT_TRUE(host_.messages().isEmpty());
    EXPECT_EQ(host_.shutdowns, 0);

    const auto bytes = readFile(userBin());
    ASSERT_EQ(bytes.size(), 2u * 132 + 4);
    EXPECT_EQ(u32At(bytes, 136), 16u);  // task 20: n_Rec 9

    QStringList columnNames;
    QSqlQuery q = kavrin::test::exec(QStringLiteral(
        "select column_name from information_schema.columns where table_schema = 'kavrin' and table_name = 'zadaniya' "
        "order by ordinal_position"));
    while (q.next()) columnNames << q.value(0).toString();
    ASSERT_EQ(columnNames.size(), 70);

    QFile rejected(QString::fromStdString((folder() / "ostrel-rejected.log").string()));
    ASSERT_TRUE(rejected.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(rejected.readAll()).trimmed().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), static_cast<int>(expected.size()));
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(lines[i].toStdString());
        const QStringList values = lines[i].section(QStringLiteral(" | "), 2).split(QStringLiteral("; "));
        ASSERT_EQ(values.size(), 70);
        for (int c = 0; c < 70; ++c) EXPECT_EQ(values[c].section(QLatin1Char('='), 0, 0), columnNames[c]);
        EXPECT_TRUE(values.contains(QStringLiteral("id=%1").arg(10 + i)));
        EXPECT_TRUE(values.contains(expected[i]));
    }
    EXPECT_EQ(host_.logLines().filter(QStringLiteral("отложено")).size(), static_cast<int>(expected.size()));
    EXPECT_EQ(host_.logLines().filter(QStringLiteral("выполнено")).size(), 1);
}

// A file error that may pass keeps the task; the service waits it out, and the task goes once it can.
TEST_F(OstrelWorkerFile, TheServiceWaitsOutAFileItCannotWrite) {
    host_.unattended_ = true;
    auto worker = startWorker();
    EXPECT_EQ(worker->pass(), TaskWorker::Pass::Idle);
    std::filesystem::remove(progBin());
    std::filesystem::create_directory(progBin());
    queueTask({.type = 3, .words = {{64, 1}}});
    EXPECT_EQ(worker->pass(), TaskWorker::Pass::Failed);
    EXPECT_EQ(queuedTaskCount(), 1);
    EXPECT_EQ(host_.shutdowns, 0);
    EXPECT_GT(worker->faultPauseMs(), TaskWorker::kFirstPauseMs) << "the pause grows while the fault lasts";
    std::filesystem::remove(progBin());
    EXPECT_EQ(worker->pass(), TaskWorker::Pass::Task);
    EXPECT_EQ(queuedTaskCount(), 0);
    EXPECT_EQ(worker->faultPauseMs(), TaskWorker::kFirstPauseMs);
}

// Two Ostrels on one database: the queue's lock lets one carry out the tasks while the other waits and says
// so; every task is carried out once.
TEST_F(OstrelWorkerFile, TwoServersOnOneQueueCarryOutEachTaskOnce) {
    constexpr int kTasks = 2000;
    QString values;
    for (int i = 1; i <= kTasks; ++i)
        values += QStringLiteral("%1(%2,%3,1,100)").arg(i > 1 ? QStringLiteral(",") : QString()).arg(1 + i % 100).arg(i);
    kavrin::test::exec(QStringLiteral("insert into zadaniya (n_mesta,n_Rec,n_zadaniya,count_mest) values ") + values);

    useTestDataSource();
    const kavrin::test::DbParams p = kavrin::test::testDbParams();
    WorkerOnThread servers[] = {{kDataSourceName, p.user, p.password}, {kDataSourceName, p.user, p.password}};
    for (WorkerOnThread& s : servers) s.start();
    EXPECT_TRUE(waitFor([] { return queuedTaskCount() == 0; }, 120000));
    for (WorkerOnThread& s : servers) s.stop();
    const auto done = [](const WorkerOnThread& s) { return int(s.done().size()); };
    EXPECT_EQ(done(servers[0]) + done(servers[1]), kTasks);
    EXPECT_TRUE(done(servers[0]) == 0 || done(servers[1]) == 0) << done(servers[0]) << " and " << done(servers[1]);
    const QString waiting = QStringLiteral("Очередь заданий обслуживает другой Ostrel");
    EXPECT_EQ(servers[0].host.logLines().filter(waiting).size() + servers[1].host.logLines().filter(waiting).size(), 1);
}
