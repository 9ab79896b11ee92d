// The simulated head-end as the task server meets it: task packets kept as head-end state, misbehaviour
// on request, pacing, the JSON dump, and the headend-sim program itself.
#include "CDvbComm.h"
#include "SimFixture.h"
#include "SlotTableFile.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>
#include <sys/wait.h>

namespace {

using Bytes = std::vector<std::uint8_t>;
using headend::Misbehaviour;
using simtest::elapsedMs;

// Appends v low byte first through its unsigned form: 1 gives 01 00 00 00, and -150 gives its
// two's complement bytes.
void put32(Bytes& b, std::int32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i)));
}
// Appends 62 words counting up from first, each low byte first: a first word of 0x100 gives 0x100
// to 0x13D.
void putWords(Bytes& b, std::uint16_t first) {
    for (int i = 0; i < 62; ++i) {
        const std::uint16_t w = static_cast<std::uint16_t>(first + i);
        b.push_back(static_cast<std::uint8_t>(w));
        b.push_back(static_cast<std::uint8_t>(w >> 8));
    }
}
// Builds a type 1 packet: type byte, count, slot, record, 62 words and balance, 1 + 3 × 4 + 124 +
// 4 = 141 bytes.
Bytes type1(std::int32_t count, std::int32_t slot, std::int32_t record, std::uint16_t firstWord, std::int32_t balance) {
    Bytes b {1};
    put32(b, count);
    put32(b, slot);
    put32(b, record);
    putWords(b, firstWord);
    put32(b, balance);
    return b;
}
// Builds a type 2 packet of 9 bytes: type, count and slot.
Bytes type2(std::int32_t count, std::int32_t slot) {
    Bytes b {2};
    put32(b, count);
    put32(b, slot);
    return b;
}
// Builds a type 3 packet: type, a stream-count byte and 62 words, 126 bytes.
Bytes type3(std::uint8_t streams, std::uint16_t firstWord) {
    Bytes b {3, streams};
    putWords(b, firstWord);
    return b;
}

// What the task server does with one packet: command 173, then a one-byte answer within the time-out.
int sendTask(CDvbComm& link, const Bytes& packet, int timeoutMs = 2000) {
    link.WritePack(1, 173, packet.data(), static_cast<unsigned>(packet.size()));
    unsigned char answer = 0;
    unsigned int length = 0;
    // Gives -1 for no reply or for one that is not a single byte; otherwise the answer byte, 1
    // where the tests expect acceptance and 0 where they expect a refusal.
    if (!link.ReadPack(&answer, 1, length, timeoutMs) || length != 1) return -1;
    return answer;
}

// A link whose receive queue the test can empty.
struct FlushableLink : CDvbComm {
    using CDvbComm::CDvbComm;
    using CComPort::Flush;
};

class SimulatorTest : public simtest::SimTest {};

TEST_F(SimulatorTest, TaskPacketsBecomeTheHeadEndState) {
    startSim();
    CDvbComm link(0);
    // Slot 3 of 10, record 4, words from 0x100, balance -150.
    ASSERT_EQ(sendTask(link, type1(10, 3, 4, 0x100, -150)), 1);
    ASSERT_EQ(sendTask(link, type1(10, 1, 0, 0x200, 500)), 1);
    ASSERT_EQ(sendTask(link, type3(62, 0x8000)), 1);

    auto state = sim().state();
    EXPECT_EQ(state.slotCount, 10);
    ASSERT_EQ(state.slots.size(), 2u);
    // Slots are keyed by number: at(3) is slot 3, not the third entry.
    const headend::SlotRecord& third = state.slots.at(3);
    EXPECT_EQ(third.record, 4);
    EXPECT_EQ(third.balance, -150);
    EXPECT_EQ(third.words[0], 0x100);
    EXPECT_EQ(third.words[61], 0x100 + 61);
    ASSERT_TRUE(state.scramblingMap);
    EXPECT_EQ(state.scramblingMap->streams, 62);
    EXPECT_EQ(state.scramblingMap->words[1], 0x8001);
    EXPECT_EQ(state.taskPackets.size(), 3u);

    // A slot delete leaves a zero record; a smaller slot count drops the slots above it.
    ASSERT_EQ(sendTask(link, type2(10, 3)), 1);
    EXPECT_EQ(sim().slots().at(3), headend::SlotRecord {});
    ASSERT_EQ(sendTask(link, type2(2, 2)), 1);
    state = sim().state();
    EXPECT_EQ(state.slotCount, 2);
    EXPECT_EQ(state.slots.count(3), 0u);
    // Slot 1 lies under the new count of 2 and keeps the 500 it got from the second packet.
    EXPECT_EQ(state.slots.at(1).balance, 500);
}

