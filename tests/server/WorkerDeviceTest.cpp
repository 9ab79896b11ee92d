// The worker in device mode: MariaDB through ODBC on one side, the head-end simulator on a pseudo-terminal
// on the other, the real CTaskLink between them.
#include "DeviceTestFixture.h"

#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QThread>
#include <csignal>
#include <thread>
#include <random>
#include <set>
#include <unistd.h>

using namespace ostrel;
using namespace ostrel::test;

namespace {

std::vector<std::uint8_t> bytes(std::initializer_list<int> list) {
    return std::vector<std::uint8_t>(list.begin(), list.end());
}

}  // namespace

TEST_F(OstrelWorkerDevice, TasksGoInIdOrderEachDeletedOnItsOwnAnswer) {
    queueTask({.id = 7, .nMesta = 3, .nRec = 70, .type = 1, .countMest = 3});
    queueTask({.id = 3, .nMesta = 1, .nRec = 30, .type = 1, .countMest = 3});
    queueTask({.id = 5, .nMesta = 2, .nRec = 50, .type = 1, .countMest = 3});
    TaskWorker& worker = startWorker();
    const std::vector<std::vector<int>> remaining = {{5, 7}, {7}, {}};
    for (std::size_t i = 0; i < remaining.size(); ++i) {
        ASSERT_EQ(worker.pass(), TaskWorker::Pass::Task);
        EXPECT_EQ(queuedTaskIds(), remaining[i]);
    }
    EXPECT_EQ(worker.pass(), TaskWorker::Pass::Idle);
    EXPECT_EQ(sim_->received().size(), 3u);
    std::vector<std::int32_t> records;
    for (const auto& packet : sim_->state().taskPackets) records.push_back(packet[9] | packet[10] << 8);
    EXPECT_EQ(records, (std::vector<std::int32_t>{58, 98, 138}));  // n_Rec 30, 50, 70
    EXPECT_EQ(host_.traySteps, 3);
}

TEST_F(OstrelWorkerDevice, DeleteSlotPacketGoesToTheConfiguredAddress) {
    queueTask({.nMesta = 12, .nRec = 99, .type = 2, .countMest = 300, .words = {{1, 7}}, .balans = 55});
    TaskWorker& worker = startWorker();
    EXPECT_EQ(drain(worker), 1);
    const auto frames = sim_->received();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].address, kDeviceAddress);
    EXPECT_EQ(frames[0].command, 0xAD);
    EXPECT_TRUE(frames[0].checkOk);
    EXPECT_EQ(frames[0].payload, bytes({0x02, 0x2C, 0x01, 0x00, 0x00, 0x0C, 0x00, 0x00, 0x00}));
    EXPECT_EQ(queuedTaskCount(), 0);
}

TEST_F(OstrelWorkerDevice, SubscriberRecordReachesTheSlotTable) {
    std::map<int, unsigned> words;
    for (int w = 1; w <= 64; ++w) words[w] = 0x100 * w + w;
    queueTask({.nMesta = 1, .nRec = 1, .type = 1, .countMest = 2, .words = words, .balans = 1000});
    queueTask({.nMesta = 2, .nRec = 2147483647, .type = 1, .countMest = 2, .balans = -150});
    TaskWorker& worker = startWorker();
    EXPECT_EQ(drain(worker), 2);
    const auto slots = sim_->slots();
    ASSERT_EQ(slots.size(), 2u);
    EXPECT_EQ(sim_->slotCount(), 2);
    EXPECT_EQ(slots.at(1).record, 0);  // n_Rec 1
    EXPECT_EQ(slots.at(1).balance, 1000);
    for (int w = 0; w < 62; ++w) EXPECT_EQ(slots.at(1).words[w], words[w + 1]) << "W" << w + 1;
    EXPECT_EQ(slots.at(2).record, -4);  // the largest n_Rec: 0xFFFFFFFC
    const auto packet = sim_->state().taskPackets.at(1);
    EXPECT_EQ(std::vector<std::uint8_t>(packet.begin() + 137, packet.end()), bytes({0x6A, 0xFF, 0xFF, 0xFF}));
}

