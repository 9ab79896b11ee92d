#pragma once
// The save of an operator's edit of one subscriber, as one transaction that can be run again whole: the
// database row is read and locked, the columns the operator changed are checked against it and written, and
// the head-end's record is queued from the row as it then stands. The screen's copy says only which columns
// the operator changed and to what; every other column, and every decision (on/off, words, package, balance),
// comes from the locked row, so a desk that has not yet seen another desk's change or the charge cannot undo it.
#include "data/ClientDataSet.h"

#include <QStringList>
#include <vector>

namespace kavrin {

struct SubscriberEditResult {
    bool found = true;      // false: the row is gone, nothing written
    QStringList conflicts;  // columns both the operator and another program changed: nothing written
    bool taskNeeded = false;  // the head-end must hear of the change (on now, or on before)
    int occupiedSlots = 0;    // slots the subscriber occupies (a task is queued only with one or more)
};

// `screenOn`: the subscriber was on as the operator saw it; when it is off now, its channels-off record is
// queued even if the database already had it off, so nothing the screen may have queued keeps it on.
SubscriberEditResult saveSubscriberEdit(int id, const std::vector<ClientDataSet::ColumnChange>& changes,
                                        bool screenOn);

// "Запись изменена на другом рабочем месте: ..." with the columns in conflict and their stored values.
QString editConflictText(const QStringList& conflicts);

}  // namespace kavrin
