/*
 * Saves an operator's edit against the locked database row. The stored `lock` value and the
 * changed columns are read FOR UPDATE. A change is written only while its stored value still
 * equals what the operator started from, and any column changed elsewhere blocks the whole write.
 * Afterwards, the new and old `lock` values and the screen's view decide whether a task is queued
 * for the subscriber's lowest slot.
 */
#include "register/SubscriberEdit.h"

#include "data/Sql.h"
#include "data/UpdateStatements.h"
#include "register/SlotMap.h"
#include "register/TaskQueue.h"

#include <QSqlQuery>

namespace kavrin {

namespace {

// Nulls match only nulls; other values match when they are equal as variants or as text, so a
// number and its string form count as equal.
bool sameValue(const QVariant& a, const QVariant& b) {
    if (a.isNull() || b.isNull()) return a.isNull() == b.isNull();
    return a == b || a.toString() == b.toString();
}

QString shown(const QVariant& v) { return v.isNull() ? QStringLiteral("пусто") : v.toString(); }

}  // namespace

SubscriberEditResult saveSubscriberEdit(int id, const std::vector<ClientDataSet::ColumnChange>& changes,
                                        bool screenOn) {
    SubscriberEditResult result;
    Transaction transaction;
    QStringList names{QStringLiteral("`lock`")};
    for (const auto& c : changes) names << UpdateStatements::quoted(c.column);
    QSqlQuery stored = execSql(
        QStringLiteral("select %1 from abons where Id=? FOR UPDATE").arg(names.join(QLatin1Char(','))), {id});
    if (!stored.next()) {
        result.found = false;
        transaction.commit();  // nothing written
        return result;
    }
    const bool wasOn = stored.value(0).toInt() == 1;
    QStringList sets;
    QVariantList binds;
    for (int i = 0; i < int(changes.size()); ++i) {
        const auto& c = changes[size_t(i)];
        const QVariant now = stored.value(i + 1);
        // A stored value that already equals the target needs no write, even if another desk set
        // it.
        if (sameValue(now, c.after)) continue;  // already so
        if (!sameValue(now, c.before)) {
            result.conflicts << QStringLiteral("%1 (в базе: %2, введено: %3)").arg(c.column, shown(now), shown(c.after));
            continue;
        }
        sets << UpdateStatements::quoted(c.column) + QStringLiteral("=?");
        binds << c.after;
    }
    stored.finish();
    if (!result.conflicts.isEmpty()) {
        transaction.commit();  // nothing written
        return result;
    }
    if (!sets.isEmpty()) {
        binds << id;
        execSql(QStringLiteral("update abons set %1 where Id=?").arg(sets.join(QLatin1Char(','))), binds);
    }

    // `lock` is read again after the update because the edit itself may have switched it.
    const bool isOn = scalarSql(QStringLiteral("select `lock` from abons where Id=?"), {id}).toInt() == 1;
    result.taskNeeded = isOn || wasOn || screenOn;
    if (result.taskNeeded) {
        const slotmap::Occupied o = slotmap::occupied(id);
        result.occupiedSlots = o.count;
        if (o.count > 0) tasks::queueStoredState(o.slot, id, slotmap::highest(), id, true);
    }
    transaction.commit();
    return result;
}

QString editConflictText(const QStringList& conflicts) {
    return QStringLiteral("Запись изменена на другом рабочем месте: ") + conflicts.join(QStringLiteral(", ")) +
           QStringLiteral(". Изменения не сохранены; показана запись, как она сейчас хранится.");
}

}  // namespace kavrin