TEST_F(OstrelWorkerDevice, ScramblingMap) {
    queueTask({.type = 3, .words = {{64, 0x013E}, {62, 0xA5A5}}});
    TaskWorker& worker = startWorker();
    EXPECT_EQ(drain(worker), 1);
    ASSERT_EQ(sim_->received().size(), 1u);
    const auto map = sim_->scramblingMap();
    ASSERT_TRUE(map.has_value());
    EXPECT_EQ(map->streams, 0x3E);
    EXPECT_EQ(map->words[61], 0xA5A5);
    EXPECT_EQ(host_.traySteps, 1);
    EXPECT_EQ(queuedTaskCount(), 0);
}

// The same checks as for the files: an impossible row never reaches the line, and never blocks the queue.
TEST_F(OstrelWorkerDevice, ImpossibleTasksNeverReachTheDevice) {
    const std::size_t impossible = queueImpossibleTasksAndOneGood().size();
    TaskWorker& worker = startWorker();
    EXPECT_EQ(drain(worker), 1);
    EXPECT_EQ(sim_->received().size(), 1u);
    EXPECT_EQ(sim_->slots().at(2).record, 16);
    EXPECT_EQ(queuedTaskCount(), 0);
    EXPECT_EQ(host_.logLines().filter(QStringLiteral("отложено")).size(), static_cast<int>(impossible));
    EXPECT_TRUE(host_.messages().isEmpty());
}

// Whatever way the device fails, the task is tried three times, then kept, and the program ends. After an
// answer that is not a clean one each try begins with the information query, and the task frame goes out
// only once the device answers it: one that answers nothing cleanly gets the task frame once.
TEST_F(OstrelWorkerDevice, RefusedTaskIsTriedThreeTimesAndKept) {
    using headend::Misbehaviour;
    const std::pair<Misbehaviour, std::size_t> cases[] = {{Misbehaviour::AnswerZero, 3}, {Misbehaviour::Silent, 1},
                                                          {Misbehaviour::CorruptCheck, 1}, {Misbehaviour::LengthZero, 1}};
    for (const auto& [how, taskFramesSent] : cases) {
        SCOPED_TRACE(static_cast<int>(how));
        kavrin::test::exec(QStringLiteral("delete from zadaniya"));
        sim_->setMisbehaviour(headend::Misbehaviour::None);
        queueTask({.nMesta = 1, .nRec = 4, .type = 1, .countMest = 1});
        ServerState state;
        RecordingHost host;
        ServerConfig config = deviceConfig();
        config.AnswerWaitMs = 200;
        config.QuietMs = 100;
        TaskWorker worker(config, state, odbc_, host, serialLinkFactory(), folder());
        ASSERT_TRUE(worker.begin());
        sim_->clearReceived();
        sim_->setMisbehaviour(how);
        EXPECT_EQ(worker.pass(), TaskWorker::Pass::Fatal);
        EXPECT_EQ(sim_->received().size(), 3u) << "one frame a try";
        EXPECT_EQ(taskFrames().size(), taskFramesSent);
        EXPECT_EQ(host.messages(), QStringList(messages::kSendError));
        EXPECT_EQ(host.shutdowns, 1);
        EXPECT_EQ(host.traySteps, 0);
        EXPECT_EQ(state.WorkerRunning, 0);
        EXPECT_EQ(queuedTaskCount(), 1);
    }
}

TEST_F(OstrelWorkerDevice, SecondOrThirdTryIsEnough) {
    sim_->setMisbehaviour(headend::Misbehaviour::AnswerZero, 2);
    queueTask({.nMesta = 1, .nRec = 4, .type = 1, .countMest = 1});
    TaskWorker& worker = startWorker();
    EXPECT_EQ(drain(worker), 1);
    EXPECT_EQ(sim_->received().size(), 3u);
    EXPECT_EQ(sim_->slots().at(1).record, 6);
    EXPECT_EQ(queuedTaskCount(), 0);
    EXPECT_TRUE(host_.messages().isEmpty());
}