// Builds one table line: slot, record, balance and 62 words, the first being firstWord and the
// rest 0.
std::string slotLine(int slot, int record, int balance, int firstWord) {
    std::string line = std::to_string(slot) + ' ' + std::to_string(record) + ' ' + std::to_string(balance);
    for (int i = 0; i < 62; ++i) line += ' ' + std::to_string(i == 0 ? firstWord : 0);
    return line + '\n';
}

TEST_F(SimulatorTest, StartsWithTheSlotTableOfItsFile) {
    // A comment line and a blank line between the slots are accepted.
    std::istringstream file("# slot record balance words\n" + slotLine(1, 8, 15000, 7) + "\n" +
                            slotLine(2, 16, -2500, 3));
    headend::DeviceConfig device;
    std::string error;
    ASSERT_TRUE(headend::readSlotTable(file, device, &error)) << error;
    startSim({device});
    EXPECT_EQ(sim().slotCount(), 2);
    EXPECT_EQ(sim().slots().at(2).balance, -2500);
    EXPECT_EQ(sim().slots().at(2).record, 16);

    // A task for one slot leaves the others as they were loaded.
    CDvbComm link(0);
    ASSERT_EQ(sendTask(link, type1(2, 2, 16, 0x10, 0)), 1);
    EXPECT_EQ(sim().slots().at(1).words[0], 7);
    EXPECT_EQ(sim().slots().at(1).balance, 15000);

    // Refused lines: four fields only, slot 0, a word of 70000 above the 16-bit 65535, and an x
    // inserted at index 2 so the record reads x8.
    for (const std::string bad : {std::string("1 8 100 7\n"), slotLine(0, 8, 0, 1), slotLine(1, 8, 0, 70000),
                                  slotLine(1, 8, 0, 1).insert(2, "x")}) {
        std::istringstream in(bad);
        headend::DeviceConfig refused;
        EXPECT_FALSE(headend::readSlotTable(in, refused, &error)) << bad;
        EXPECT_EQ(error, "slot table line 1: expected slot, record, balance and 62 words");
    }
}

TEST_F(SimulatorTest, MalformedTaskPacketsAreRefused) {
    startSim();
    CDvbComm link(0);
    // 140 bytes, one short of type 1.
    Bytes shortType1 = type1(10, 1, 0, 0, 0);
    shortType1.pop_back();
    const struct {
        const char* name;
        Bytes packet;
    } cases[] = {{"type 1 one byte short", shortType1},
                 {"type 2 of type 1's length", [] { Bytes b = type1(10, 1, 0, 0, 0); b[0] = 2; return b; }()},
                 {"slot beyond the count", type1(2, 3, 0, 0, 0)},
                 {"slot 0", type2(5, 0)},
                 {"unknown type", Bytes {4, 0, 0}},
                 {"empty", Bytes {}}};
    for (const auto& c : cases) EXPECT_EQ(sendTask(link, c.packet), 0) << c.name;
    // A refused packet changes nothing: no packet is kept, and the slot count stays 0.
    EXPECT_TRUE(sim().state().taskPackets.empty());
    EXPECT_EQ(sim().slotCount(), 0);
}

