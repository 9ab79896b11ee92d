/*
 * Lists the open unmatched payments and passes assign and drop to the database's procedures.
 * callMoneyProcedure supplies their bool result.
 */
#include "io/UnmatchedPayments.h"

#include "billing/MoneyCalls.h"
#include "data/Sql.h"

namespace kavrin {
namespace {

// State 0 marks an open row. The left join keeps a payment listed even without an import row, with
// its file name then empty. Ordering by id gives oldest first.
const QString kSelectOpen = QStringLiteral(
    "select u.id, i.file_name, u.line_no, u.line_text, u.amount, u.pay_date from unmatched_payments u "
    "left join payment_imports i on i.id = u.import_id where u.state = 0 order by u.id");
const QString kCallAssign = QStringLiteral("CALL kavrin_assign_unmatched_payment(?, ?, @kavrin_row)");
const QString kCallDrop = QStringLiteral("CALL kavrin_drop_unmatched_payment(?)");

}  // namespace

std::vector<UnmatchedPayment> openUnmatchedPayments() {
    std::vector<UnmatchedPayment> out;
    for (QSqlQuery q = execSql(kSelectOpen); q.next();)
        out.push_back({q.value(0).toInt(), q.value(1).toString(), q.value(2).toInt(), q.value(3).toString(),
                       q.value(4).toLongLong(), q.value(5).toDate()});
    return out;
}

bool UnmatchedPayments::assign(int unmatchedId, qint32 subscriberId) {
    return callMoneyProcedure([&] { execSql(kCallAssign, {unmatchedId, subscriberId}); });
}

bool UnmatchedPayments::drop(int unmatchedId) {
    return callMoneyProcedure([&] { execSql(kCallDrop, {unmatchedId}); });
}

}  // namespace kavrin
