// The program around the worker: Start and its failures, the tray icon, and the shutdown sequence from the
// Exit button, the tray's EXIT and the dialog's own close; then the real Ostrel process stopped by SIGTERM.
#include "CServerDlg.h"
#include "Icons.h"
#include "ServerShell.h"
#include "ServerTestSupport.h"
#include "support/ScriptedDialogs.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <csignal>
#include <fstream>

using namespace ostrel;
using namespace ostrel::test;

namespace {

// Each test gets a new dialog and shell. The shell's exit callback only records the status and
// counts its calls, so tests can check that shutdown reached its end exactly once without the test
// process ending.
class OstrelShell : public ServerDatabaseTest {
protected:
    // FatalStartProblemsEndTheProgram also calls this once per case, so the old shell and dialog
    // are dropped first. The shell goes before the dialog it was built over, and TearDown keeps
    // the same order.
    void SetUp() override {
        ServerDatabaseTest::SetUp();
        shell_.reset();
        dialog_.reset();
        exits_ = 0;
        dialog_ = std::make_unique<CServerDlg>();
        // The callback runs in place of ending the program. exitStatus_ holds the last status
        // passed to it, and exits_ counts how many times it was called.
        shell_ = std::make_unique<ServerShell>(
            *dialog_, folder(), noPorts(),
            [this](int status) {
                exitStatus_ = status;
                ++exits_;
            });
        // Start connects with the fixture's database password. The login field keeps the dialog's
        // own default, which DialogAsTheOperatorFindsIt checks is "root".
        dialog_->setPassword(kavrin::test::testDbParams().password);
        dialog_->show();
    }
    void TearDown() override {
        shell_.reset();
        dialog_.reset();
    }
    void writeConfig(const std::string& text) { std::ofstream(folder() / "ostrel.conf") << text; }

    // Collects the messages the program shows. Tests read them through messages() and empty them
    // with clear().
    kavrin::test::ScriptedDialogs dialogs_;
    std::unique_ptr<CServerDlg> dialog_;
    std::unique_ptr<ServerShell> shell_;
    // Stays -1 until the exit callback has run at least once.
    int exitStatus_ = -1;
    int exits_ = 0;
};

}  // namespace

TEST_F(OstrelShell, DialogAsTheOperatorFindsIt) {
    EXPECT_EQ(dialog_->windowTitle(), QStringLiteral("Ostrel_v1.5"));
    EXPECT_EQ(dialog_->login(), QStringLiteral("root"));
    EXPECT_EQ(dialog_->startButton()->text(), QStringLiteral("Start Ostrel"));
    EXPECT_TRUE(dialog_->startButton()->isDefault());
    EXPECT_EQ(dialog_->exitButton()->text(), QStringLiteral("Exit"));
    ASSERT_EQ(shell_->trayMenu()->actions().size(), 1);
    EXPECT_EQ(shell_->trayMenu()->actions().at(0)->text(), QStringLiteral("EXIT"));
}

TEST_F(OstrelShell, ExitBeforeStartEndsAtOnce) {
    dialog_->exitButton()->click();
    // With no worker started, the callback has already run when click() returns, so no waitFor is
    // needed here.
    EXPECT_EQ(exits_, 1);
    EXPECT_EQ(exitStatus_, 0);
    EXPECT_FALSE(shell_->connected());
    EXPECT_FALSE(shell_->workerStarted());
    EXPECT_TRUE(dialogs_.messages().isEmpty());
}

// A Start that fails because the configuration file is missing shows one message and ends nothing.
// A second Start after the file is written then connects and starts the worker.
TEST_F(OstrelShell, MissingConfigurationLeavesTheDialogForAnotherTry) {
    dialog_->startButton()->click();
    ASSERT_EQ(dialogs_.messages().size(), 1);
    EXPECT_TRUE(dialogs_.messages().at(0).startsWith(QStringLiteral("Не удаётся открыть файл "))) << dialogs_.messages().at(0).toStdString();
    EXPECT_EQ(exits_, 0);
    EXPECT_FALSE(shell_->connected());

    writeConfig("0\n0\n0\n0\n0\n1\n");
    dialog_->startButton()->click();
    EXPECT_TRUE(shell_->connected());
    EXPECT_TRUE(shell_->workerStarted());
    dialog_->exitButton()->click();
    // Once a worker is running, Exit finishes later than click() returns, so the callback is
    // polled for.
    ASSERT_TRUE(waitFor([&] { return exits_ == 1; }));
    EXPECT_FALSE(shell_->connected());
}