TEST_F(SimulatorTest, MisbehavioursAsTheSenderSeesThem) {
    startSim();
    sim().setLateDelayMs(300);
    FlushableLink link(0);
    const struct {
        Misbehaviour how;
        int answer;   // what the sender gets with a 150 ms time-out
        bool stored;  // whether the head-end kept the packet
    } cases[] = {
        {Misbehaviour::None, 1, true},         {Misbehaviour::AnswerZero, 0, false},
        {Misbehaviour::AnswerLate, -1, true},  {Misbehaviour::CorruptCheck, -1, true},
        {Misbehaviour::Silent, -1, false},     {Misbehaviour::LengthZero, -1, false},
    };
    // Each case writes its own slot, so the stored check sees only that case's packet.
    int slot = 0;
    for (const auto& c : cases) {
        ++slot;
        sim().setMisbehaviour(c.how, 1);
        EXPECT_EQ(sendTask(link, type1(10, slot, slot, 0, 0), 150), c.answer) << static_cast<int>(c.how);
        // A late answer, 300 ms after a 150 ms wait that has already ended, arrives within this
        // 400 ms sleep and is then flushed.
        std::this_thread::sleep_for(std::chrono::milliseconds(c.how == Misbehaviour::AnswerLate ? 400 : 0));
        link.Flush();  // a late answer must not be taken for the next one
        EXPECT_EQ(sim().slots().count(slot), c.stored ? 1u : 0u) << static_cast<int>(c.how);
        // type2(10, 10) zeroes slot 10, which no case used, with the default 2000 ms wait.
        EXPECT_EQ(sendTask(link, type2(10, 10)), 1) << "after " << static_cast<int>(c.how) << " the device behaves";
    }
}

// What the line carries, byte by byte with the milliseconds since the request went out, for the faults a
// device may commit after carrying a task out: a stray byte before its answer, the answer twice, the answer
// long after any wait. The head-end counts the shape of each answer it gave.
struct LineByte {
    std::uint8_t value;
    long long ms;
};

// Exposes the link's single-byte reads, so a test sees raw bytes with their timing, outside frame
// handling.
struct RawLink : CDvbComm {
    using CDvbComm::CDvbComm;
    // Every byte until the line has been quiet for `quietMs`, for at most `limitMs`.
    std::vector<LineByte> listen(int quietMs, int limitMs = 2000) {
        const auto start = std::chrono::steady_clock::now();
        std::vector<LineByte> out;
        // Stops when no byte arrives within quietMs, when limitMs has passed, or when a read
        // fails; the limit is checked only between bytes, so the last wait can run past it by up
        // to quietMs.
        while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(limitMs) && WaitReadable(quietMs)) {
            const int b = ReadByte();
            if (b < 0) break;
            out.push_back({static_cast<std::uint8_t>(b), std::chrono::duration_cast<std::chrono::milliseconds>(
                                                              std::chrono::steady_clock::now() - start)
                                                              .count()});
        }
        return out;
    }
};

Bytes valuesOf(const std::vector<LineByte>& bytes) {
    Bytes v;
    for (const LineByte& b : bytes) v.push_back(b.value);
    return v;
}