TEST_F(OstrelWorkerDevice, PortThatDoesNotOpenEndsTheProgram) {
    ServerConfig c = deviceConfig();
    c.Port1 = 7;  // no COM8 here and no ttyS7
    queueTask({.nMesta = 1, .nRec = 4, .type = 1, .countMest = 1});
    TaskWorker worker(c, state_, odbc_, host_, serialLinkFactory(), folder());
    EXPECT_FALSE(worker.begin());
    EXPECT_EQ(host_.messages(), QStringList(QStringLiteral("Ошибка открытия порта")));
    EXPECT_EQ(host_.shutdowns, 1);
    EXPECT_EQ(queuedTaskCount(), 1);
    // The log names the path tried and the system's reason.
    EXPECT_EQ(host_.logLines().filter(QStringLiteral("ttyS7: No such file or directory")).size(), 1);
}

TEST_F(OstrelWorkerDevice, EmptyQueueTouchesNothing) {
    TaskWorker& worker = startWorker();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(worker.pass(), TaskWorker::Pass::Idle);
    EXPECT_TRUE(sim_->received().empty());
    EXPECT_FALSE(std::filesystem::exists(folder() / "user.bin"));
    EXPECT_EQ(host_.traySteps, 0);
}

// Nobody is there to read a message in the service: a refusing device is tried again after a pause, and the
// task goes once it accepts. Each refusal has its own line in the log.
TEST_F(OstrelWorkerDevice, TheServiceWaitsOutARefusingDevice) {
    host_.unattended_ = true;
    sim_->setMisbehaviour(headend::Misbehaviour::AnswerZero, 4);
    queueTask({.nMesta = 1, .nRec = 4, .type = 1, .countMest = 1});
    TaskWorker& worker = startWorker();
    EXPECT_EQ(worker.pass(), TaskWorker::Pass::Failed);
    EXPECT_EQ(queuedTaskCount(), 1);
    EXPECT_EQ(worker.faultPauseMs(), 2 * TaskWorker::kFirstPauseMs);
    EXPECT_EQ(worker.pass(), TaskWorker::Pass::Task);
    EXPECT_EQ(sim_->received().size(), 5u);
    EXPECT_EQ(sim_->slots().at(1).record, 6);
    EXPECT_EQ(queuedTaskCount(), 0);
    EXPECT_TRUE(host_.messages().isEmpty());
    EXPECT_EQ(host_.shutdowns, 0);
    EXPECT_EQ(host_.logLines().filter(QStringLiteral("не приняло задание")).size(), 1);
    EXPECT_EQ(host_.logLines().filter(QRegularExpression(QStringLiteral("попытка \\d: устройство отказало \\(ответ 0\\)"))).size(), 4);
}

