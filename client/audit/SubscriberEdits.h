#pragma once
// The modify import changes the same few columns of thousands of subscribers; row by row, the audit trigger
// costs several times the update itself (the server prepares its statement afresh for every row). So the
// import's updates go through one stored procedure that writes the same audit rows set-based, with the row
// triggers paused for its own statements only, as the payments' booking does (audit/PaymentBooking.h: why a
// procedure, how the pause is taken back on any failure, why it refuses to run outside a transaction).
//
// The procedure takes a batch of edits as JSON, one array per subscriber (each once): its key, the mask of the
// columns given (bit i: editableSubscriberColumns()[i]), then the value of each editable column in that order
// (null where not given; a column not given keeps its value). It reads the values as their columns store and
// show them (text in the column's character set), so each audit text and each comparison is the trigger's own:
// any change of the stored value leaves an audit row, even one the column's collation calls no change (letter
// case), and a value the column cannot hold is refused by the update as the plain statement refuses it. It locks the rows first and reports how many of them
// it found. Only the roles that may update the register run it (operator, administrator); the key is never
// changed through it.
#include "data/ClientDataSet.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace kavrin::audit {

inline const QString kSubscriberEditsName = QStringLiteral("kavrin_edit_subscribers");

// The columns it sets: those a line of an import may give (io/SubscriberLine.h). Every other column would cost
// each row of every batch its reading and comparison; a change of another column goes the plain way.
const QStringList& editableSubscriberColumns();

// A column of `abons` as information_schema describes it.
struct TypedColumn {
    QString name;
    QString type;       // COLUMN_TYPE
    QString charset;    // empty for columns without one
    QString collation;
};

// The procedure's body (as the server keeps it) from the columns of `abons` and its key column; of the editable
// columns, those the table has.
QString subscriberEditsBody(const std::vector<TypedColumn>& columns, const QString& key);
// The whole CREATE statement.
QString createSubscriberEdits(const std::vector<TypedColumn>& columns, const QString& key);

// Sends a group of updates of `abons` through the procedure, for ClientDataSet::applyUpdates; nullopt (the
// plain statement then) for another table, a column it does not set, a value it cannot carry, or an account
// without the right to run it, whose plain statement then says what the role may not do.
std::optional<qulonglong> sendSubscriberEdits(const ClientDataSet::UpdateGroup& group);

}  // namespace kavrin::audit