TEST_F(SimulatorTest, FaultsAfterCarryingOutAsTheLineCarriesThem) {
    headend::Simulator::Options options;
    // Built here rather than by startSim so that its fault timings can be set; it goes into m_Sim,
    // which the test then reaches through sim().
    options.directory = m_Dir.path();
    options.strayAnswerMs = 120;
    options.duplicateGapMs = 3;
    options.veryLateDelayMs = 250;
    m_Sim = std::make_unique<headend::Simulator>(options);
    ASSERT_TRUE(m_Sim->start());
    RawLink link(0);
    // How an accepted answer appears on the line, byte for byte.
    const Bytes accepted {0x02, 0x01, 0x03};
    int slot = 0;
    for (Misbehaviour how : {Misbehaviour::StrayFirst, Misbehaviour::AnswerTwice, Misbehaviour::AnswerVeryLate}) {
        SCOPED_TRACE(static_cast<int>(how));
        sim().setMisbehaviour(how, 1);
        const Bytes packet = type1(10, ++slot, slot, 0, 0);
        link.WritePack(1, 173, packet.data(), static_cast<unsigned>(packet.size()));
        // Listening ends 400 ms after the last byte, long enough to catch the very late answer at
        // 250 ms.
        const std::vector<LineByte> line = link.listen(400);
        EXPECT_EQ(sim().slots().count(slot), 1u) << "carried out";
        switch (how) {
        case Misbehaviour::StrayFirst:
            // A stray byte, then the accepted answer at least the 120 ms stray delay later.
            ASSERT_EQ(line.size(), 4u);
            EXPECT_EQ(valuesOf({line.begin() + 1, line.end()}), accepted);
            EXPECT_GE(line[1].ms - line[0].ms, 120) << "the answer comes after the stray delay";
            break;
        case Misbehaviour::AnswerTwice:
            EXPECT_EQ(valuesOf(line), (Bytes {0x02, 0x01, 0x03, 0x02, 0x01, 0x03}));
            break;
        default:
            // A very late answer starts no earlier than the 250 ms of veryLateDelayMs.
            EXPECT_EQ(valuesOf(line), accepted);
            ASSERT_FALSE(line.empty());
            EXPECT_GE(line[0].ms, 250);
        }
    }
    // A babbling line carries bytes nobody asked for, until it is told to stop.
    sim().setBabble(20);
    // A 300 ms listen while babbling gets at least six bytes.
    EXPECT_GE(link.listen(200, 300).size(), 6u);
    sim().setBabble(0);
    // Drains bytes still on their way, so the empty 150 ms listen after it checks only for new
    // ones.
    link.listen(100);
    EXPECT_TRUE(link.listen(150).empty());

    // One answer of each faulty shape was given, one per packet above.
    const std::map<Misbehaviour, int> shapes = sim().answerShapes();
    EXPECT_EQ(shapes, (std::map<Misbehaviour, int> {
                          {Misbehaviour::StrayFirst, 1}, {Misbehaviour::AnswerTwice, 1}, {Misbehaviour::AnswerVeryLate, 1}}));
}

TEST_F(SimulatorTest, MisbehaviourCanBeAimedAtOneDevice) {
    headend::DeviceConfig second;
    second.address = 2;
    // The first, default device answers at address 1, as GetInfo(1) shows.
    startSim({headend::DeviceConfig {}, second});
    // Count -1 keeps the fault on until it is replaced, and the third argument aims it at device 2
    // only.
    sim().setMisbehaviour(Misbehaviour::Silent, -1, 2);
    CDvbComm link(0);
    RP_GETINFO info {};
    EXPECT_TRUE(link.GetInfo(1, &info));
    EXPECT_FALSE(link.GetInfo(2, &info));
    sim().setMisbehaviour(Misbehaviour::None);
    EXPECT_TRUE(link.GetInfo(2, &info));
}

TEST_F(SimulatorTest, PacedRepliesTakeTheLineTimeOfTheFrame) {
    startSim();
    sim().setPaced(true);
    CDvbComm link(0);
    const Bytes packet = type1(10, 1, 0, 0, 0);
    int answer = -1;
    // 145 request bytes and 3 reply bytes at 38,400 bit/s take 38.5 ms on a real line.
    const long long ms = elapsedMs([&] { answer = sendTask(link, packet); });
    EXPECT_EQ(answer, 1);
    EXPECT_GE(ms, 38);
}

TEST_F(SimulatorTest, StateDumpsAsJson) {
    startSim();
    CDvbComm link(0);
    ASSERT_EQ(sendTask(link, type1(4, 2, 6, 0, -1)), 1);
    const std::string json = sim().stateJson();
    EXPECT_NE(json.find("\"slotCount\":4"), std::string::npos) << json;
    // type1 with first word 0 stores words 0, 1, 2 and on; with no type 3 packet the map is null.
    EXPECT_NE(json.find("{\"slot\":2,\"record\":6,\"balance\":-1,\"words\":[0,1,2,"), std::string::npos) << json;
    EXPECT_NE(json.find("\"scramblingMap\":null"), std::string::npos) << json;
    EXPECT_EQ(json.front(), '{');
    EXPECT_EQ(json.back(), '}');
}

