/*
 * Appends task rows by running the statements of RegisterSql with values bound in the order slot,
 * record id, slot count, then source values, and judges single-row success by the rows affected.
 * queueEffectiveRecord and queueStoredState choose among the full-record and channels-off
 * statements; insertFullRecords formats whole rows into multi-row inserts for the reload.
 */
#include "register/TaskQueue.h"

#include "data/Sql.h"
#include "register/RegisterSql.h"
#include "TaskRowLayout.h"

namespace kavrin::tasks {

bool queueFullRecord(int slot, int recordId, int slotCount, int sourceSubscriberId) {
    return execSql(sql::fullRecordFromSubscriber(), {slot, recordId, slotCount, sourceSubscriberId})
               .numRowsAffected() > 0;
}

bool queueFullRecordFromPackage(int slot, int recordId, int slotCount, int balance, qint64 packageId) {
    return execSql(sql::fullRecordFromPackage(), {slot, recordId, slotCount, balance, packageId})
               .numRowsAffected() > 0;
}

bool queueEffectiveRecord(int slot, int recordId, int slotCount, int sourceSubscriberId, bool packagePriority,
                          qint64 packageId, int balance) {
    // With priority the package is tried first; a missing package falls through to the
    // subscriber's own words and stored balance, so `balance` is used only on the package path.
    if (packagePriority && queueFullRecordFromPackage(slot, recordId, slotCount, balance, packageId)) return true;
    return queueFullRecord(slot, recordId, slotCount, sourceSubscriberId);
}

void queueAllChannelsOff(int slot, int recordId, int slotCount, int balance) {
    execSql(sql::allChannelsOffRecord(), {slot, recordId, slotCount, balance});
}

Queued queueStoredState(int slot, int recordId, int slotCount, int sourceSubscriberId, bool offToo) {
    // Read by position: 0 the on flag, 1 package priority, 2 package id, 3 balance. Example: (1,
    // 1, 7, 500) queues package 7 with 500 and gives Record; (0, 0, 0, 500) gives ChannelsOff with
    // offToo, otherwise Nothing.
    QSqlQuery q = execSql(sql::kStoredStateForUpdate, {sourceSubscriberId});
    if (!q.next()) return Queued::NoRow;
    const int balance = q.value(3).toInt();
    if (q.value(0).toInt() == 1) {
        queueEffectiveRecord(slot, recordId, slotCount, sourceSubscriberId, q.value(1).toInt() == 1,
                             q.value(2).toLongLong(), balance);
        return Queued::Record;
    }
    if (!offToo) return Queued::Nothing;
    queueAllChannelsOff(slot, recordId, slotCount, balance);
    return Queued::ChannelsOff;
}

void queueDelete(int slot, int recordId, int slotCount) { execSql(sql::deleteRecord(), {slot, recordId, slotCount}); }

void clear() { execSql(sql::emptyTasks()); }

void insertFullRecords(const std::vector<Row>& rows) {
    // Numbers only, formatted here: a multi-row insert keeps the queue order and costs one round trip per batch.
    constexpr size_t kBatch = 1000;
    const QString head = QStringLiteral("insert into ") + QLatin1String(taskrow::kTable) + QStringLiteral(" (") +
                         sql::taskColumns() + QStringLiteral(") values ");
    // Slices of at most kBatch rows: 2500 rows make three statements of 1000, 1000 and 500, each
    // sent before the next is built.
    for (size_t from = 0; from < rows.size(); from += kBatch) {
        const size_t to = std::min(rows.size(), from + kBatch);
        QString statement = head;
        statement.reserve(int(head.size() + (to - from) * 400));
        for (size_t i = from; i < to; ++i) {
            const Row& r = rows[i];
            statement += i > from ? QStringLiteral(",(") : QStringLiteral("(");
            // Values go slot, record id, task type, slot count, the words, then balance, matching
            // the column order of sql::taskColumns().
            statement += QString::number(r.slot) + QLatin1Char(',') + QString::number(r.recordId) +
                         QLatin1Char(',') + QString::number(taskrow::kTaskSubscriber) +
                         QLatin1Char(',') + QString::number(r.slotCount);
            for (quint16 w : r.words) {
                statement += QLatin1Char(',');
                statement += QString::number(w);
            }
            statement += QLatin1Char(',') + QString::number(r.balance) + QLatin1Char(')');
        }
        execSql(statement);
    }
}

}  // namespace kavrin::tasks