// The first configuration has five lines where working ones have six, which gives
// kConfigReadError. The second uses a wrong password, which gives kConnectError. A null password
// keeps the one from SetUp. Both end the program with status 0.
TEST_F(OstrelShell, FatalStartProblemsEndTheProgram) {
    struct Case { const char* config; const char* password; QString message; };
    const Case cases[] = {
        {"2\n1\n0\n0\n1\n", nullptr, messages::kConfigReadError},
        {"0\n0\n0\n0\n0\n5", "wrong password", messages::kConnectError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.config);
        // Calling SetUp again also reruns ServerDatabaseTest::SetUp, so each case starts on a
        // fresh base and a fresh dialog and shell.
        SetUp();
        writeConfig(c.config);
        if (c.password) dialog_->setPassword(QString::fromUtf8(c.password));
        dialog_->startButton()->click();
        EXPECT_EQ(dialogs_.messages(), QStringList(c.message));
        EXPECT_EQ(exits_, 1);
        EXPECT_EQ(exitStatus_, 0);
        EXPECT_FALSE(shell_->connected());
        EXPECT_FALSE(shell_->workerStarted());
        // The messages are emptied so that the next case's comparison sees only its own.
        dialogs_.clear();
        TearDown();
    }
}

TEST_F(OstrelShell, TrayIconStepsWithEachTaskAndItsExitEndsCleanly) {
    writeConfig("0\n0\n0\n0\n0\n1\n");
    for (unsigned slot = 1; slot <= 5; ++slot) queueTask({.nMesta = slot, .nRec = slot, .type = 1, .countMest = 5});
    shell_->setTrayAvailable(true);
    dialog_->startButton()->click();
    ASSERT_TRUE(shell_->trayShown());
    EXPECT_FALSE(dialog_->isVisible()) << "the tray icon stands for the program";
    // The wait needs both conditions: an empty queue alone could be seen before the tray has
    // stepped for the last task.
    ASSERT_TRUE(waitFor([&] { return queuedTaskCount() == 0 && shell_->trayIconId() == kTrayIconC; }))
        << "icon " << shell_->trayIconId();
    // Five steps from the resting icon: 133, 131, 134, 132, 133.
    EXPECT_EQ(shell_->iconPhase(), 2);

    shell_->trayMenu()->actions().at(0)->trigger();
    ASSERT_TRUE(waitFor([&] { return exits_ == 1; }));
    EXPECT_EQ(exitStatus_, 0);
    EXPECT_FALSE(shell_->trayShown());
    EXPECT_FALSE(shell_->connected());
    // user.bin is 4 bytes plus 132 per slot. Five slots give 4 + 5 × 132 = 664 bytes.
    EXPECT_EQ(readFile(folder() / "user.bin").size(), 5u * 132 + 4);
    EXPECT_TRUE(dialogs_.messages().isEmpty());
}