TEST_F(SimulatorTest, StopRemovesTheLinkAndAStaleLinkIsReplaced) {
    const auto link = m_Dir.path() / "COM1";
    // A dangling COM1 link, which start must replace with one to the simulator's terminal.
    std::filesystem::create_symlink("/nonexistent", link);
    startSim();
    EXPECT_EQ(std::filesystem::read_symlink(link).string(), sim().terminalPath());
    sim().stop();
    // symlink_status tests the link itself, so a link left dangling would still count as existing.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));

    // A regular file at COM1 is not replaced: start fails with an error calling it not a link.
    std::FILE* f = std::fopen(link.c_str(), "w");
    std::fclose(f);
    headend::Simulator::Options options;
    options.directory = m_Dir.path();
    headend::Simulator other(options);
    std::string error;
    EXPECT_FALSE(other.start(&error));
    EXPECT_NE(error.find("not a link"), std::string::npos) << error;
}

// Runs the program with arguments; returns its exit status and what it printed.
struct ProgramRun {
    int status;
    std::string out;
};
// Standard error is merged into the captured output, and status is -1 when the program did not
// exit normally.
ProgramRun runProgram(const std::string& args) {
    std::FILE* p = ::popen((std::string(HEADEND_SIM_PROGRAM) + " " + args + " 2>&1").c_str(), "r");
    std::string out;
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    const int status = ::pclose(p);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

TEST(HeadendSimProgram, HelpAndBadOptions) {
    const ProgramRun help = runProgram("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Usage: headend-sim"), std::string::npos);
    EXPECT_NE(help.out.find("--misbehave"), std::string::npos);

    // An unknown option, addresses 0 and 254, a non-numeric port, an unknown misbehaviour and
    // --dir without its value each exit with 2 and a hint.
    for (const char* bad : {"--bogus", "--address 0", "--address 254", "--port x", "--misbehave sometimes", "--dir"}) {
        const ProgramRun r = runProgram(bad);
        EXPECT_EQ(r.status, 2) << bad;
        EXPECT_NE(r.out.find("Try 'headend-sim --help'"), std::string::npos) << bad;
    }
}

TEST(HeadendSimProgram, ServesALinkUntilStoppedThenPrintsTheState) {
    simtest::TempWorkDir dir;
    const std::string out = (dir.path() / "out.txt").string();
    // The child runs the program with stdout redirected to out.txt, serving COM2 for address 5 and
    // saving its state to state.json; _exit(127) is reached only if execl fails.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        std::freopen(out.c_str(), "w", stdout);
        ::execl(HEADEND_SIM_PROGRAM, "headend-sim", "-d", dir.path().c_str(), "-p", "2", "-a", "5", "--state",
                "state.json", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // Waits up to 200 × 10 ms = 2 s for the program to create its COM2 link.
    for (int i = 0; i < 200 && !std::filesystem::exists(dir.path() / "COM2"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    {
        // Index 1 opens COM2; the block closes the link before the program is stopped.
        CDvbComm link(1);
        ASSERT_TRUE(link.PortOk());
        // type2(7, 7) is the 9-byte packet that sets the slot count to 7.
        link.WritePack(5, 173, type2(7, 7).data(), 9);
        unsigned char answer = 0;
        unsigned int length = 0;
        EXPECT_TRUE(link.ReadPack(&answer, 1, length, 2000));
        EXPECT_EQ(answer, 1);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the program refreshes its state file
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // SIGTERM ends the program with status 0, and its COM2 link is removed.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(dir.path() / "COM2")));

    std::ifstream printed(out), file(dir.path() / "state.json");
    const std::string text((std::istreambuf_iterator<char>(printed)), {});
    const std::string saved((std::istreambuf_iterator<char>(file)), {});
    // -p 2 shows as port index 1 in what the program prints, and both the printed and the saved
    // state carry the new slot count.
    EXPECT_NE(text.find("(port index 1)"), std::string::npos) << text;
    EXPECT_NE(text.find("\"slotCount\":7"), std::string::npos) << text;
    EXPECT_NE(saved.find("\"slotCount\":7"), std::string::npos) << saved;
}

}  // namespace
