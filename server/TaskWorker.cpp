#include "TaskWorker.h"

#include "RejectedTasks.h"
#include "Sender.h"
#include "TaskChecks.h"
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

QString deliveryText(Delivery d, int answerWaitMs) {
    switch (d) {
    case Delivery::Accepted: return QStringLiteral("принято");
    case Delivery::Refused: return QStringLiteral("устройство отказало (ответ 0)");
    case Delivery::Silent: return QStringLiteral("устройство не ответило за %1 мс").arg(answerWaitMs);
    case Delivery::BadCheck: return QStringLiteral("ответ с неверной контрольной суммой");
    case Delivery::Garbage: return QStringLiteral("на линии не ответ, а посторонние байты");
    case Delivery::LineLost: return QStringLiteral("линия потеряна (порт закрыт или адаптер отключён)");
    case Delivery::NotSent: return QStringLiteral("порт не принял кадр");
    case Delivery::Straggler:
        return QStringLiteral("сразу после ответа на линии ещё байты (ответ повторён или не на этот кадр); ответ не засчитан");
    case Delivery::OutOfStep:
        return QStringLiteral("после сбоя на линии устройство не ответило на запрос сведений; кадр не отправлен");
    case Delivery::OtherDevice:
        return QStringLiteral("на запрос сведений отвечает другое устройство; кадр не отправлен");
    }
    return {};
}

// Pauses for a sender that failed: it is tried again after this long, with its files kept.
constexpr auto kSenderRetry = std::chrono::seconds(60);

}  // namespace

