/*
 * Reads the task server's single state row and the task queue's ids and turns them into status-bar
 * texts. readState converts the row with dates formatted in SQL and the age and today taken from
 * the database server's clock, so describe compares dates without local-time arithmetic.
 * lastQueuedId gives a baseline, queuedSince the ids above it, and anyWaiting whether any id in
 * that span is still queued; QueuedRange::add merges several such ranges.
 */
#include "operations/TaskServerState.h"

#include "data/Sql.h"

#include <QLocale>

namespace kavrin::task_server {

namespace {

// Fixed date formats let moment() parse by position; timestampdiff and curdate use the database
// server's clock, not the client's.
const QString kStateSql = QStringLiteral(
    "select running, fault, waiting, date_format(last_task_at, '%Y-%m-%d %H:%i'), last_error, "
    "date_format(updated_at, '%Y-%m-%d %H:%i'), timestampdiff(second, updated_at, now()), curdate() "
    "from ostrel_state where id = 1");
const QString kLastIdSql = QStringLiteral("select ifnull(max(id), 0) from zadaniya");
const QString kQueuedSinceSql = QStringLiteral("select min(id), max(id), count(*) from zadaniya where id > ?");
const QString kWaitingSql = QStringLiteral("select 1 from zadaniya where id between ? and ? limit 1");

constexpr int kErrorShown = 80;

// Parses "yyyy-MM-dd HH:mm" by position: the first 10 characters as the date, characters 11 to 15
// as the time; a null value gives a null Moment.
Moment moment(const QVariant& v) {
    if (v.isNull()) return {};
    const QString s = v.toString();
    return {QDate::fromString(s.left(10), QStringLiteral("yyyy-MM-dd")), QTime::fromString(s.mid(11, 5), QStringLiteral("HH:mm"))};
}

// "12:05" today, "01.03.2026 12:05" on another day.
QString when(const Moment& m, const QDate& today) {
    const QString time = m.time.toString(QStringLiteral("HH:mm"));
    // On the database server's date only the time is shown.
    if (m.date == today) return time;
    return QLocale().toString(m.date, QLocale::ShortFormat) + QLatin1Char(' ') + time;
}

QString waitingText(qint64 waiting) {
    // -1, from a null waiting column, shows as unknown.
    return waiting < 0 ? QStringLiteral("неизвестно") : QString::number(waiting);
}

QString numbers(const QueuedRange& r) {
    // One id shows as "№7", a span as "№7–9".
    return r.first == r.last ? QStringLiteral("№%1").arg(r.first) : QStringLiteral("№%1–%2").arg(r.first).arg(r.last);
}

}  // namespace

std::optional<StateRow> readState() {
    QSqlQuery q = execSql(kStateSql);
    if (!q.next()) return std::nullopt;
    StateRow row;
    row.running = q.value(0).toInt() != 0;
    row.fault = q.value(1).toInt() != 0;
    row.waiting = q.value(2).isNull() ? -1 : q.value(2).toLongLong();
    row.lastTaskAt = moment(q.value(3));
    row.lastError = q.value(4).toString();
    row.updatedAt = moment(q.value(5));
    row.ageSeconds = q.value(6).toLongLong();
    row.today = q.value(7).toDate();
    return row;
}

StateLine describe(const std::optional<StateRow>& row) {
    // No row: an alarm with no details.
    if (!row) return {QStringLiteral("Сервер заданий не запущен"), true, {}};
    // A stopped server or a row older than kFreshSeconds counts as not answering since the row's
    // time: a row 75 s old is stale.
    if (!row->running || row->ageSeconds > kFreshSeconds)
        return {QStringLiteral("Сервер заданий не отвечает с %1").arg(when(row->updatedAt, row->today)), true,
                row->lastError};
    const QString queue = QStringLiteral("в очереди %1").arg(waitingText(row->waiting));
    if (row->fault) {
        QString error = row->lastError;
        // An error longer than 80 characters is cut to 79 plus an ellipsis, keeping the line at
        // 80; the tooltip still carries the whole text.
        if (error.size() > kErrorShown) error = error.left(kErrorShown - 1) + QChar(0x2026);
        return {QStringLiteral("Станция: нет связи — %1, %2").arg(error, queue), true, row->lastError};
    }
    const QString last = row->lastTaskAt.isNull()
                             ? QStringLiteral("заданий ещё не было")
                             : QStringLiteral("последнее задание %1").arg(when(row->lastTaskAt, row->today));
    return {QStringLiteral("Станция: на связи, %1, %2").arg(queue, last), false, row->lastError};
}

void QueuedRange::add(const QueuedRange& more) {
    if (more.empty()) return;
    // An empty range's first of 0 must not win the minimum, so first is taken from more when this
    // range is empty; last can use max directly since an empty range's last is 0.
    first = empty() ? more.first : std::min(first, more.first);
    last = std::max(last, more.last);
    count += more.count;
}

qint64 lastQueuedId() { return scalarSql(kLastIdSql).toLongLong(); }

QueuedRange queuedSince(qint64 baseline) {
    QSqlQuery q = execSql(kQueuedSinceSql, {baseline});
    // A zero count means no new tasks and gives an empty range.
    if (!q.next() || q.value(2).toLongLong() == 0) return {};
    return {q.value(0).toLongLong(), q.value(1).toLongLong(), q.value(2).toLongLong()};
}

bool anyWaiting(const QueuedRange& range) {
    // Any row with an id between first and last counts, whoever queued it.
    return !range.empty() && scalarSql(kWaitingSql, {range.first, range.last}).isValid();
}

QString queuedText(const QueuedRange& r) {
    // One task gets singular wording; more get the count and the id span.
    if (r.count == 1) return QStringLiteral("Задание %1 поставлено в очередь станции").arg(numbers(r));
    return QStringLiteral("Поставлено в очередь станции заданий: %1 (%2)").arg(r.count).arg(numbers(r));
}

QString takenText(const QueuedRange& r) {
    if (r.count == 1) return QStringLiteral("Задание %1 принято сервером заданий").arg(numbers(r));
    return QStringLiteral("Задания %1 приняты сервером заданий").arg(numbers(r));
}

}  // namespace kavrin::task_server
