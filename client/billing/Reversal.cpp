#include "billing/Reversal.h"

#include "billing/MoneyOperation.h"
#include "billing/OperationCodes.h"
#include "common/Dialogs.h"
#include "data/Sql.h"

namespace kavrin {
namespace {

const QString kSelectRowForUpdate = QStringLiteral(
    "select id_abona, summa, tip_operacii from prihod_rashod where nomer_operacii=? FOR UPDATE");
const QString kSelectReversalOf = QStringLiteral("select nomer_operacii from prihod_rashod where reverses=? FOR UPDATE");
const QString kInsertReversal = QStringLiteral(
    "INSERT INTO prihod_rashod (id_abona, tip_operacii, kanals_count, summa, posle_oplati, reverses, reason) "
    "VALUES (?, ?, 0, ?, ?, ?, ?)");

ReversalResult refuse(Transaction& transaction, const QString& text) {
    transaction.commit();  // nothing written; an enclosing transaction must not be doomed
    showMessage(text);
    return {};
}

}  // namespace

ReversalResult Reversal::reverse(int journalRow, const QString& reason) {
    const QString why = reason.trimmed();
    if (why.isEmpty()) {
        showMessage(QStringLiteral("Укажите причину сторно. Операция не выполнена."));
        return {};
    }
    Transaction transaction;
    QSqlQuery row = execSql(kSelectRowForUpdate, {journalRow});
    if (!row.next()) return refuse(transaction, QStringLiteral("Операция %1 не найдена.").arg(journalRow));
    const qint32 id = row.value(0).toInt();
    const qint64 amount = -row.value(1).toLongLong();
    if (row.value(2).toInt() == operation_code::kReversal)
        return refuse(transaction, QStringLiteral("Операция %1 сама является сторно.").arg(journalRow));
    QSqlQuery earlier = execSql(kSelectReversalOf, {journalRow});
    if (earlier.next())
        return refuse(transaction, QStringLiteral("Операция %1 уже сторнирована операцией %2.")
                                       .arg(journalRow)
                                       .arg(earlier.value(0).toInt()));
    const auto change = changeBalance(id, amount, balanceChanged);
    if (!change) {
        transaction.commit();
        return {};
    }
    const QVariant inserted =
        execSql(kInsertReversal, {id, operation_code::kReversal, amount, change->after, journalRow, why.left(255)})
            .lastInsertId();
    transaction.commit();
    return {ReversalResult::Done, inserted.toInt(), static_cast<qint32>(change->after)};
}

}  // namespace kavrin
