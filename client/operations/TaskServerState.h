#pragma once
// What the status bar says about the head-end side: the task server's state row (table `ostrel_state`, written
// by Ostrel) and the tasks this client's saves queued, until the server has taken them. Widget-free; every
// statement on those two tables for the status bar is here.
#include <QDate>
#include <QString>
#include <QTime>
#include <optional>

namespace kavrin::task_server {

// A row older than this (by the database server's clock) means the task server is gone: it writes at least
// every 15 s while it runs.
inline constexpr int kFreshSeconds = 60;

// A moment as the database holds it (the server's local time), shown without any time-zone arithmetic.
struct Moment {
    QDate date;
    QTime time;
    bool isNull() const { return !date.isValid(); }
};

struct StateRow {
    bool running = false;
    bool fault = false;        // the server is waiting out a fault of the device or its files
    qint64 waiting = -1;       // -1: the server did not know
    Moment lastTaskAt;
    QString lastError;
    Moment updatedAt;
    qint64 ageSeconds = 0;     // how long ago updatedAt was, by the database server's clock
    QDate today;               // the database server's date
};

// The row, or nothing when no task server ever wrote one. Throws DatabaseError.
std::optional<StateRow> readState();

struct StateLine {
    QString text;
    bool alarm = false;        // shown in red
    QString details;           // for the tooltip: the whole last error
};
StateLine describe(const std::optional<StateRow>& row);

// Tasks that this client's own transactions queued, by id (ids only grow: see the queue's design).
struct QueuedRange {
    qint64 first = 0;
    qint64 last = 0;
    qint64 count = 0;
    bool empty() const { return count == 0; }
    void add(const QueuedRange& more);
};

// The largest task id in the queue (0 for an empty queue).
qint64 lastQueuedId();
// The tasks with an id above `baseline` that this transaction sees: its own inserts (and, at most, another
// desk's committed in the moment between the baseline and the transaction's first read).
QueuedRange queuedSince(qint64 baseline);
// True while any task of the range is still in the queue.
bool anyWaiting(const QueuedRange& range);

QString queuedText(const QueuedRange& range);  // "Задание №125 поставлено в очередь станции"
QString takenText(const QueuedRange& range);   // "Задание №125 принято сервером заданий"

}  // namespace kavrin::task_server
