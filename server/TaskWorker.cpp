#include "TaskWorker.h"

#include "RejectedTasks.h"
#include "Sender.h"
#include "TaskPackets.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace ostrel {

namespace messages {

// `reason` is the system's text (strerror), in the locale's encoding.
QString fileOpenError(const char* file, const std::string& reason) {
    return QStringLiteral("Ошибка открытия файла %1: %2").arg(QString::fromLatin1(file), QString::fromLocal8Bit(reason));
}

QString taskFileError(const char* file, const std::string& reason, bool opening) {
    return QStringLiteral("%1 %2: %3. Задание оставлено в очереди. Освободите место на диске и проверьте права на "
                          "запись в рабочую папку Ostrel, затем запустите Ostrel снова.")
        .arg(opening ? QStringLiteral("Ошибка открытия файла") : QStringLiteral("Ошибка записи в файл"),
             QString::fromLatin1(file), QString::fromLocal8Bit(reason));
}

}  // namespace messages

namespace {

QString describeTask(const TaskRow& t) {
    return QStringLiteral("№%1 (тип %2, место %3, запись %4)").arg(t.id).arg(t.type).arg(t.nMesta).arg(t.nRec);
}

}  // namespace

TaskWorker::TaskWorker(const ServerConfig& config, ServerState& state, OdbcConnection& connection, WorkerHost& host,
                       TaskLinkFactory links, std::filesystem::path folder)
    : config_(config), state_(state), connection_(connection), host_(host), makeLink_(std::move(links)),
      folder_(std::move(folder)), queue_(connection), userBin_(folder_ / kUserFileName),
      databaseLost_(!connection.connected()), everConnected_(connection.connected()) {
    status_.target = targetText();
    status_.databaseUp = connection.connected();
}

TaskWorker::~TaskWorker() = default;

QString TaskWorker::targetText() const {
    if (config_.deviceMode())
        return QStringLiteral("устройство на %1, адрес %2")
            .arg(QString::fromStdString(portName(config_.Port1)))
            .arg(config_.Address1);
    return QStringLiteral("файлы user.bin и prog.bin");
}

int TaskWorker::run() {
    if (!begin()) return 0;
    for (;;) {
        if (pass() == Pass::Fatal) return 0;
        if (state_.StopRequested.load()) break;
    }
    end();
    return 0;
}

bool TaskWorker::begin() {
    log(QStringLiteral("Запуск: %1, пауза при пустой очереди %2 мс").arg(targetText()).arg(config_.PollMs));
    link1_ = makeLink_(config_.Port1, config_.Address1);
    link2_ = makeLink_(config_.Port2, config_.Address2);
    for (;;) {
        QString trouble;
        if (config_.deviceMode()) {
            if (link1_->isOpen()) break;
            trouble = messages::kPortOpenError + QStringLiteral(" ") + QString::fromStdString(portName(config_.Port1));
        } else {
            if (userBin_.open(/*create=*/true)) break;
            trouble = messages::fileOpenError(kUserFileName, userBin_.error());
        }
        if (!host_.unattended()) {
            fatal(config_.deviceMode() ? messages::kPortOpenError : trouble);
            return false;
        }
        log(trouble);
        status_.lastError = trouble;
        waitOutFault();
        if (state_.StopRequested.load()) return false;
        if (config_.deviceMode()) link1_ = makeLink_(config_.Port1, config_.Address1);
    }
    faultCleared();
    state_.WorkerRunning = 1;
    publish(true);
    return true;
}

TaskWorker::Pass TaskWorker::pass() {
    if (!ensureDatabase()) return Pass::Failed;
    if (pendingDelete_) {
        if (!queue_.remove(*pendingDelete_)) {
            databaseLost(queue_.lastError());
            return Pass::Failed;
        }
        log(QStringLiteral("Задание №%1 удалено из очереди после восстановления связи").arg(*pendingDelete_));
        pendingDelete_.reset();
    }
    TaskRow task;
    switch (queue_.takeFirst(task)) {
    case FetchResult::Failed:
        databaseLost(queue_.lastError());
        return Pass::Failed;
    case FetchResult::Empty:
        status_.waiting = 0;
        publish(false);
        whenQueueEmpty();
        return Pass::Idle;
    case FetchResult::Task:
        break;
    }
    std::string unfit;
    if (!task.outOfRange.empty()) unfit = "значения не помещаются в пакет: " + task.outOfRange;
    switch (unfit.empty() ? carryOut(task, unfit) : Outcome::SetAside) {
    case Outcome::Fatal: return Pass::Fatal;
    case Outcome::Retry: return Pass::Failed;
    case Outcome::SetAside: return setAside(task, unfit);
    case Outcome::Done: break;
    }
    log(QStringLiteral("Задание %1 выполнено").arg(describeTask(task)));
    status_.lastTaskId = task.id;
    status_.lastTaskType = task.type;
    status_.lastTaskAt = QDateTime::currentDateTime();
    finish(task);
    host_.animateTray();
    publish(false);
    return Pass::Task;
}