TaskWorker::TaskWorker(const ServerConfig& config, ServerState& state, OdbcConnection& connection, WorkerHost& host,
                       TaskLinkFactory links, std::filesystem::path folder)
    : config_(config), state_(state), connection_(connection), host_(host), makeLink_(std::move(links)),
      folder_(std::move(folder)), queue_(connection),
      lease_(connection, std::chrono::seconds(config.LeaseS), [this](const QString& line) { log(line); }),
      userBin_(folder_ / kUserFileName),
      databaseLost_(!connection.connected()), everConnected_(connection.connected()), pendingFile_(folder_),
      faultPauseMs_(config.FirstPauseMs),
      stateTable_(connection, config, folder_, [this](const QString& line) { log(line); }) {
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
    pendingDeletes_ = pendingFile_.load();
    if (!config_.deviceMode() && filesWaiting(folder_)) {
        state_.SenderPending = 1;
        log(QStringLiteral("Файлы, записанные для отправителя до остановки, ещё не отправлены: он будет запущен"));
    }
    for (const std::int32_t id : pendingDeletes_)
        log(QStringLiteral("Задание №%1 выполнено до остановки, но не удалено из очереди: оно будет удалено первым")
                .arg(id));
    // The database first, whatever the port does: a wrong login must show at start, not after the cable.
    if (databaseLost_) ensureDatabase();
    // The queue is claimed early, so that the operators see this server (and a device it waits for) at once;
    // when another Ostrel holds it, the passes wait for it as before.
    if (!databaseLost_ && lease_.claim() == ClaimResult::Claimed) queueClaimed_ = true;
    openLink1();
    link2_ = makeLink_(config_.Port2, config_.Address2);
    for (;;) {
        QString trouble;
        if (config_.deviceMode()) {
            const bool opened = link1_->isOpen();
            if (deviceReady(trouble)) break;
            if (!host_.unattended()) {
                if (!opened) log(trouble);
                fatal(opened ? trouble : messages::kPortOpenError);
                return false;
            }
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
        if (config_.deviceMode()) reopenIfMoved();
    }
    faultCleared();
    state_.WorkerRunning = 1;
    publish(true);
    return true;
}

TaskWorker::Pass TaskWorker::pass() {
    alive();
    TaskRow task;
    std::string unfit;
    const bool sentAhead = inFlight_.has_value();
    if (sentAhead) {
        // Its frame went out the moment the task before it was accepted: only its answer is still to come.
        task = std::move(*inFlight_);
        inFlight_.reset();
    } else if (const std::optional<Pass> none = takeTask(task)) {
        return *none;
    } else {
        unfit = findUnfit(task, config_.MaxSlots);
    }
    switch (unfit.empty() ? carryOut(task, unfit, sentAhead) : Outcome::SetAside) {
    case Outcome::Fatal: return Pass::Fatal;
    case Outcome::Retry:
    case Outcome::Stopped: return Pass::Failed;
    case Outcome::SetAside: return setAside(task, unfit);
    case Outcome::Done: break;
    }
    taskDone(task);
    finish(task);
    publish(false);
    return Pass::Task;
}

std::optional<TaskWorker::Pass> TaskWorker::takeTask(TaskRow& task) {
    if (!ensureDatabase()) return Pass::Failed;
    if (!queueClaimed_ && !claimQueue()) return Pass::Failed;
    if (!keepQueue()) return Pass::Failed;
    if (!pendingDeletes_.empty()) {
        for (const std::int32_t id : pendingDeletes_) {
            // Deleting one twice is harmless, so the file is cleared only when all are gone.
            if (!queue_.remove(id)) {
                databaseLost(queue_.lastError());
                return Pass::Failed;
            }
            log(QStringLiteral("Задание №%1 удалено из очереди после восстановления связи").arg(id));
        }
        pendingDeletes_.clear();
        pendingFile_.clear();
    }
    switch (queue_.takeFirst(task)) {
    case FetchResult::Failed:
        databaseLost(queue_.lastError());
        return Pass::Failed;
    case FetchResult::Empty:
        status_.waiting = 0;
        publish(false);
        writeState(true, /*settled=*/true);
        whenQueueEmpty();
        return Pass::Idle;
    case FetchResult::Task:
        break;
    }
    // The fence: the fetch may have taken long enough for the lease to need renewing first.
    if (!lease_.safe() && !keepQueue()) return Pass::Failed;
    return std::nullopt;
}

void TaskWorker::taskDone(const TaskRow& task) {
    log(QStringLiteral("Задание %1 выполнено").arg(describeTask(task)));
    status_.lastTaskId = task.id;
    status_.lastTaskType = task.type;
    status_.lastTaskAt = QDateTime::currentDateTime();
    host_.animateTray();
}

bool TaskWorker::finish(const TaskRow& task) {
    if (queue_.remove(task.id)) return true;
    keepPending(task.id);
    // The frame that went out after this task is answered now: no pause may leave its answer unread.
    if (inFlight_)
        if (const std::optional<TaskRow> next = answerSentAhead()) keepPending(next->id);
    databaseLost(queue_.lastError());
    return false;
}

void TaskWorker::keepPending(std::int32_t id) {
    // Deleted as soon as the database is back, so that the task is not carried out a second time.
    pendingDeletes_.push_back(id);
    log(QStringLiteral("Задание №%1 выполнено, но не удалено из очереди").arg(id));
    std::string error;
    if (!pendingFile_.save(pendingDeletes_, error))
        log(QStringLiteral("Не удалось записать %1: %2; задание может быть выполнено повторно, если Ostrel "
                           "остановят до восстановления связи")
                .arg(QString::fromLatin1(kPendingDeleteFileName), QString::fromLocal8Bit(error)));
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

bool TaskWorker::claimQueue() {
    switch (lease_.claim()) {
    case ClaimResult::Claimed:
        queueClaimed_ = true;
        fenced_ = false;
        stateTable_.reset();
        if (waitingForQueue_) log(QStringLiteral("Очередь заданий освободилась: Ostrel продолжает работу"));
        waitingForQueue_ = false;
        faultCleared();
        return true;
    case ClaimResult::HeldElsewhere:
        waitForQueue();
        return false;
    case ClaimResult::Failed: break;
    }
    databaseLost(lease_.lastError());
    return false;
}

void TaskWorker::waitForQueue() {
    const std::string& holder = lease_.otherHolder();
    QString what = QStringLiteral("Очередь заданий обслуживает другой Ostrel на этой базе данных");
    if (!holder.empty()) what += QStringLiteral(" (%1)").arg(QString::fromStdString(holder));
    what += QStringLiteral("; ожидание");
    if (!waitingForQueue_) log(what);
    waitingForQueue_ = true;
    status_.lastError = what;
    waitOutFault();
}

bool TaskWorker::keepQueue() {
    switch (lease_.renewIfDue()) {
    case ClaimResult::Claimed:
        if (lease_.safe()) {
            fenced_ = false;
            return true;
        }
        // Another server may take the queue over before long: nothing goes out until the lease is renewed.
        if (!fenced_)
            log(QStringLiteral("Право на очередь заданий не продлено вовремя (%1); задания не отправляются до продления")
                    .arg(QString::fromStdString(lease_.lastError())));
        fenced_ = true;
        waitOutFault();
        return false;
    case ClaimResult::HeldElsewhere:
        queueClaimed_ = false;
        log(QStringLiteral("Очередь заданий перешла к другому Ostrel (%1): задания не отправляются")
                .arg(QString::fromStdString(lease_.otherHolder())));
        waitForQueue();
        return false;
    case ClaimResult::Failed: break;
    }
    databaseLost(lease_.lastError());
    return false;
}

bool TaskWorker::ensureDatabase() {
    if (!databaseLost_) return true;
    queue_.close();
    queueClaimed_ = false;
    lease_.connectionLost();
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
    // The queue's lock went with the connection; its lease stays this server's until it runs out.
    queueClaimed_ = false;
    lease_.connectionLost();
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
    faultPauseMs_ = config_.FirstPauseMs;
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
    writeState(true, false);
}

void TaskWorker::writeState(bool running, bool settled) {
    if (canWriteState()) stateTable_.update(status_, running, settled);
}

void TaskWorker::alive() {
    host_.alive();
    // Long pauses and a slow sender must neither let the lease run out nor make the server look gone to the
    // operators.
    if (!canWriteState()) return;
    lease_.renewIfDue();
    if (stateTable_.heartbeatDue()) publish(true);
}

void TaskWorker::releaseQueue() {
    if (databaseLost_ || !queueClaimed_) return;
    // Given up at once, so that a server waiting for the queue takes over without waiting for the lease to run out.
    lease_.release();
    queueClaimed_ = false;
}

void TaskWorker::end() {
    // A frame that went out ahead is answered, and its task deleted, so that the next start does not send it again.
    if (inFlight_)
        if (const std::optional<TaskRow> task = answerSentAhead()) finish(*task);
    writeState(false, true);
    releaseQueue();
    queue_.close();
    userBin_.close();
    state_.WorkerRunning = 0;
    link2_.reset();
    link1_.reset();
}

void TaskWorker::whenQueueEmpty() {
    // The burst is over: the files are complete and the sender may take them.
    userBin_.close();
    runSender();
    pause(config_.PollMs);
}

void TaskWorker::runSender() {
    if (state_.SenderPending.load() != 1 || std::chrono::steady_clock::now() < senderRetryAt_) return;
    const SenderRun run =
        RunSender(folder_, config_.SenderTimeoutS * 1000, state_.StopRequested, [this] { alive(); });
    if (run.ok()) {
        clearFilesWaiting(folder_);
        state_.SenderPending = 0;
        if (!senderTrouble_.empty()) log(QString::fromStdString(run.describe()));
        senderTrouble_.clear();
        return;
    }
    // The files stay where they are; the sender is tried again later, so a fixed installation catches up.
    senderRetryAt_ = std::chrono::steady_clock::now() + kSenderRetry;
    if (run.describe() == senderTrouble_) return;
    senderTrouble_ = run.describe();
    const QString what = QStringLiteral("Файлы не отправлены: %1; файлы сохранены, повтор через %2 с")
                             .arg(QString::fromStdString(senderTrouble_))
                             .arg(std::chrono::duration_cast<std::chrono::seconds>(kSenderRetry).count());
    log(what);
    status_.lastError = what;
    publish(true);
}

void TaskWorker::pause(int ms) {
    // Sliced so that a stop request does not wait out a long poll interval.
    using namespace std::chrono;
    const auto until = steady_clock::now() + milliseconds(ms);
    while (!state_.StopRequested.load()) {
        alive();
        auto left = duration_cast<milliseconds>(until - steady_clock::now());
        if (left <= milliseconds(0)) break;
        std::this_thread::sleep_for(std::min(left, milliseconds(50)));
    }
}

TaskWorker::Outcome TaskWorker::carryOut(const TaskRow& task, std::string& unfit, bool sentAhead) {
    return config_.deviceMode() ? sendToDevice(task, unfit, sentAhead) : writeFiles(task, unfit);
}

void TaskWorker::openLink1() {
    link1_.reset();
    link1_ = makeLink_(config_.Port1, config_.Address1);
    link1_->setTiming(LinkTiming{config_.AnswerWaitMs, config_.ByteGapMs, config_.QuietMs, config_.GuardMs});
    link1_->watch(&state_.StopRequested, [this] { host_.alive(); });
    linkReady_ = false;
    portRefusal_.clear();
    if (!link1_->isOpen()) return;
    // A name given meanwhile to another device (a new pseudo-terminal, ttyUSB0 after a replug, /dev/ttyS<n>
    // once COM<n> is gone) must never receive the task frames. The device is known once it has answered.
    const std::string identity = link1_->deviceIdentity();
    if (!deviceIdentity_.empty() && identity != deviceIdentity_) {
        portRefusal_ = QStringLiteral("%1 теперь ведёт на другое устройство (%2, было %3); порт не используется, "
                                      "пока на нём не будет прежнее устройство")
                           .arg(QString::fromStdString(portName(config_.Port1)), QString::fromStdString(identity),
                                QString::fromStdString(deviceIdentity_));
        link1_ = makeLink_(-1, config_.Address1);
    }
}

QString TaskWorker::portText() const {
    const QString name = QString::fromStdString(portName(config_.Port1));
    const std::string path = link1_ ? link1_->devicePath() : std::string();
    // The computer's own port, opened because COM<n> is missing from the working folder.
    if (path.empty() || QString::fromStdString(path) == name) return name;
    return QStringLiteral("%1 (%2: %1 нет в рабочей папке)").arg(name, QString::fromStdString(path));
}

bool TaskWorker::deviceReady(QString& trouble) {
    if (linkReady_) return true;
    const QString port = portText();
    if (!portRefusal_.isEmpty()) {
        trouble = portRefusal_;
        return false;
    }
    if (!link1_->isOpen()) {
        trouble = messages::kPortOpenError + QStringLiteral(" ") + port;
        const std::string why = link1_->openError();
        if (!why.empty()) trouble += QStringLiteral(" (%1)").arg(QString::fromLocal8Bit(why));
        return false;
    }
    // Whatever now sits behind the port must prove it is the configured device before any task goes out.
    if (!link1_->identify()) {
        trouble = QStringLiteral("Устройство с адресом %1 на %2 не ответило на запрос сведений; задания не отправляются")
                      .arg(config_.Address1)
                      .arg(port);
        return false;
    }
    // The device's own record tells apart what the device numbers cannot: a pseudo-terminal number or ttyUSB0
    // handed on to another device.
    const std::string answer = link1_->deviceAnswer();
    if (deviceAnswer_.empty()) {
        deviceAnswer_ = answer;
        deviceIdentity_ = link1_->deviceIdentity();
    } else if (answer != deviceAnswer_) {
        trouble = QStringLiteral("На %1 по адресу %2 отвечает другое устройство: его ответ на запрос сведений не тот, "
                                 "что в начале работы; задания не отправляются, пока там не будет прежнее устройство "
                                 "(после замены устройства перезапустите Ostrel)")
                      .arg(port)
                      .arg(config_.Address1);
        return false;
    }
    log(QStringLiteral("Устройство с адресом %1 на %2 ответило на запрос сведений").arg(config_.Address1).arg(port));
    linkReady_ = true;
    return true;
}

void TaskWorker::reopenIfMoved() {
    // An adapter pulled out and put back is a new device: only opening the port again reaches it. A COM<n>
    // that appears is used instead of the computer's own port, which was tried only because it was missing.
    if (!link1_->isOpen() || link1_->pathChanged()) openLink1();
}

TaskWorker::Outcome TaskWorker::deviceTrouble(const QString& trouble) {
    log(QStringLiteral("%1; повтор через %2 с").arg(trouble).arg(faultPauseMs_ / 1000.0));
    status_.lastError = trouble;
    waitOutFault();
    reopenIfMoved();
    return Outcome::Retry;
}

TaskWorker::Outcome TaskWorker::keptAtStop(const TaskRow& task) {
    log(QStringLiteral("Остановка: задание №%1 осталось в очереди, новых попыток нет").arg(task.id));
    return Outcome::Stopped;
}

TaskWorker::Outcome TaskWorker::sendToDevice(const TaskRow& task, std::string& unfit, bool sentAhead) {
    // After a stop nothing new goes on the line; only the answer to a frame already sent is awaited.
    if (!sentAhead && stopping()) return keptAtStop(task);
    if (QString trouble; !sentAhead && !deviceReady(trouble)) {
        if (!host_.unattended()) {
            fatal(trouble);
            return Outcome::Fatal;
        }
        return deviceTrouble(trouble);
    }
    const std::vector<std::uint8_t> packet = buildTaskPacket(task);
    ReadAhead next;
    Delivery last = Delivery::NotSent;
    for (int attempt = 0; attempt < kSendTries; ++attempt) {
        const bool frameSent = attempt == 0 && sentAhead;
        if (!frameSent && stopping()) return keptAtStop(task);
        host_.alive();
        last = this->attempt(task, packet, frameSent, next);
        if (last == Delivery::Accepted) {
            refusals_ = 0;
            faultCleared();
            if (next.task) sendAhead(*next.task);
            return Outcome::Done;
        }
        if (last == Delivery::Refused) {
            if (refusedTask_ != task.id) {
                refusals_ = 0;
                firstRefusalAt_ = std::chrono::steady_clock::now();
            }
            refusedTask_ = task.id;
            ++refusals_;
        }
        log(QStringLiteral("Задание №%1, попытка %2: %3")
                .arg(task.id)
                .arg(attempt + 1)
                .arg(deliveryText(last, config_.AnswerWaitMs)));
        if (last == Delivery::LineLost || last == Delivery::NotSent || last == Delivery::OtherDevice) {
            linkReady_ = false;
            break;
        }
    }
    if (stopping()) return keptAtStop(task);
    if (!host_.unattended()) {
        fatal(messages::kSendError);
        return Outcome::Fatal;
    }
    // A refusal is the device's verdict on this task, not on the line: asked often enough over long enough,
    // it stands. A device that refuses everything for a while (being set up, short of memory) only delays it.
    const auto refusingFor =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - firstRefusalAt_);
    if (refusedTask_ == task.id && refusals_ >= config_.RefusalLimit &&
        refusingFor >= std::chrono::seconds(config_.RefusalPeriodS)) {
        unfit = "устройство отказало в задании " + std::to_string(refusals_) + " раз (ответ 0) за " +
                std::to_string(refusingFor.count()) + " с";
        refusals_ = 0;
        refusedTask_ = 0;
        return Outcome::SetAside;
    }
    return deviceTrouble(QStringLiteral("Устройство не приняло задание №%1 за %2 попытки: %3")
                             .arg(task.id)
                             .arg(kSendTries)
                             .arg(deliveryText(last, config_.AnswerWaitMs)));
}

Delivery TaskWorker::attempt(const TaskRow& task, const std::vector<std::uint8_t>& packet, bool frameSent,
                             ReadAhead& next) {
    if (!frameSent)
        if (const std::optional<Delivery> failed = link1_->send(packet.data(), packet.size())) return *failed;
    // The next task is read while this frame is on the line. A failure here is met again by the delete.
    if (!next.looked && !databaseLost_ && queueClaimed_) {
        next.looked = true;
        TaskRow row;
        if (queue_.takeFirstExcept(task.id, row) == FetchResult::Task) next.task = std::move(row);
    }
    return link1_->awaitAnswer();
}

// The line is the bottleneck: the next task's frame goes out as soon as this one is accepted, and this one's
// delete and the reading of the one after are done while it travels. Frame and answer still alternate on the
// line. Only a frame that would go out the usual way goes ahead; anything else waits for the next pass.
void TaskWorker::sendAhead(const TaskRow& next) {
    if (state_.StopRequested.load() || databaseLost_ || !lease_.safe() || !linkReady_ ||
        !findUnfit(next, config_.MaxSlots).empty())
        return;
    const std::vector<std::uint8_t> packet = buildTaskPacket(next);
    // A frame the port did not take is sent again by the next pass, which then meets the line's trouble.
    if (link1_->send(packet.data(), packet.size())) return;
    inFlight_ = next;
}

std::optional<TaskRow> TaskWorker::answerSentAhead() {
    TaskRow task = std::move(*inFlight_);
    inFlight_.reset();
    const Delivery answer = link1_->awaitAnswer();
    if (answer == Delivery::Accepted) {
        taskDone(task);
        return task;
    }
    log(QStringLiteral("Задание №%1, попытка 1: %2; задание осталось в очереди")
            .arg(task.id)
            .arg(deliveryText(answer, config_.AnswerWaitMs)));
    return std::nullopt;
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
    // Marked before anything is written: a stop right after the write must still leave the files waiting.
    if (std::string error; state_.SenderPending.load() != 1) {
        if (!markFilesWaiting(folder_, error))
            return fileTrouble(messages::taskFileError(kFilesWaitingFileName, error, false));
        state_.SenderPending = 1;
    }
    if (task.type == kTaskScrambling) {
        std::string error;
        if (!writeProgFile(folder_ / kProgFileName, buildProgFile(task), error))
            return fileTrouble(messages::taskFileError(kProgFileName, error, false));
        faultCleared();
        return Outcome::Done;
    }
    // The sender may have taken user.bin away between bursts: it is reopened, never created anew, so that
    // the records of the other slots are not silently lost.
    if (!userBin_.isOpen() && !userBin_.open(/*create=*/false))
        return fileTrouble(userBin_.errorCode() == ENOENT ? messages::kUserBinMissing
                                                          : messages::taskFileError(kUserFileName, userBin_.error(), true));
    const UserRecord record = task.type == kTaskSubscriber ? buildUserRecord(task) : UserRecord{};
    if (!userBin_.writeRecord(task.countMest, task.nMesta, record)) {
        if (isPermanentFileError(userBin_.errorCode())) {
            unfit = "user.bin: " + userBin_.error();
            return Outcome::SetAside;
        }
        return fileTrouble(messages::taskFileError(kUserFileName, userBin_.error(), false));
    }
    faultCleared();
    return Outcome::Done;
}

void TaskWorker::fatal(const QString& message) {
    // The task stays queued; the worker leaves its loop before the program ends so the shutdown never
    // waits for it.
    log(message);
    status_.lastError = message;
    writeState(false, true);
    releaseQueue();
    queue_.close();
    userBin_.close();
    state_.WorkerRunning = 0;
    host_.showMessage(message);
    link2_.reset();
    link1_.reset();
    host_.requestShutdown();
}

}  // namespace ostrel
