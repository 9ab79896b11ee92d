// Faults of the line between Ostrel and the head-end: every answer is credited only to the frame it answers,
// whatever comes before it, after it or long after its wait. A task is deleted only once the head-end has
// carried it out; the rest stay queued.
#include "DeviceTestFixture.h"

#include <QRegularExpression>
#include <gmock/gmock.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <numeric>
#include <random>

using namespace ostrel;
using namespace ostrel::test;
using headend::Misbehaviour;

namespace {

class OstrelLineFaults : public OstrelWorkerDevice {
protected:
    // Tasks 1..count, task n for slot n with n_Rec n, so that the head-end's records name their task.
    void queueTasks(int count) {
        for (int n = 1; n <= count; ++n)
            queueTask({.id = n, .nMesta = unsigned(n), .nRec = unsigned(n), .type = 1, .countMest = unsigned(count)});
        queued_ = count;
    }
    // How often the head-end carried out each task (by its record, n_Rec x 2 - 2).
    std::map<int, int> carriedOut() const {
        std::map<int, int> times;
        for (const auto& packet : sim_->state().taskPackets) {
            const std::int32_t record = packet[9] | packet[10] << 8 | packet[11] << 16 | packet[12] << 24;
            ++times[(record + 2) / 2];
        }
        return times;
    }
    // Every task no longer queued was carried out by the head-end; the others are still there.
    void expectNothingDeletedUnaccepted() const {
        const std::map<int, int> done = carriedOut();
        const std::vector<int> ids = queuedTaskIds();
        for (int id = 1; id <= queued_; ++id) {
            const bool queued = std::find(ids.begin(), ids.end(), id) != ids.end();
            if (!queued) EXPECT_GE(done.count(id) ? done.at(id) : 0, 1) << "task " << id << " deleted, never carried out";
        }
    }
    ServerConfig lineConfig(int waitMs, int quietMs) const {
        ServerConfig c = quickLine(deviceConfig());
        c.AnswerWaitMs = waitMs;
        c.QuietMs = quietMs;
        c.ByteGapMs = 50;
        c.RefusalLimit = 1000;
        return c;
    }
    int queued_ = 0;
};

}  // namespace

// Task 1's frames are answered wrongly, then task 2's never cleanly: whatever came for task 1 (its real answer
// after a stray byte, its answer given twice, its answers later than the wait and the quiet time after it)
// belongs to task 1, never to task 2, which stays queued and is never logged as carried out.
TEST_F(OstrelLineFaults, NoAnswerToOneTaskIsCreditedToTheNext) {
    const struct {
        const char* name;
        std::function<void(headend::Simulator::Options&)> timing;
        int waitMs, quietMs;
        std::vector<Misbehaviour> script;  // task 1's frames; every later answer is `then`
        Misbehaviour then;
    } cases[] = {
        // A stray byte at once and the real answer late in the wait; the next frame's answer a little late.
        {"stray byte first", [](auto& o) { o.strayAnswerMs = 170; o.lateDelayMs = 20; }, 200, 100,
         {Misbehaviour::StrayFirst, Misbehaviour::AnswerLate}, Misbehaviour::AnswerZero},
        {"answered twice 3 ms apart", [](auto& o) { o.duplicateGapMs = 3; }, 100, 100, {Misbehaviour::AnswerTwice},
         Misbehaviour::Silent},
        {"answered after wait + quiet", [](auto& o) { o.veryLateDelayMs = 250; }, 100, 100,
         {Misbehaviour::AnswerVeryLate, Misbehaviour::AnswerVeryLate}, Misbehaviour::Silent},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kavrin::test::exec(QStringLiteral("delete from zadaniya"));
        headend::Simulator::Options options = simOptions();
        c.timing(options);
        startSim(options);
        queueTasks(2);
        ServerState state;
        RecordingHost host;
        host.unattended_ = true;
        TaskWorker worker(lineConfig(c.waitMs, c.quietMs), state, odbc_, host, serialLinkFactory(), folder());
        ASSERT_TRUE(worker.begin());
        std::vector<Misbehaviour> script = c.script;
        script.resize(40, c.then);
        sim_->setReplyScript(script);
        for (int i = 0; i < 5 && queuedTaskCount() > 0; ++i) worker.pass();
        worker.end();
        EXPECT_EQ(carriedOut().count(2), 0u);
        EXPECT_THAT(queuedTaskIds(), ::testing::Contains(2)) << "task 2 kept";
        EXPECT_EQ(host.logLines().filter(QStringLiteral("Задание №2 (тип 1, место 2, запись 2) выполнено")).size(), 0);
        expectNothingDeletedUnaccepted();
    }
}