// Once started the dialog no longer asks for a login: it says what the server is doing, and the tray's
// tooltip says the same in one line.
TEST_F(OstrelShell, TheRunningDialogAndTrayShowTheServersState) {
    writeConfig("0\n0\n0\n0\n0\n1\n");
    queueTask({.id = 41, .nMesta = 1, .nRec = 1, .type = 1, .countMest = 1});
    shell_->setTrayAvailable(true);
    dialog_->startButton()->click();
    // After Start, the Start button stops taking clicks. It turns into a status label, and the
    // password field is hidden.
    EXPECT_EQ(dialog_->startButton()->text(), QStringLiteral("Работает"));
    EXPECT_FALSE(dialog_->startButton()->isEnabled());
    EXPECT_TRUE(dialog_->findChild<QLineEdit*>(QStringLiteral("password"))->isHidden());
    // Waiting for "№41" makes sure the status text describes the queued task (id 41) before its
    // wording is checked.
    ASSERT_TRUE(waitFor([&] { return dialog_->statusText().contains(QStringLiteral("№41")); }))
        << dialog_->statusText().toStdString();
    const QString status = dialog_->statusText();
    EXPECT_TRUE(status.contains(QStringLiteral("Работает: файлы user.bin и prog.bin"))) << status.toStdString();
    EXPECT_TRUE(status.contains(QStringLiteral("База данных: подключена"))) << status.toStdString();
    EXPECT_TRUE(status.contains(QStringLiteral("Заданий в очереди: "))) << status.toStdString();
    EXPECT_TRUE(shell_->trayToolTip().startsWith(QStringLiteral("Ostrel: файлы user.bin и prog.bin; база данных подключена")))
        << shell_->trayToolTip().toStdString();
    dialog_->exitButton()->click();
    ASSERT_TRUE(waitFor([&] { return exits_ == 1; }));
    QFile log(QString::fromStdString((folder() / "ostrel.log").string()));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString logText = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(logText.contains(QStringLiteral("Задание №41 (тип 1, место 1, запись 1) выполнено"))) << logText.toStdString();
    EXPECT_TRUE(logText.contains(QStringLiteral("Ostrel остановлен"))) << logText.toStdString();
}

TEST_F(OstrelShell, WithoutTrayTheDialogStaysMinimisedAndItsCloseShutsDown) {
    writeConfig("0\n0\n0\n0\n0\n1\n");
    shell_->setTrayAvailable(false);
    dialog_->startButton()->click();
    ASSERT_TRUE(shell_->workerStarted());
    // Without a tray the minimised dialog is the only window left, so rejecting it is what ends
    // the program.
    EXPECT_TRUE(dialog_->isMinimized());
    EXPECT_FALSE(dialog_->startButton()->isEnabled()) << "a second worker must never start";
    dialog_->reject();  // the close box or Escape
    ASSERT_TRUE(waitFor([&] { return exits_ == 1; }));
    EXPECT_FALSE(shell_->connected());
}

TEST_F(OstrelShell, WorkerFailureIsShownThenTheProgramEnds) {
    writeConfig("0\n0\n0\n0\n1\n1\n");  // device mode on a port that does not exist
    dialog_->startButton()->click();
    ASSERT_TRUE(waitFor([&] { return exits_ == 1; }));
    // The worker's failure arrives after the click, so the message is checked only once the exit
    // has happened.
    EXPECT_EQ(dialogs_.messages(), QStringList(messages::kPortOpenError));
    EXPECT_FALSE(shell_->connected());
}

namespace {

// Whether the process has its SIGTERM handler in place (the caught-signals mask in /proc).
bool catchesSigterm(qint64 pid) {
    // SigCgt is a hexadecimal mask in which signal n is bit n − 1. With SIGTERM as 15, a line
    // "SigCgt: 0000000000004000" gives 0x4000 >> 14 & 1 = 1. The value is false if the process has
    // no status file or no such line.
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return false;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("SigCgt:")) return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (SIGTERM - 1)) & 1;
    return false;
}

// Starts the real program with --start. It reads the password as one line from standard input, and
// closing the write channel then gives it end of input.
class OstrelProcess : public ServerDatabaseTest {
protected:
    // Ostrel in the test folder, pressing Start at once with the password on its standard input.
    void startOstrel(const std::string& config) {
        std::ofstream(folder() / "ostrel.conf") << config;
        process_.setProgram(QStringLiteral(OSTREL_PROGRAM));
        process_.setArguments({QStringLiteral("--start")});
        process_.setWorkingDirectory(dir_.path());
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start();
        ASSERT_TRUE(process_.waitForStarted());
        process_.write((kavrin::test::testDbParams().password + QLatin1Char('\n')).toUtf8());
        process_.closeWriteChannel();
    }
    void stopAndExpectCleanExit() {
        ::kill(static_cast<pid_t>(process_.processId()), SIGTERM);
        ASSERT_TRUE(process_.waitForFinished(60000));
        EXPECT_EQ(process_.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process_.exitCode(), 0);
    }
    QProcess process_;
};

}  // namespace

