/*
 * Reverses a journal row through the database procedure and reads the new row number and balance
 * back from the session variables the CALL sets.
 */
#include "billing/Reversal.h"

#include "billing/MoneyCalls.h"
#include "common/Dialogs.h"
#include "data/Sql.h"

namespace kavrin {
namespace {

const QString kCallReversal = QStringLiteral("CALL kavrin_reverse_operation(?, ?, @kavrin_row, @kavrin_balance)");
const QString kSelectResult = QStringLiteral("select @kavrin_row, @kavrin_balance");

}  // namespace

ReversalResult Reversal::reverse(int journalRow, const QString& reason) {
    const QString why = reason.trimmed();
    // A blank reason is refused here, before any database call.
    if (why.isEmpty()) {
        showMessage(QStringLiteral("Укажите причину сторно. Операция не выполнена."));
        return {};
    }
    ReversalResult result;
    callMoneyProcedure([&] {
        // The reason is cut to 255 characters, and the procedure's OUT values are read by the
        // select that follows.
        execSql(kCallReversal, {journalRow, why.left(255)});
        QSqlQuery q = execSql(kSelectResult);
        q.next();
        result = {ReversalResult::Done, q.value(0).toInt(), q.value(1).toInt()};
    });
    return result;
}

}  // namespace kavrin
