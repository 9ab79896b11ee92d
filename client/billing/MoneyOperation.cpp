#include "billing/MoneyOperation.h"

#include "billing/BillingSql.h"
#include "billing/OperationCodes.h"
#include "common/Dialogs.h"
#include "billing/Settings.h"
#include "common/MoneyText.h"
#include "data/Retry.h"
#include "data/Sql.h"

#include <QDateTime>
#include <QLocale>
#include <limits>

namespace kavrin {
namespace {

constexpr qint64 kMin32 = std::numeric_limits<qint32>::min();
constexpr qint64 kMax32 = std::numeric_limits<qint32>::max();

// The value of a digits box: 0 when empty, nullopt when it is not a 32-bit integer.
std::optional<qint64> boxValue(const QString& text) {
    if (text.isEmpty()) return 0;
    bool ok = false;
    const qint32 v = text.toInt(&ok);
    if (!ok) return std::nullopt;
    return v;
}

MoneyResult refuse(MoneyResult::Status status, const QString& text) {
    showMessage(text);
    return MoneyResult{status};
}

}  // namespace

std::optional<CheckedMoney> checkMoneyRequest(const MoneyRequest& request, MoneyResult::Status& status) {
    auto refused = [&status](MoneyResult::Status s, const QString& text) {
        status = refuse(s, text).status;
        return std::nullopt;
    };
    status = MoneyResult::Nothing;
    if (request.units.isEmpty() && request.kopecks.isEmpty()) return std::nullopt;

    const auto units = boxValue(request.units);
    const auto kopecks = boxValue(request.kopecks);
    if (!units || !kopecks)
        return refused(MoneyResult::BadNumber, QStringLiteral("Ошибка введения значений. Вводиться должны целые числа"));
    if (*kopecks > 99) return refused(MoneyResult::BadKopecks, QStringLiteral("Копеек не может быть больше 99!"));
    if (*kopecks < 0) return refused(MoneyResult::BadKopecks, QStringLiteral("Копеек не может быть меньше нуля!"));

    const qint64 magnitude = *units * 100 + *kopecks;
    CheckedMoney checked;
    checked.amount = request.credit ? magnitude : -magnitude;
    if (checked.amount < kMin32 || checked.amount > kMax32)
        return refused(MoneyResult::Refused,
                       QStringLiteral("Ошибка! Сумма операции слишком велика. Операция не выполнена."));

    if (!request.importDate.isEmpty()) {
        const QDate date = QLocale().toDate(request.importDate, QLocale::ShortFormat);
        if (!date.isValid())
            return refused(MoneyResult::Refused,
                           QStringLiteral("Ошибка! Неверная дата операции: %1. Операция не выполнена.").arg(request.importDate));
        checked.stamp = QDateTime(date, QTime(0, 0));
    }
    status = MoneyResult::Done;
    return checked;
}

int moneyOperationCode(qint64 amount) { return amount < 0 ? operation_code::kDebit : operation_code::kPayment; }

bool confirmLargeAmount(qint64 amount, qint64 limit) {
    const qint64 magnitude = amount < 0 ? -amount : amount;
    if (limit <= 0 || magnitude <= limit) return true;
    return Dialogs::current().question(
               QStringLiteral("Сумма %1 %3 больше предела (%2 %3). Провести операцию?")
                   .arg(money_text(magnitude), money_text(limit), Settings::current().currencyName()),
               QStringLiteral("Подтверждение"), Buttons::YesNo) == Answer::Yes;
}

void reportMissingSubscriber(qint32 id) {
    showMessage(QStringLiteral("Ошибка! Абонент %1 не найден. Операция не выполнена.").arg(id));
}

std::optional<qint64> balanceAfterOperation(qint64 before, qint64 amount) {
    const qint64 after = before + amount;
    if (after >= kMin32 && after <= kMax32) return after;
    showMessage(QStringLiteral("Ошибка! Баланс абонента вышел бы за допустимые пределы. Операция не выполнена."));
    return std::nullopt;
}

std::optional<BalanceChange> changeBalance(qint32 id, qint64 amount, const BalanceChanged& changed) {
    QSqlQuery stored = execSql(billing_sql::selectBalanceForUpdate, {id});
    if (!stored.next()) {
        reportMissingSubscriber(id);
        return std::nullopt;
    }
    const bool wasOn = stored.value(1).toInt() == 1;
    const auto after = balanceAfterOperation(stored.value(0).toLongLong(), amount);  // an empty balance counts as 0
    if (!after) return std::nullopt;
    const bool isOn = *after > 0;
    execSql(billing_sql::updateBalanceAndLock, {*after, isOn ? 1 : 0, id});
    if (changed) changed(id, wasOn, isOn);
    return BalanceChange{*after, isOn};
}

MoneyResult MoneyOperation::perform(const MoneyRequest& request) {
    MoneyResult::Status status;
    const auto checked = checkMoneyRequest(request, status);
    if (!checked) return MoneyResult{status};
    if (!confirmLargeAmount(checked->amount, request.confirmAbove)) return MoneyResult{MoneyResult::NotConfirmed};
    MoneyResult result;
    retryTransaction(QStringLiteral("Операция с балансом абонента %1").arg(request.subscriberId),
                     [&] { result = book(request, *checked); });
    return result;
}

MoneyResult MoneyOperation::book(const MoneyRequest& request, const CheckedMoney& money) {
    const CheckedMoney* checked = &money;
    Transaction transaction;
    const auto change = changeBalance(request.subscriberId, checked->amount, balanceChanged);
    if (!change) {
        transaction.commit();  // nothing written; an enclosing transaction must not be doomed
        return MoneyResult{MoneyResult::Refused};
    }
    if (checked->stamp.isValid())
        execSql(billing_sql::insertDatedPayment,
                {request.subscriberId, moneyOperationCode(checked->amount), checked->amount, change->after, checked->stamp});
    else
        execSql(billing_sql::insertPayment,
                {request.subscriberId, moneyOperationCode(checked->amount), checked->amount, change->after});
    transaction.commit();
    return MoneyResult{MoneyResult::Done, static_cast<qint32>(checked->amount), static_cast<qint32>(change->after),
                       change->isOn};
}

}  // namespace kavrin
