// Which device the port leads to: the task frames go only to the head-end that answered the information
// query first, never to another program that a port name (a pseudo-terminal or ttyUSB number, the computer's
// own serial port) now leads to.
#include "DeviceTestFixture.h"

#include <QThread>
#include <cstdlib>
#include <fcntl.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

using namespace ostrel;
using namespace ostrel::test;

namespace {

int ptyNumber(const std::string& path) { return std::atoi(path.substr(path.rfind('/') + 1).c_str()); }

// A pseudo-terminal of another program: it takes whatever comes and answers nothing.
class SilentProgram {
public:
    SilentProgram() {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
        char name[128] = {};
        if (::ptsname_r(master_, name, sizeof name) != 0) return;
        path_ = name;
        // Its own end stays open and raw, so that the line neither echoes nor hangs up.
        slave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
        termios tio {};
        ::tcgetattr(slave_, &tio);
        ::cfmakeraw(&tio);
        ::tcsetattr(slave_, TCSANOW, &tio);
        ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    }
    ~SilentProgram() {
        for (int fd : {master_, slave_})
            if (fd >= 0) ::close(fd);
    }
    const std::string& path() const { return path_; }
    // Everything it has been sent so far.
    std::vector<std::uint8_t> received() {
        std::uint8_t buf[4096];
        for (ssize_t n; (n = ::read(master_, buf, sizeof buf)) > 0;) bytes_.insert(bytes_.end(), buf, buf + n);
        return bytes_;
    }

private:
    int master_ = -1, slave_ = -1;
    std::string path_;
    std::vector<std::uint8_t> bytes_;
};

// Whether the bytes hold a task frame to the device.
bool holdsTaskFrame(const std::vector<std::uint8_t>& bytes) {
    for (std::size_t i = 0; i + 3 < bytes.size(); ++i)
        if (bytes[i] == 0x71 && bytes[i + 2] == kDeviceAddress && bytes[i + 3] == kTaskCommand) return true;
    return false;
}

// Holds every free pseudo-terminal number below `number`, so that the next terminal opened anywhere gets
// `number` itself. False when somebody else holds `number`.
class PtyNumberHold {
public:
    bool leaveOnly(int number) {
        for (;;) {
            const int fd = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
            char name[128] = {};
            if (fd < 0 || ::ptsname_r(fd, name, sizeof name) != 0) return false;
            const int got = ptyNumber(name);
            if (got < number) {
                held_.push_back(fd);
                continue;
            }
            ::close(fd);
            return got == number;
        }
    }
    ~PtyNumberHold() {
        for (int fd : held_) ::close(fd);
    }

private:
    std::vector<int> held_;
};

}  // namespace

// The head-end goes away and its pseudo-terminal number goes to another head-end (as ttyUSB0 goes to the next
// adapter plugged in): the same name, the same device numbers, but not the same answer to the information
// query as at first. It gets no task, and the log says why.
TEST_F(OstrelWorkerDevice, AReusedPortNumberLeadingToAnotherDeviceGetsNoTask) {
    host_.unattended_ = true;
    queueTask({.nMesta = 1, .nRec = 4, .type = 1, .countMest = 1});
    TaskWorker& worker = startWorker(quickLine(deviceConfig()));
    const std::string terminal = sim_->terminalPath();
    sim_->stop();
    EXPECT_EQ(worker.pass(), TaskWorker::Pass::Failed) << "the loss is noticed and the port closed";

    headend::Simulator::Options options = simOptions();
    const std::string name = "another head-end";
    options.devices[0].info.assign(name.begin(), name.end());
    options.devices[0].info.resize(40);
    PtyNumberHold hold;
    if (!hold.leaveOnly(ptyNumber(terminal))) GTEST_SKIP() << "another program took " << terminal;
    headend::Simulator other(options);
    ASSERT_TRUE(other.start());
    ASSERT_EQ(other.terminalPath(), terminal);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(worker.pass(), TaskWorker::Pass::Failed);
    bool asked = false;
    for (const auto& frame : other.received()) {
        EXPECT_NE(frame.command, kTaskCommand) << "no task frame for another device";
        asked = asked || frame.command == 3;
    }
    EXPECT_TRUE(asked) << "its answer to the information query told it apart";
    EXPECT_EQ(queuedTaskCount(), 1);
    EXPECT_GE(host_.logLines().filter(QStringLiteral("отвечает другое устройство")).size(), 1)
        << host_.logLines().join(u'\n').toStdString();
}

// COM1 is missing when the service starts, and the computer's own port leads to another program. The worker
// tries it (it may be where the head-end is), but once COM1 appears the head-end there gets the task, and the
// other program never gets a task frame.
TEST_F(OstrelWorkerDevice, AMissingCom1IsNotReplacedForGoodByTheComputersOwnPort) {
    host_.unattended_ = true;
    sim_->stop();
    SilentProgram program;
    ASSERT_FALSE(program.path().empty());
    std::filesystem::create_symlink(program.path(), folder() / "ttyS0");
    queueTask({.nMesta = 1, .nRec = 4, .type = 1, .countMest = 1});
    TaskWorker worker(quickLine(deviceConfig()), state_, odbc_, host_, serialLinkFactory(), folder());
    std::thread run([&] { worker.run(); });
    const bool triedOwnPort = waitFor([&] { return !program.received().empty(); }, 20000);
    startSim(simOptions());
    const bool done = waitFor([] { return queuedTaskCount() == 0; }, 30000);
    state_.StopRequested = 1;
    run.join();
    EXPECT_TRUE(triedOwnPort);
    EXPECT_TRUE(done) << host_.logLines().join(u'\n').toStdString();
    EXPECT_EQ(sim_->slots().count(1), 1u);
    EXPECT_FALSE(holdsTaskFrame(program.received()));
}