TEST_F(OstrelProcess, SigtermDuringABurstLeavesEveryTaskDoneOrKept) {
    constexpr int kTasks = 3000;
    QString values;
    for (int slot = 1; slot <= kTasks; ++slot)
        values += QStringLiteral("%1(%2,%2,1,%3,%2)").arg(slot > 1 ? QStringLiteral(",") : QString()).arg(slot).arg(kTasks);
    kavrin::test::exec(QStringLiteral("insert into zadaniya (n_mesta,n_Rec,n_zadaniya,count_mest,balans) values ") + values);
    startOstrel("0\n0\n0\n0\n0\n1\n");
    // Waiting until more than 50 tasks are gone makes the signal land while the burst is under
    // way.
    ASSERT_TRUE(waitFor([] { return queuedTaskCount() < kTasks - 50; }, 120000)) << "Ostrel did not start working";
    stopAndExpectCleanExit();

    const int left = queuedTaskCount();
    // If the queue had emptied, the test would prove nothing about an interrupted burst.
    ASSERT_GT(left, 0) << "the burst ended before the signal; nothing was interrupted";
    const std::vector<int> ids = queuedTaskIds();
    const int firstKept = ids.front();
    // The kept ids must be one unbroken run. For example, ids from 901 to 3000 must number 2100.
    EXPECT_EQ(ids.back() - firstKept + 1, left) << "tasks are taken strictly in id order";
    const auto bytes = readFile(folder() / "user.bin");
    // The file already has its full size for all 3000 slots. Slots whose task was kept must read
    // as zero.
    ASSERT_EQ(bytes.size(), std::size_t(kTasks) * 132 + 4);
    // Slot s came from the task with id s' = s + offset; done tasks are written whole, kept ones not at all.
    const int offset = kavrin::test::scalar(QStringLiteral("select min(id) - min(n_mesta) from zadaniya")).toInt();
    for (int slot = 1; slot <= kTasks; ++slot) {
        // Slot s begins at 4 + (s − 1) × 132. Its record is at that offset, and the balans, which
        // was set to the slot number, is 128 bytes further on.
        const std::size_t at = 4 + std::size_t(slot - 1) * 132;
        // With offset 100, for example, slot 5 came from id 105 and counts as done only if the
        // first kept id is above 105.
        const bool done = slot + offset < firstKept;
        ASSERT_EQ(u32At(bytes, at), done ? std::uint32_t(slot * 2 - 2) : 0u) << "slot " << slot;
        ASSERT_EQ(u32At(bytes, at + 128), done ? std::uint32_t(slot) : 0u) << "slot " << slot;
    }
}

TEST_F(OstrelProcess, SigtermBeforeStartEndsCleanly) {
    process_.setProgram(QStringLiteral(OSTREL_PROGRAM));
    process_.setWorkingDirectory(dir_.path());
    process_.start();
    ASSERT_TRUE(process_.waitForStarted());
    // Before its handler is in place, SIGTERM's default action would end the process by the signal
    // instead of a normal exit, so the test waits for the handler to appear in /proc.
    ASSERT_TRUE(waitFor([&] { return catchesSigterm(process_.processId()); })) << "Ostrel never got ready";
    stopAndExpectCleanExit();
}

// A message box the worker opened (here: the port does not open) must not keep SIGTERM from ending the
// program; the task stays queued. Run it on a real display too (Xvfb), where the box is a real window.
TEST_F(OstrelProcess, SigtermWithTheWorkersMessageOpenEndsAndKeepsTheTask) {
    queueTask({.nMesta = 1, .nRec = 1, .type = 1, .countMest = 1});
    startOstrel("9\n1\n0\n0\n1\n1\n");  // COM9: no such port here
    // Returns an empty string while the log file does not exist yet, so the wait below simply
    // polls again.
    const auto programLog = [&] {
        QFile f(QString::fromStdString((folder() / "ostrel.log").string()));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };
    ASSERT_TRUE(waitFor([&] { return programLog().contains(QStringLiteral("Ошибка открытия порта")); }))
        << programLog().toStdString();
    ::kill(static_cast<pid_t>(process_.processId()), SIGTERM);
    ASSERT_TRUE(process_.waitForFinished(60000)) << "the open message held the stop";
    EXPECT_EQ(process_.exitStatus(), QProcess::NormalExit);
    // The task whose port never opened must still be in the queue after the stop.
    EXPECT_EQ(queuedTaskCount(), 1);
}