// A refusal is the device's verdict on a task only when it lasts: a device that refuses for a moment (more
// answers 0 than refusal_limit) and then takes the task does not get it set aside; one that keeps refusing a
// task gets it set aside once its refusals span refusal_period_s, and no sooner.
TEST_F(OstrelWorkerDevice, ARefusalSetsATaskAsideOnlyOnceItHasLastedTheRefusalPeriod) {
    host_.unattended_ = true;
    ServerConfig config = quickLine(deviceConfig());
    config.RefusalLimit = 3;
    config.RefusalPeriodS = 1;
    queueTask({.id = 1, .nMesta = 1, .nRec = 4, .type = 1, .countMest = 2});
    TaskWorker& worker = startWorker(config);
    sim_->setMisbehaviour(headend::Misbehaviour::AnswerZero, 4);
    EXPECT_EQ(worker.pass(), TaskWorker::Pass::Failed);
    EXPECT_EQ(worker.pass(), TaskWorker::Pass::Task);
    EXPECT_EQ(sim_->slots().at(1).record, 6);
    EXPECT_FALSE(std::filesystem::exists(folder() / "ostrel-rejected.log"));

    queueTask({.id = 2, .nMesta = 2, .nRec = 5, .type = 1, .countMest = 2});
    sim_->setMisbehaviour(headend::Misbehaviour::AnswerZero);
    const auto started = std::chrono::steady_clock::now();
    TaskWorker::Pass pass = TaskWorker::Pass::Failed;
    for (int i = 0; i < 100 && pass == TaskWorker::Pass::Failed; ++i) pass = worker.pass();
    EXPECT_EQ(pass, TaskWorker::Pass::SetAside);
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
    EXPECT_EQ(queuedTaskCount(), 0);
    EXPECT_EQ(host_.logLines().filter(QRegularExpression(QStringLiteral("Задание №2 невыполнимо \\(устройство отказало в задании \\d+ раз \\(ответ 0\\) за \\d+ с\\)"))).size(), 1)
        << host_.logLines().join(u'\n').toStdString();
}

// The far end of the line is gone for good: the service keeps the task and waits, without ending.
TEST_F(OstrelWorkerDevice, AHungUpLineKeepsTheTaskInTheService) {
    host_.unattended_ = true;
    queueTask({.nMesta = 1, .nRec = 4, .type = 1, .countMest = 1});
    TaskWorker& worker = startWorker();
    sim_->stop();
    EXPECT_EQ(worker.pass(), TaskWorker::Pass::Failed);
    EXPECT_EQ(queuedTaskCount(), 1);
    EXPECT_EQ(host_.shutdowns, 0);
}


// An answer that comes after its wait belongs to its own frame: it is drained before the next frame goes,
// so it can neither make a refused task "done" nor an accepted one "refused".
TEST_F(OstrelWorkerDevice, ALateAnswerIsNeverCreditedToTheNextFrame) {
    host_.unattended_ = true;
    sim_->setLateDelayMs(180);
    ServerConfig config = quickLine(deviceConfig());
    config.RefusalLimit = 3;
    config.RefusalPeriodS = 0;
    queueTask({.id = 1, .nMesta = 1, .nRec = 4, .type = 1, .countMest = 1});
    TaskWorker& worker = startWorker(config);
    sim_->setMisbehaviour(headend::Misbehaviour::AnswerLate, 1);
    EXPECT_EQ(worker.pass(), TaskWorker::Pass::Task);
    EXPECT_EQ(taskFrames().size(), 2u) << "the late answer, drained; the second try accepted";
    EXPECT_EQ(host_.logLines().filter(QStringLiteral("попытка 1: устройство не ответило за 100 мс")).size(), 1);
    // Task 2 is refused three times, each right after a late answer could have arrived.
    queueTask({.id = 2, .nMesta = 1, .nRec = 5, .type = 1, .countMest = 1});
    sim_->setMisbehaviour(headend::Misbehaviour::AnswerZero, 3);
    EXPECT_EQ(worker.pass(), TaskWorker::Pass::SetAside);
    EXPECT_EQ(host_.logLines().filter(QStringLiteral("Задание №2 выполнено")).size(), 0);
    EXPECT_EQ(queuedTaskCount(), 0);
    EXPECT_EQ(sim_->slots().at(1).record, 6) << "task 2 never reached the slot table";
}

// Answers whose bytes come 60 ms apart (a USB adapter) are whole answers, not failures.
TEST_F(OstrelWorkerDevice, SplitAnswersAreAccepted) {
    sim_->setMisbehaviour(headend::Misbehaviour::AnswerSplit);
    queueTask({.nMesta = 1, .nRec = 4, .type = 1, .countMest = 1});
    queueTask({.nMesta = 1, .nRec = 5, .type = 1, .countMest = 1});
    TaskWorker& worker = startWorker();
    EXPECT_EQ(drain(worker), 2);
    EXPECT_EQ(sim_->received().size(), 2u);
}

