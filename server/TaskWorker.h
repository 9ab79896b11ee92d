#pragma once
// The worker: takes the queued tasks one at a time, smallest id first, delivers each to the device or into
// user.bin / prog.bin, and deletes it once it was accepted. In device mode the line is the bottleneck: the
// next task is read while a frame travels, and its frame goes out as soon as the device accepts the one
// before, so that the delete is done while it travels. It knows nothing of the dialog; the host shows its
// messages, keeps its log and shows its state.
//
// It never stops silently: a lost database is logged, shown and reconnected with a growing pause; a task that
// can never be carried out is set aside whole into the rejected-tasks log and the queue goes on; a fault that
// may pass (a refusing device, a full disk) keeps the task and ends the program, or, when nobody watches
// (the service), is waited out with the same growing pause.
#include "Odbc.h"
#include "PendingDelete.h"
#include "QueueLease.h"
#include "ServerConfig.h"
#include "ServerState.h"
#include "StateTable.h"
#include "TaskFiles.h"
#include "TaskLink.h"
#include "TaskQueue.h"
#include "WorkerHost.h"
#include "WorkerStatus.h"

#include <QString>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace ostrel {

namespace messages {
inline const QString kPortOpenError = QStringLiteral("Ошибка открытия порта");
inline const QString kSendError = QStringLiteral(
    "Ошибка передачи пакета в порт. Проверьте подключено ли устройство к COM-порту и правильно ли "
    "сконфигурирован файл ostrel.conf");
inline const QString kUserBinMissing = QStringLiteral(
    "Файла user.bin нет в рабочей папке Ostrel: его удалила или переместила другая программа (например, "
    "отправитель). Задание оставлено в очереди. Ostrel не создаёт user.bin заново, чтобы не потерять записи "
    "остальных мест: верните файл в рабочую папку, затем запустите Ostrel снова.");
QString fileOpenError(const char* file, const std::string& reason);
QString taskFileError(const char* file, const std::string& reason, bool opening);
}  // namespace messages

class TaskWorker {
public:
    static constexpr int kSendTries = 3;
    static constexpr int kFirstPauseMs = 1000;
    static constexpr int kLongestPauseMs = 30000;

    enum class Pass { Task, Idle, Failed, Fatal, SetAside };

    // `folder` holds user.bin, prog.bin, the sender and the rejected-tasks log (the working directory in the
    // program). A connection that is not up yet is connected by the first pass.
    TaskWorker(const ServerConfig& config, ServerState& state, OdbcConnection& connection, WorkerHost& host,
               TaskLinkFactory links, std::filesystem::path folder);
    ~TaskWorker();

    // The thread procedure: begin, passes until a stop is requested or a fatal error, end. Returns 0.
    int run();

    // The steps of run(), for tests that drive the worker pass by pass.
    // Opens the links (and user.bin in file mode); false after a fatal error, which the host was told of.
    bool begin();
    // One pass: one task carried out (or set aside) and deleted, an idle pause when the queue is empty, or
    // one step of waiting out a fault.
    Pass pass();
    // Leaves the loop: closes user.bin, closes link 2 and then link 1.
    void end();

    // The pause before the next attempt after a fault (grows from 1 s to 30 s while the fault lasts).
    int faultPauseMs() const { return faultPauseMs_; }

private:
    enum class Outcome { Done, SetAside, Retry, Fatal, Stopped };

    // The next task, read while a frame is on the line: `looked` once it was asked for.
    struct ReadAhead {
        bool looked = false;
        std::optional<TaskRow> task;
    };

    std::optional<Pass> takeTask(TaskRow& task);
    Outcome carryOut(const TaskRow& task, std::string& unfit, bool sentAhead);
    Outcome sendToDevice(const TaskRow& task, std::string& unfit, bool sentAhead);
    Delivery attempt(const TaskRow& task, const std::vector<std::uint8_t>& packet, bool frameSent, ReadAhead& next);
    void sendAhead(const TaskRow& next);
    std::optional<TaskRow> answerSentAhead();
    void taskDone(const TaskRow& task);
    void keepPending(std::int32_t id);
    Outcome deviceTrouble(const QString& trouble);
    Outcome keptAtStop(const TaskRow& task);
    bool stopping() const { return state_.StopRequested.load() != 0; }
    bool deviceReady(QString& trouble);
    void openLink1();
    void reopenIfMoved();
    QString portText() const;
    bool claimQueue();
    bool keepQueue();
    void waitForQueue();
    void releaseQueue();
    void runSender();
    Outcome writeFiles(const TaskRow& task, std::string& unfit);
    Outcome fileTrouble(const QString& message);
    Pass setAside(const TaskRow& task, const std::string& reason);
    bool finish(const TaskRow& task);
    bool ensureDatabase();
    void databaseLost(const std::string& why);
    void waitOutFault();
    void faultCleared();
    void whenQueueEmpty();
    void pause(int ms);
    void fatal(const QString& message);
    void log(const QString& line) { host_.log(line); }
    void publish(bool force);
    void alive();
    bool canWriteState() const { return !databaseLost_ && queueClaimed_; }
    void writeState(bool running, bool settled);
    QString targetText() const;

    const ServerConfig config_;
    ServerState& state_;
    OdbcConnection& connection_;
    WorkerHost& host_;
    TaskLinkFactory makeLink_;
    const std::filesystem::path folder_;
    TaskQueue queue_;
    QueueLease lease_;  // the queue is this server's alone, on one server and across a cluster
    UserBinFile userBin_;
    std::unique_ptr<TaskLink> link1_;
    std::unique_ptr<TaskLink> link2_;
    bool databaseLost_ = false;
    bool everConnected_ = false;
    std::vector<std::int32_t> pendingDeletes_;  // carried out, but their delete did not reach the database
    PendingDelete pendingFile_;                 // the same, kept over a stop
    // The task whose frame went out the moment the one before it was accepted; its answer is read next.
    std::optional<TaskRow> inFlight_;
    bool queueClaimed_ = false;                  // this server holds the queue (its lock and its lease)
    bool fenced_ = false;                        // the lease was not renewed in time: nothing goes out (logged once)
    bool waitingForQueue_ = false;               // another Ostrel holds it (logged once)
    bool linkReady_ = false;                     // the device answered who it is since the port was opened
    std::string deviceIdentity_;                 // the port the device first answered on (its stable name or numbers)
    std::string deviceAnswer_;                   // and what it answered to the information query
    QString portRefusal_;                        // why a reopened port is not used
    std::int32_t refusedTask_ = 0;               // the task the device last answered 0 to, how often, since when
    int refusals_ = 0;
    std::chrono::steady_clock::time_point firstRefusalAt_{};
    std::chrono::steady_clock::time_point senderRetryAt_{};
    std::string senderTrouble_;                  // the last sender failure logged
    int faultPauseMs_ = kFirstPauseMs;
    WorkerStatus status_;
    std::chrono::steady_clock::time_point lastPublished_{};
    StateTable stateTable_;  // the row the operators' status bars read
};

}  // namespace ostrel