bool TaskWorker::finish(const TaskRow& task) {
    if (queue_.remove(task.id)) return true;
    // Deleted as soon as the database is back, so that the task is not carried out a second time.
    pendingDelete_ = task.id;
    log(QStringLiteral("Задание №%1 выполнено, но не удалено из очереди").arg(task.id));
    databaseLost(queue_.lastError());
    return false;
}

TaskWorker::Pass TaskWorker::setAside(const TaskRow& task, const std::string& reason) {
    std::string error;
    if (!writeRejectedTask(folder_ / kRejectedFileName, task, reason, error)) {
        const QString message = QStringLiteral("Задание №%1 невыполнимо (%2), но его не удалось записать в %3: %4. "
                                               "Задание оставлено в очереди. Освободите место на диске и проверьте "
                                               "права на запись в рабочую папку Ostrel.")
                                    .arg(task.id)
                                    .arg(QString::fromStdString(reason), QString::fromLatin1(kRejectedFileName),
                                         QString::fromStdString(error));
        return fileTrouble(message) == Outcome::Fatal ? Pass::Fatal : Pass::Failed;
    }
    const QString what = QStringLiteral("Задание №%1 невыполнимо (%2) и отложено в %3")
                             .arg(task.id)
                             .arg(QString::fromStdString(reason), QString::fromLatin1(kRejectedFileName));
    log(what + QStringLiteral(": ") + QString::fromStdString(describeColumns(task)));
    status_.lastError = what;
    finish(task);
    publish(true);
    return Pass::SetAside;
}

bool TaskWorker::ensureDatabase() {
    if (!databaseLost_) return true;
    queue_.close();
    std::string error;
    if (connection_.reconnect(&error)) {
        databaseLost_ = false;
        status_.databaseUp = true;
        status_.retrySeconds = 0;
        log(everConnected_ ? QStringLiteral("Связь с базой данных восстановлена")
                           : QStringLiteral("Подключение к базе данных установлено"));
        everConnected_ = true;
        faultCleared();
        publish(true);
        return true;
    }
    log(QStringLiteral("Нет связи с базой данных: %1; повтор через %2 с")
            .arg(QString::fromStdString(error))
            .arg(faultPauseMs_ / 1000));
    waitOutFault();
    return false;
}

void TaskWorker::databaseLost(const std::string& why) {
    queue_.close();
    if (!databaseLost_) {
        log(QStringLiteral("Потеряна связь с базой данных: %1").arg(QString::fromStdString(why)));
        faultCleared();
    }
    databaseLost_ = true;
    status_.databaseUp = false;
    status_.lastError = QStringLiteral("Нет связи с базой данных");
    waitOutFault();
}

void TaskWorker::waitOutFault() {
    status_.retrySeconds = faultPauseMs_ / 1000;
    publish(true);
    pause(faultPauseMs_);
    faultPauseMs_ = std::min(faultPauseMs_ * 2, kLongestPauseMs);
}

void TaskWorker::faultCleared() {
    faultPauseMs_ = kFirstPauseMs;
    status_.retrySeconds = 0;
}

void TaskWorker::publish(bool force) {
    using namespace std::chrono;
    // Counting the queue costs a query: after a task, at most twice a second.
    const auto now = steady_clock::now();
    if (!force && now - lastPublished_ < milliseconds(500)) return;
    lastPublished_ = now;
    if (!databaseLost_) status_.waiting = queue_.countWaiting();
    host_.statusChanged(status_);
}

void TaskWorker::end() {
    queue_.close();
    userBin_.close();
    state_.WorkerRunning = 0;
    link2_.reset();
    link1_.reset();
}

