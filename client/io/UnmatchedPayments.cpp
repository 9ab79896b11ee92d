#include "io/UnmatchedPayments.h"

#include "billing/MoneyOperation.h"
#include "common/Dialogs.h"
#include "data/Sql.h"

#include <QDateTime>

namespace kavrin {
namespace {

enum State { Open = 0, Assigned = 1, Dropped = 2 };

const QString kSelectOpen = QStringLiteral(
    "select u.id, i.file_name, u.line_no, u.line_text, u.amount, u.pay_date from unmatched_payments u "
    "left join payment_imports i on i.id = u.import_id where u.state = 0 order by u.id");
const QString kSelectForUpdate =
    QStringLiteral("select amount, pay_date, import_id from unmatched_payments where id=? and state=0 FOR UPDATE");
const QString kInsertPayment = QStringLiteral(
    "INSERT INTO prihod_rashod (id_abona, tip_operacii, kanals_count, summa, posle_oplati, date, import_id) "
    "VALUES (?, ?, 0, ?, ?, coalesce(?, now()), ?)");
const QString kSettle = QStringLiteral(
    "UPDATE unmatched_payments SET state=?, settled_by=SUBSTRING_INDEX(USER(), '@', 1), settled_at=now(), "
    "nomer_operacii=? WHERE id=?");

QString settledAlready(int id) { return QStringLiteral("Платёж %1 уже разобран другим оператором.").arg(id); }

}  // namespace

std::vector<UnmatchedPayment> openUnmatchedPayments() {
    std::vector<UnmatchedPayment> out;
    for (QSqlQuery q = execSql(kSelectOpen); q.next();)
        out.push_back({q.value(0).toInt(), q.value(1).toString(), q.value(2).toInt(), q.value(3).toString(),
                       q.value(4).toLongLong(), q.value(5).toDate()});
    return out;
}

bool UnmatchedPayments::assign(int unmatchedId, qint32 subscriberId) {
    Transaction transaction;
    QSqlQuery row = execSql(kSelectForUpdate, {unmatchedId});
    if (!row.next()) {
        transaction.commit();
        showMessage(settledAlready(unmatchedId));
        return false;
    }
    const qint64 amount = row.value(0).toLongLong();
    const QDate day = row.value(1).toDate();
    const QVariant importId = row.value(2);
    const auto change = changeBalance(subscriberId, amount, balanceChanged);
    if (!change) {
        transaction.commit();
        return false;
    }
    const QVariant stamp = day.isValid() ? QVariant(QDateTime(day, QTime(0, 0))) : QVariant(QMetaType::fromType<QDateTime>());
    const QVariant booked =
        execSql(kInsertPayment, {subscriberId, moneyOperationCode(amount), amount, change->after, stamp, importId}).lastInsertId();
    execSql(kSettle, {Assigned, booked, unmatchedId});
    transaction.commit();
    return true;
}

bool UnmatchedPayments::drop(int unmatchedId) {
    Transaction transaction;
    if (!execSql(kSelectForUpdate, {unmatchedId}).next()) {
        transaction.commit();
        showMessage(settledAlready(unmatchedId));
        return false;
    }
    execSql(kSettle, {Dropped, QVariant(QMetaType::fromType<int>()), unmatchedId});
    transaction.commit();
    return true;
}

}  // namespace kavrin
