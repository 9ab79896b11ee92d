// The serial port over a pseudo-terminal: naming, check sums, words, time-outs, flushing, and a dead line.
#include "CComPort.h"
#include "CMyTimer.h"
#include "TempWorkDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using simtest::elapsedMs;
using simtest::TempWorkDir;

// The far end of the line: the master side of a pseudo-terminal whose terminal side is linked as COM<n>.
class PtyPeer {
public:
    explicit PtyPeer(const std::filesystem::path& dir, int comNumber = 1)
        : PtyPeer(dir, "COM" + std::to_string(comNumber)) {}
    // Linked under any name, e.g. as the system's own port "ttyS0".
    PtyPeer(const std::filesystem::path& dir, const std::string& linkName) {
        m_Master = ::posix_openpt(O_RDWR | O_NOCTTY);
        ::grantpt(m_Master);
        ::unlockpt(m_Master);
        const std::string name = ::ptsname(m_Master);
        // Held open and raw so that the line neither echoes nor hangs up before the port opens it.
        m_Slave = ::open(name.c_str(), O_RDWR | O_NOCTTY);
        termios tio {};
        ::tcgetattr(m_Slave, &tio);
        ::cfmakeraw(&tio);
        ::tcsetattr(m_Slave, TCSANOW, &tio);
        std::filesystem::create_symlink(name, dir / linkName);
    }
    ~PtyPeer() { hangUp(); }
    // The far end goes away (a cable pulled, a device switched off, a peer program ended).
    void hangUp() {
        if (m_Slave >= 0) ::close(m_Slave);
        if (m_Master >= 0) ::close(m_Master);
        m_Slave = m_Master = -1;
    }
    void send(const std::vector<unsigned char>& bytes) const {
        ASSERT_EQ(::write(m_Master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    // Whatever arrives within `ms` after the last byte.
    std::vector<unsigned char> take(int ms = 100) const {
        std::vector<unsigned char> out;
        unsigned char buf[4096];
        pollfd p {m_Master, POLLIN, 0};
        while (::poll(&p, 1, ms) > 0 && (p.revents & POLLIN)) {
            const ssize_t n = ::read(m_Master, buf, sizeof buf);
            if (n <= 0) break;
            out.insert(out.end(), buf, buf + n);
        }
        return out;
    }

private:
    int m_Master = -1;
    int m_Slave = -1;
};

// Opens the protected check-sum members for inspection.
class TestPort : public CComPort {
public:
    using CComPort::CComPort;
    using CComPort::Flush;
    using CComPort::GetRxCrc;
    using CComPort::GetTxCrc;
    using CComPort::StartRxCrc;
    using CComPort::StartTxCrc;
};

class ComPortTest : public ::testing::Test {
protected:
    TempWorkDir dir;
    PtyPeer peer {dir.path()};
    TestPort port {0, 38400};
};

TEST(ComPortNaming, IndexMapsToComFileInWorkingDirectoryElseSerialDevice) {
    TempWorkDir dir;
    const std::string system = dir.path().string() + "/ttyS";
    EXPECT_EQ(CComPort::DeviceNameFor(0), system + "0");
    PtyPeer first(dir.path(), 1), tenth(dir.path(), 10);
    EXPECT_EQ(CComPort::DeviceNameFor(0), "COM1");
    EXPECT_EQ(CComPort::DeviceNameFor(9), "COM10");
    EXPECT_EQ(CComPort::DeviceNameFor(4), system + "4");
    EXPECT_TRUE(CComPort(9, 38400).PortOk());

    PtyPeer systemPort(dir.path(), std::string("ttyS2"));
    EXPECT_TRUE(CComPort(2, 38400).PortOk()) << "without a COM3 entry the system's device is used";
}

// COM1 that leads nowhere (an adapter unplugged, a link left by an old installation) is a port that does
// not open; the PC's own first port, although it works, is never opened in its place.
TEST(ComPortNaming, ABrokenComLinkDoesNotFallBackToTheSystemPort) {
    TempWorkDir dir;
    PtyPeer systemPort(dir.path(), std::string("ttyS0"));
    ASSERT_TRUE(CComPort(0, 38400).PortOk());
    std::filesystem::create_symlink(dir.path() / "gone" / "ttyUSB0", dir.path() / "COM1");
    EXPECT_EQ(CComPort::DeviceNameFor(0), "COM1");
    CComPort port(0, 38400);
    EXPECT_FALSE(port.PortOk());
    EXPECT_EQ(systemPort.take(50), std::vector<unsigned char> {});
}

TEST(ComPortNaming, AFileThatIsNoTerminalIsNotAPort) {
    TempWorkDir dir;
    { std::FILE* f = std::fopen("COM1", "w"); std::fclose(f); }
    EXPECT_FALSE(CComPort(0, 38400).PortOk());
}

TEST(ComPortClosed, EveryOperationIsHarmless) {
    TempWorkDir dir;
    TestPort port(40, 38400);  // neither COM41 nor /dev/ttyS40 exists
    ASSERT_FALSE(port.PortOk());
    port.StartTxCrc();
    port.WriteByte(0x55);
    port.WriteWord(0x1234);
    unsigned char buf[2] = {1, 2};
    EXPECT_FALSE(port.WriteBuf(buf, 2));
    EXPECT_EQ(port.GetTxCrc(), 0);
    EXPECT_EQ(port.ReadByte(), -1);
    EXPECT_EQ(port.ReadWord(), -1);
    EXPECT_FALSE(port.ReadBuf(buf, 1));
    EXPECT_TRUE(port.ReadBuf(buf, 0));
    port.Dtr(true);
    port.Rts(true);
    port.Flush();
}

TEST_F(ComPortTest, TransmitSumIsTheLowByteOfEverythingWritten) {
    ASSERT_TRUE(port.PortOk());
    port.StartTxCrc();
    port.WriteByte(0x71);
    port.WriteByte(0x05);
    EXPECT_EQ(port.GetTxCrc(), 0x76);

    port.StartTxCrc();
    const unsigned char bytes[] = {0xFF, 0xFF};  // sum 0x1FE
    EXPECT_TRUE(port.WriteBuf(bytes, 2));
    EXPECT_EQ(port.GetTxCrc(), 0xFE);

    port.StartTxCrc();
    port.WriteByte(0x1AB);  // only the low byte goes out, and the sum grows by it modulo 256
    EXPECT_EQ(port.GetTxCrc(), 0xAB);
    port.WriteWord(0x1234);
    EXPECT_EQ(peer.take(), (std::vector<unsigned char> {0x71, 0x05, 0xFF, 0xFF, 0xAB, 0x34, 0x12}));
}

TEST_F(ComPortTest, WordsAreLittleEndianAndAHalfWordStillCounts) {
    port.StartRxCrc();
    peer.send({0x34, 0x12});
    EXPECT_EQ(port.ReadWord(), 0x1234);
    EXPECT_EQ(port.GetRxCrc(), 0x46);

    port.StartRxCrc();
    peer.send({0x34});
    EXPECT_EQ(port.ReadWord(), -1);
    EXPECT_EQ(port.GetRxCrc(), 0x34);
}

TEST_F(ComPortTest, ReadBufTakesExactlyTheCountAndLeavesTheRest) {
    peer.send({1, 2, 3, 4, 5});
    unsigned char buf[3] = {};
    port.StartRxCrc();
    ASSERT_TRUE(port.ReadBuf(buf, 3));
    EXPECT_EQ(std::vector<unsigned char>(buf, buf + 3), (std::vector<unsigned char> {1, 2, 3}));
    EXPECT_EQ(port.GetRxCrc(), 6);
    EXPECT_EQ(port.ReadByte(), 4);
    EXPECT_EQ(port.ReadByte(), 5);
    EXPECT_EQ(port.ReadByte(), -1);
}

TEST_F(ComPortTest, AMissingByteEndsAReadAfterAboutTwentyMilliseconds) {
    long long ms = elapsedMs([&] { EXPECT_EQ(port.ReadByte(), -1); });
    EXPECT_GE(ms, 15);

    // A byte that arrives inside a wait is taken. The reads follow one another, so the byte lands inside one of
    // them however late a loaded machine runs the sender.
    std::thread late([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        peer.send({0x42});
    });
    int got = -1;
    for (int i = 0; i < 250 && got == -1; ++i) got = port.ReadByte();
    EXPECT_EQ(got, 0x42);
    late.join();
}

TEST_F(ComPortTest, FlushDiscardsWhatIsWaiting) {
    peer.send({9, 9, 9});
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    port.Flush();
    EXPECT_EQ(port.ReadByte(), -1);
}

// Once the far end hung up, every read, wait and write fails at once and says so, instead of counting the
// hang-up as "nothing yet".
TEST_F(ComPortTest, AHungUpLineFailsEveryOperationAtOnce) {
    EXPECT_EQ(port.ReadByte(), -1);
    EXPECT_FALSE(port.LineLost()) << "a quiet line is not a lost one";
    peer.hangUp();
    EXPECT_EQ(port.ReadByte(), -1);
    EXPECT_TRUE(port.LineLost());
    EXPECT_FALSE(port.WaitReadable(60000)) << "must not wait for a byte that cannot come";
    unsigned char buf[4] = {};
    EXPECT_FALSE(port.ReadBuf(buf, 4));
    EXPECT_FALSE(port.WriteBuf(buf, 4));
    EXPECT_TRUE(port.PortOk()) << "the device stays open until the object goes";
}

TEST(ComPortWrite, AWriteToALineThatTakesNothingGivesUpInsteadOfHanging) {
    TempWorkDir dir;
    PtyPeer peer(dir.path());
    // Nobody reads the far end: the pseudo-terminal's queue fills and stays full. A fast rate keeps the
    // stall time-out short.
    CComPort port(0, 921600);
    std::vector<unsigned char> big(1 << 20, 0x5A);
    bool ok = true;
    const long long ms = elapsedMs([&] { ok = port.WriteBuf(big.data(), static_cast<int>(big.size())); });
    EXPECT_FALSE(ok);
    EXPECT_LT(ms, 60000) << "a dead line must not block the writer for long";
}

TEST(MyTimer, DeadlinesOnTheMonotonicClock) {
    EXPECT_TRUE(CMyTimer(-1).Elapse());
    EXPECT_EQ(CMyTimer(-5).Remaining(), 0);

    const CMyTimer zero(0);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(zero.Elapse());

    const CMyTimer t(50);
    EXPECT_LE(t.Remaining(), 50);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_TRUE(t.Elapse());
    EXPECT_EQ(t.Remaining(), 0);
}

}  // namespace