void TaskWorker::whenQueueEmpty() {
    // The burst is over: the files are complete and the sender may take them.
    userBin_.close();
    if (state_.SenderPending.exchange(0) == 1) RunSender(folder_);
    pause(config_.PollMs);
}

void TaskWorker::pause(int ms) {
    // Sliced so that a stop request does not wait out a long poll interval.
    using namespace std::chrono;
    const auto until = steady_clock::now() + milliseconds(ms);
    while (!state_.StopRequested.load()) {
        auto left = duration_cast<milliseconds>(until - steady_clock::now());
        if (left <= milliseconds(0)) break;
        std::this_thread::sleep_for(std::min(left, milliseconds(50)));
    }
}

TaskWorker::Outcome TaskWorker::carryOut(const TaskRow& task, std::string& unfit) {
    if (task.type != kTaskSubscriber && task.type != kTaskDeleteSlot && task.type != kTaskScrambling)
        return Outcome::Done;  // unknown types are dropped without effect
    return config_.deviceMode() ? sendToDevice(task) : writeFiles(task, unfit);
}

TaskWorker::Outcome TaskWorker::sendToDevice(const TaskRow& task) {
    const std::vector<std::uint8_t> packet = buildTaskPacket(task);
    for (int attempt = 0; attempt < kSendTries; ++attempt)
        if (link1_->deliver(packet.data(), packet.size())) {
            faultCleared();
            return Outcome::Done;
        }
    if (!host_.unattended()) {
        fatal(messages::kSendError);
        return Outcome::Fatal;
    }
    const QString trouble = QStringLiteral("Устройство не приняло задание №%1 за %2 попытки").arg(task.id).arg(kSendTries);
    log(QStringLiteral("%1; повтор через %2 с").arg(trouble).arg(faultPauseMs_ / 1000));
    status_.lastError = trouble;
    waitOutFault();
    // An adapter pulled out and put back is a new device: only opening the port again reaches it.
    link1_.reset();
    link1_ = makeLink_(config_.Port1, config_.Address1);
    return Outcome::Retry;
}

TaskWorker::Outcome TaskWorker::fileTrouble(const QString& message) {
    if (!host_.unattended()) {
        fatal(message);
        return Outcome::Fatal;
    }
    log(message);
    status_.lastError = message;
    waitOutFault();
    return Outcome::Retry;
}

TaskWorker::Outcome TaskWorker::writeFiles(const TaskRow& task, std::string& unfit) {
    if (task.type == kTaskScrambling) {
        std::string error;
        if (!writeProgFile(folder_ / kProgFileName, buildProgFile(task), error))
            return fileTrouble(messages::taskFileError(kProgFileName, error, false));
        state_.SenderPending = 1;
        faultCleared();
        return Outcome::Done;
    }
    if (task.nMesta < 1) {
        unfit = "номер места " + std::to_string(task.nMesta) + " меньше 1";
        return Outcome::SetAside;
    }
    if (task.countMest < 0) {
        unfit = "число мест " + std::to_string(static_cast<std::uint32_t>(task.countMest)) +
                " не даёт размера user.bin";
        return Outcome::SetAside;
    }
    // The sender may have taken user.bin away between bursts: it is reopened, never created anew, so that
    // the records of the other slots are not silently lost.
    if (!userBin_.isOpen() && !userBin_.open(/*create=*/false))
        return fileTrouble(messages::taskFileError(kUserFileName, userBin_.error(), true));
    const UserRecord record = task.type == kTaskSubscriber ? buildUserRecord(task) : UserRecord{};
    if (!userBin_.writeRecord(task.countMest, task.nMesta, record)) {
        if (isPermanentFileError(userBin_.errorCode())) {
            unfit = "user.bin: " + userBin_.error();
            return Outcome::SetAside;
        }
        return fileTrouble(messages::taskFileError(kUserFileName, userBin_.error(), false));
    }
    state_.SenderPending = 1;
    faultCleared();
    return Outcome::Done;
}

void TaskWorker::fatal(const QString& message) {
    // The task stays queued; the worker leaves its loop before the program ends so the shutdown never
    // waits for it.
    log(message);
    queue_.close();
    userBin_.close();
    state_.WorkerRunning = 0;
    host_.showMessage(message);
    link2_.reset();
    link1_.reset();
    host_.requestShutdown();
}

}  // namespace ostrel