// Five hundred random tasks against a device that answers late, split, with garbage after the answer, that
// sometimes refuses, and always refuses a slot count above its capacity. Afterwards the slot table is what
// the accepted tasks say, and every refused task is in the rejected-tasks log, none counted as done.
TEST_F(OstrelWorkerDevice, FiveHundredRandomTasksEachCountedByItsOwnAnswer) {
    using headend::Misbehaviour;
    sim_.reset();
    headend::Simulator::Options options;
    options.directory = folder();
    headend::DeviceConfig device;
    device.address = kDeviceAddress;
    device.capacity = 20;
    options.devices = {device};
    options.lateDelayMs = 130;
    options.splitGapMs = 40;
    sim_ = std::make_unique<headend::Simulator>(options);
    ASSERT_TRUE(sim_->start());
    host_.unattended_ = true;
    ServerConfig config = quickLine(deviceConfig());
    config.RefusalLimit = 6;
    config.RefusalPeriodS = 0;

    std::mt19937 random(22);
    std::map<std::int32_t, headend::SlotRecord> expected;
    std::set<int> refusedIds;
    for (int id = 1; id <= 500; ++id) {
        const bool overCapacity = random() % 40 == 0;
        QueuedTask t{.id = id, .nMesta = unsigned(1 + random() % 12), .nRec = unsigned(1 + random() % 900),
                     .type = unsigned(1 + random() % 2), .countMest = overCapacity ? 30u : 12u,
                     .words = {{1 + int(random() % 62), unsigned(random() % 65536)}}, .balans = int(random() % 20000) - 5000};
        queueTask(t);
        if (overCapacity) {
            refusedIds.insert(id);
            continue;
        }
        headend::SlotRecord r;
        if (t.type == 1) {
            r.record = std::int32_t(t.nRec * 2 - 2);
            for (const auto& [w, v] : t.words) r.words[w - 1] = std::uint16_t(v);
            r.balance = t.balans;
        }
        expected[std::int32_t(t.nMesta)] = r;
    }
    TaskWorker& worker = startWorker(config);
    sim_->setReplyMix({{Misbehaviour::None, 80}, {Misbehaviour::AnswerLate, 3}, {Misbehaviour::AnswerSplit, 8},
                       {Misbehaviour::GarbageAfter, 3}, {Misbehaviour::AnswerZero, 4}, {Misbehaviour::CorruptCheck, 2}},
                      7);
    int passes = 0;
    while (queuedTaskCount() > 0 && passes++ < 5000) worker.pass();
    EXPECT_EQ(queuedTaskCount(), 0);
    EXPECT_EQ(sim_->slots(), expected);
    QFile rejected(QString::fromStdString((folder() / "ostrel-rejected.log").string()));
    ASSERT_TRUE(rejected.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(rejected.readAll());
    for (int id : refusedIds) {
        EXPECT_TRUE(text.contains(QStringLiteral("; id=%1;").arg(id)) || text.contains(QStringLiteral("| id=%1;").arg(id)))
            << "task " << id;
        EXPECT_EQ(host_.logLines().filter(QStringLiteral("Задание №%1 (").arg(id)).size(), 0) << "task " << id;
    }
    EXPECT_EQ(host_.logLines().filter(QStringLiteral("отложено")).size(), static_cast<int>(refusedIds.size()));
}

// Before the first task after the port opened, the configured address must say who it is; until then
// nothing goes out, and the log says why.
TEST_F(OstrelWorkerDevice, NoTaskGoesOutBeforeTheDeviceAnswersWhoItIs) {
    host_.unattended_ = true;
    sim_->setMisbehaviour(headend::Misbehaviour::Silent, 2);
    queueTask({.nMesta = 1, .nRec = 4, .type = 1, .countMest = 1});
    worker_ = std::make_unique<TaskWorker>(quickLine(deviceConfig()), state_, odbc_, host_, serialLinkFactory(), folder());
    ASSERT_TRUE(worker_->begin());
    EXPECT_EQ(host_.logLines().filter(QStringLiteral("не ответило на запрос сведений")).size(), 2);
    for (const auto& frame : sim_->received()) EXPECT_EQ(frame.command, 3) << "only the question, no task";
    EXPECT_EQ(drain(*worker_), 1);
    EXPECT_EQ(sim_->slots().at(1).record, 6);
}

// A task carried out whose delete failed is remembered in the working folder, and so is the next one, whose
// frame had already gone out: a stop before the database comes back, and a new start, carry out neither again.
TEST_F(OstrelWorkerDevice, APendingDeleteSurvivesAStop) {
    host_.unattended_ = true;
    queueTask({.id = 1, .nMesta = 1, .nRec = 4, .type = 1, .countMest = 3});
    queueTask({.id = 2, .nMesta = 2, .nRec = 5, .type = 1, .countMest = 3});
    queueTask({.id = 3, .nMesta = 3, .nRec = 6, .type = 1, .countMest = 3});
    kavrin::test::exec(QStringLiteral("create trigger refuse_delete before delete on zadaniya for each row "
                                      "signal sqlstate '45000' set message_text = 'outage'"));
    TaskWorker& first = startWorker(quickLine(deviceConfig()));
    EXPECT_EQ(first.pass(), TaskWorker::Pass::Task);
    EXPECT_EQ(queuedTaskCount(), 3) << "carried out, not deleted";
    EXPECT_EQ(host_.logLines().filter(QStringLiteral("выполнено, но не удалено из очереди")).size(), 2);
    first.end();
    worker_.reset();
    EXPECT_EQ(sim_->received().size(), 2u) << "nothing went out while the database was away";
    kavrin::test::exec(QStringLiteral("drop trigger refuse_delete"));

    TaskWorker& second = startWorker(quickLine(deviceConfig()));
    EXPECT_EQ(drain(second), 1);
    EXPECT_EQ(queuedTaskCount(), 0);
    ASSERT_EQ(sim_->received().size(), 1u) << "tasks 1 and 2 are not sent again";
    EXPECT_EQ(sim_->received()[0].payload[5], 3) << "only task 3, slot 3";
    EXPECT_FALSE(std::filesystem::exists(folder() / kPendingDeleteFileName));
}

// The database freezes (the host stops answering) while the next frame is already on the line: the task
// answered and the one on the line are both kept for deleting, and once the database is back the device gets
// neither again.
TEST_F(OstrelWorkerDevice, AFrozenDatabaseWithAFrameOnTheLineRepeatsNothing) {
    QFile pidFile(kavrin::test::scalar(QStringLiteral("select @@pid_file")).toString());
    ASSERT_TRUE(pidFile.open(QIODevice::ReadOnly));
    const pid_t database = static_cast<pid_t>(pidFile.readAll().trimmed().toLongLong());
    ASSERT_GT(database, 0);
    odbc_.disconnect();
    odbc_.setTimeoutSeconds(2);
    connectTestOdbc(odbc_);
    host_.unattended_ = true;
    for (unsigned i = 1; i <= 4; ++i) queueTask({.id = int(i), .nMesta = i, .nRec = i, .type = 1, .countMest = 4});
    ServerConfig config = quickLine(deviceConfig());
    config.AnswerWaitMs = 2000;
    TaskWorker& worker = startWorker(config);
    // Task 1 is answered after a second: time to freeze the database once its frame is out and the next task read.
    sim_->setLateDelayMs(1000);
    sim_->setMisbehaviour(headend::Misbehaviour::AnswerLate, 1);
    std::thread passes([&] {
        while (!state_.StopRequested.load()) worker.pass();
    });
    const auto thaw = qScopeGuard([&] {
        ::kill(database, SIGCONT);
        state_.StopRequested = 1;
        passes.join();
    });
    ASSERT_TRUE(sim_->waitForFrames(1, 5000));
    QThread::msleep(150);
    ::kill(database, SIGSTOP);
    const bool kept = waitFor([&] {
        return host_.logLines().filter(QStringLiteral("выполнено, но не удалено из очереди")).size() == 2;
    }, 60000);
    ::kill(database, SIGCONT);
    ASSERT_TRUE(kept) << host_.logLines().join(u'\n').toStdString();
    EXPECT_TRUE(waitFor([] { return queuedTaskCount() == 0; }, 60000)) << host_.logLines().join(u'\n').toStdString();
    std::vector<int> slots;
    for (const auto& frame : sim_->received()) slots.push_back(frame.payload[5]);
    EXPECT_EQ(slots, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(host_.logLines().filter(QStringLiteral("удалено из очереди после восстановления связи")).size(), 2);
}

// The next frame goes out the moment the device accepts one (the line is the bottleneck, the database work is
// done while the frame travels), but only a frame that could go out the usual way, and a stop waits for its
// answer and deletes its task.
TEST_F(OstrelWorkerDevice, TheNextFrameGoesOutOnTheAnswerAndAStopWaitsForIt) {
    queueTask({.id = 1, .nMesta = 1, .nRec = 4, .type = 1, .countMest = 2});
    queueTask({.id = 2, .nMesta = 0, .nRec = 5, .type = 1, .countMest = 2});  // impossible: never sent
    queueTask({.id = 3, .nMesta = 2, .nRec = 6, .type = 1, .countMest = 2});
    queueTask({.id = 4, .nMesta = 1, .nRec = 7, .type = 1, .countMest = 2});
    TaskWorker& worker = startWorker();
    EXPECT_EQ(worker.pass(), TaskWorker::Pass::Task);
    EXPECT_EQ(worker.pass(), TaskWorker::Pass::SetAside);
    EXPECT_EQ(worker.pass(), TaskWorker::Pass::Task);
    EXPECT_EQ(queuedTaskIds(), std::vector<int>{4}) << "task 4 is on its way, not yet answered";
    worker.end();
    EXPECT_EQ(queuedTaskCount(), 0);
    std::vector<int> slots;
    for (const auto& frame : sim_->received()) slots.push_back(frame.payload[5]);
    EXPECT_EQ(slots, (std::vector<int>{1, 2, 1}));
    EXPECT_EQ(sim_->slots().at(1).record, 12) << "task 4 last";
    EXPECT_EQ(host_.logLines().filter(QStringLiteral("Задание №4 (тип 1, место 1, запись 7) выполнено")).size(), 1);
}

// After the line is lost, COM1 leading to another device (the simulator back on a new pseudo-terminal, as
// ttyUSB0 handed to another adapter) is not used; the task stays queued and the log says why.
TEST_F(OstrelWorkerDevice, AfterALossAnotherDeviceUnderTheSameNameGetsNothing) {
    host_.unattended_ = true;
    queueTask({.nMesta = 1, .nRec = 4, .type = 1, .countMest = 1});
    TaskWorker& worker = startWorker(quickLine(deviceConfig()));
    // Another device on a new pseudo-terminal, started while the first still holds its own, so that the two
    // never share a number; then the first goes and COM1 is pointed at the other.
    std::filesystem::create_directory(folder() / "other");
    headend::Simulator::Options options;
    options.directory = folder() / "other";
    options.devices = {headend::DeviceConfig{.address = kDeviceAddress}};
    headend::Simulator other(options);
    ASSERT_TRUE(other.start());
    sim_->stop();
    std::filesystem::create_symlink(other.terminalPath(), folder() / "COM1");
    for (int i = 0; i < 3; ++i) EXPECT_EQ(worker.pass(), TaskWorker::Pass::Failed);
    EXPECT_TRUE(other.received().empty());
    EXPECT_EQ(queuedTaskCount(), 1);
    EXPECT_GE(host_.logLines().filter(QStringLiteral("теперь ведёт на другое устройство")).size(), 1);
}
