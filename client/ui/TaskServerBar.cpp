/*
 * Shows the task server's state, plus what happened to the tasks that this client's own saves
 * queued. A periodic timer rereads and describes the server state, in red when it signals an
 * alarm. Transaction hooks installed by start note the last queued task id before each transaction
 * and the ids queued by commit time. After the commit they show those tasks as queued and start a
 * second timer, which polls until none is still waiting.
 */
#include "ui/TaskServerBar.h"

#include "data/Sql.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>

namespace kavrin {

TaskServerBar::TaskServerBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TaskServerBar"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    task_ = new QLabel(this);
    task_->setObjectName(QStringLiteral("TaskServerTask"));
    state_ = new QLabel(this);
    state_->setObjectName(QStringLiteral("TaskServerState"));
    layout->addWidget(task_);
    layout->addWidget(state_);
    refreshTimer_ = new QTimer(this);
    refreshTimer_->setInterval(kRefreshMs);
    connect(refreshTimer_, &QTimer::timeout, this, &TaskServerBar::refresh);
    takenTimer_ = new QTimer(this);
    takenTimer_->setInterval(kTakenCheckMs);
    connect(takenTimer_, &QTimer::timeout, this, &TaskServerBar::checkQueued);
}

// The hooks capture this, so they are removed before the bar goes away.
TaskServerBar::~TaskServerBar() { Transaction::setWatch({}); }

void TaskServerBar::start() {
    // Installs the hooks first, then reads the state at once, so the bar is not empty until the
    // first tick.
    watchTransactions();
    refresh();
    refreshTimer_->start();
}

QString TaskServerBar::stateText() const { return state_->text(); }
QString TaskServerBar::taskText() const { return task_->text(); }

void TaskServerBar::refresh() {
    task_server::StateLine line;
    try {
        line = task_server::describe(task_server::readState());
    } catch (const DatabaseError& e) {
        // A lost connection or a missing grant must not interrupt the operator: the bar just says it cannot tell.
        line = {QStringLiteral("Состояние сервера заданий не прочитано"), true, e.text()};
    }
    alarm_ = line.alarm;
    state_->setText(line.text);
    state_->setToolTip(line.details);
    state_->setStyleSheet(line.alarm ? QStringLiteral("color: red;") : QString());
}

void TaskServerBar::checkQueued() {
    // With nothing waiting, the poll stops itself.
    if (waiting_.empty()) {
        takenTimer_->stop();
        return;
    }
    try {
        // While any of the tasks is still waiting, the queued text stays.
        if (task_server::anyWaiting(waiting_)) return;
    } catch (const DatabaseError&) {
        return;  // asked again at the next tick
    }
    task_->setText(task_server::takenText(waiting_));
    waiting_ = {};
    takenTimer_->stop();
}

void TaskServerBar::watchTransactions() {
    // Each hook only reads, and a read that fails leaves the save alone: it is the save that matters.
    Transaction::Watch watch;
    watch.beforeStart = [this] {
        // Cleared so ids from a transaction that never committed are not carried over.
        inTransaction_ = {};
        try {
            baseline_ = task_server::lastQueuedId();
        } catch (const DatabaseError&) {
            // -1 marks the baseline as unknown, and beforeCommit then collects nothing.
            baseline_ = -1;
        }
    };
    watch.beforeCommit = [this] {
        if (baseline_ < 0) return;
        try {
            inTransaction_ = task_server::queuedSince(baseline_);
        } catch (const DatabaseError&) {
            inTransaction_ = {};
        }
    };
    watch.committed = [this] {
        if (inTransaction_.empty()) return;
        // Added to the tasks of earlier commits, so tasks from several saves are followed together
        // until all are taken.
        waiting_.add(inTransaction_);
        inTransaction_ = {};
        task_->setText(task_server::queuedText(waiting_));
        takenTimer_->start();
    };
    Transaction::setWatch(std::move(watch));
}

}  // namespace kavrin
