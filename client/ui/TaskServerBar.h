#pragma once
// The head-end side on the main window's status bar: what the task server last wrote about itself (refreshed
// every kRefreshMs by one small query), and the tasks the last saves queued until the server has taken them.
#include "operations/TaskServerState.h"

#include <QWidget>

class QLabel;
class QTimer;

namespace kavrin {

class TaskServerBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRefreshMs = 12000;
    static constexpr int kTakenCheckMs = 2000;  // while a queued task waits

    explicit TaskServerBar(QWidget* parent = nullptr);
    ~TaskServerBar() override;

    // Once the database is open: starts the timer and follows every save's transaction.
    void start();

    QString stateText() const;
    bool stateAlarm() const { return alarm_; }
    QString taskText() const;

public slots:
    // Reads the server's state row and shows it.
    void refresh();
    // Whether the queued tasks are still waiting; says so when the server has taken them.
    void checkQueued();

private:
    void watchTransactions();

    QLabel* task_ = nullptr;
    QLabel* state_ = nullptr;
    QTimer* refreshTimer_ = nullptr;
    QTimer* takenTimer_ = nullptr;
    bool alarm_ = false;
    qint64 baseline_ = -1;                  // the last task id before the current transaction; -1: unknown
    task_server::QueuedRange inTransaction_;
    task_server::QueuedRange waiting_;      // queued by this client and not yet taken
};

}  // namespace kavrin