namespace {

const char* shapeName(Misbehaviour how) {
    switch (how) {
    case Misbehaviour::None: return "clean";
    case Misbehaviour::AnswerZero: return "refused";
    case Misbehaviour::AnswerLate: return "late inside wait+quiet";
    case Misbehaviour::CorruptCheck: return "bad check byte";
    case Misbehaviour::Silent: return "silent";
    case Misbehaviour::LengthZero: return "lone 0 byte";
    case Misbehaviour::AnswerSplit: return "split";
    case Misbehaviour::GarbageAfter: return "garbage after";
    case Misbehaviour::StrayFirst: return "stray byte first";
    case Misbehaviour::AnswerTwice: return "answered twice";
    case Misbehaviour::AnswerVeryLate: return "later than wait+quiet";
    }
    return "?";
}

unsigned propertySeed() {
    if (const QByteArray fixed = qgetenv("OSTREL_LINE_SEED"); !fixed.isEmpty()) return fixed.toUInt();
    return std::random_device{}();
}

}  // namespace

// Thousands of tasks against a device whose every answer may come late (inside the wait and quiet time, or
// after it), split, twice, after a stray byte, with garbage after it or a bad check byte, refused, or not at
// all. Every task is credited exactly once and deleted only after the head-end carried it out; the head-end
// carries out a task again only right after itself (a frame sent again because its answer was unusable),
// so its slot table ends as the queue's order says. The timings are scaled down; the faults keep their
// places relative to them. OSTREL_LINE_SEED repeats a run, OSTREL_LINE_TASKS sets its size.
TEST_F(OstrelLineFaults, ThousandsOfTasksUnderRandomLineFaultsAreCreditedOnceAndNeverLost) {
    const unsigned seed = propertySeed();
    const int tasks = qEnvironmentVariableIsSet("OSTREL_LINE_TASKS") ? qEnvironmentVariableIntValue("OSTREL_LINE_TASKS") : 2000;
    constexpr int kSlots = 40, kWaitMs = 40, kQuietMs = 40, kGuardMs = 10, kJitterMs = 25;
    std::printf("line faults: seed %u (OSTREL_LINE_SEED=%u repeats this run), %d tasks\n", seed, seed, tasks);

    headend::Simulator::Options options = simOptions();
    options.lateDelayMs = kWaitMs + 10;                        // late: inside wait + quiet
    options.veryLateDelayMs = kWaitMs + kQuietMs + kGuardMs + 5;  // after wait + quiet (and its guard gap)
    options.strayAnswerMs = 5;                                 // the real answer still inside the wait
    options.splitGapMs = 8;                                    // within the byte gap
    options.duplicateGapMs = 1;                                // within the guard gap
    options.jitterMs = kJitterMs;
    startSim(options);
    host_.unattended_ = true;
    ServerConfig config = lineConfig(kWaitMs, kQuietMs);
    config.ByteGapMs = 20;
    config.GuardMs = kGuardMs;
    config.FirstPauseMs = 5;
    config.RefusalLimit = 1 << 30;  // refusals here are passing ones: nothing is set aside

    std::map<std::int32_t, headend::SlotRecord> expected;
    for (int first = 1; first <= tasks; first += 500) {
        QString values;
        for (int n = first; n < first + 500 && n <= tasks; ++n) {
            const int slot = 1 + n % kSlots;
            values += QStringLiteral("%1(%2,%3,%4,1,%5,%6,%7)")
                          .arg(values.isEmpty() ? QString() : QStringLiteral(","))
                          .arg(n).arg(slot).arg(n).arg(kSlots).arg(n & 0xFFFF).arg(n);
            headend::SlotRecord r;
            r.record = 2 * n - 2;
            r.words[0] = static_cast<std::uint16_t>(n);
            r.balance = n;
            expected[slot] = r;
        }
        kavrin::test::exec(QStringLiteral("insert into zadaniya (id,n_mesta,n_Rec,n_zadaniya,count_mest,`64_1`,balans) "
                                          "values %1").arg(values));
    }
    queued_ = tasks;
    TaskWorker& worker = startWorker(config);
    sim_->setReplyMix({{Misbehaviour::None, 80}, {Misbehaviour::AnswerZero, 3}, {Misbehaviour::AnswerLate, 2},
                       {Misbehaviour::AnswerVeryLate, 2}, {Misbehaviour::AnswerSplit, 3}, {Misbehaviour::GarbageAfter, 2},
                       {Misbehaviour::CorruptCheck, 2}, {Misbehaviour::Silent, 2}, {Misbehaviour::LengthZero, 1},
                       {Misbehaviour::StrayFirst, 2}, {Misbehaviour::AnswerTwice, 2}},
                      seed);
    const auto started = std::chrono::steady_clock::now();
    for (int passes = 0; queuedTaskCount() > 0 && passes < 20 * tasks; ++passes) worker.pass();
    worker.end();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    // Credited: the worker's own line for each task it deleted as carried out.
    static const QRegularExpression doneLine(QStringLiteral("^Задание №(\\d+) \\(тип 1, .*\\) выполнено$"));
    std::map<int, int> credited;
    for (const QString& line : host_.logLines())
        if (const QRegularExpressionMatch m = doneLine.match(line); m.hasMatch()) ++credited[m.captured(1).toInt()];
    const std::map<int, int> done = carriedOut();
    std::vector<int> order;  // the head-end's sequence with each run of one task taken once
    for (const auto& packet : sim_->state().taskPackets) {
        const int id = (static_cast<std::int32_t>(packet[9] | packet[10] << 8 | packet[11] << 16 | packet[12] << 24) + 2) / 2;
        if (order.empty() || order.back() != id) order.push_back(id);
    }
    int creditedOnce = 0, lost = 0, repeats = 0, tasksRepeated = 0;
    for (int id = 1; id <= tasks; ++id) {
        const int c = credited.count(id) ? credited.at(id) : 0, d = done.count(id) ? done.at(id) : 0;
        creditedOnce += c == 1;
        lost += c > 0 && d == 0;
        repeats += std::max(d - 1, 0);
        tasksRepeated += d > 1;
    }
    int taskFramesSent = 0, queries = 0;
    for (const auto& f : sim_->received()) (f.command == kTaskCommand ? taskFramesSent : queries) += 1;
    std::printf("head-end: %d task frames and %d information queries received; answers:", taskFramesSent, queries);
    for (const auto& [how, count] : sim_->answerShapes()) std::printf(" %s %d,", shapeName(how), count);
    std::printf("\nhead-end: %zu carried out, %d tasks carried out more than once (%d repeats, each right after "
                "itself); credited once %d of %d, lost %d, still queued %d; %.0f s\n",
                sim_->state().taskPackets.size(), tasksRepeated, repeats, creditedOnce, tasks, lost, queuedTaskCount(),
                seconds);

    EXPECT_EQ(queuedTaskCount(), 0);
    EXPECT_EQ(creditedOnce, tasks) << "every task credited exactly once";
    EXPECT_EQ(lost, 0) << "no task deleted that the head-end did not carry out";
    std::vector<int> queueOrder(static_cast<std::size_t>(tasks));
    std::iota(queueOrder.begin(), queueOrder.end(), 1);
    EXPECT_TRUE(order == queueOrder) << "carried out in queue order, a task repeated only right after itself";
    EXPECT_TRUE(sim_->slots() == expected);
}
