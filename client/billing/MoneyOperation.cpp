/*
 * Books a payment or debit for one subscriber in three steps. The boxes are checked on the client,
 * an amount above the limit is confirmed, and then kavrin_money_operation is called inside a
 * retried transaction. The procedure returns the new balance through a session variable, which is
 * read in the same connection straight after the call.
 */
#include "billing/MoneyOperation.h"

#include "billing/MoneyCalls.h"
#include "billing/Settings.h"
#include "common/Dialogs.h"
#include "common/MoneyText.h"
#include "data/Retry.h"
#include "data/Sql.h"

#include <limits>

namespace kavrin {
namespace {

constexpr qint64 kMin32 = std::numeric_limits<qint32>::min();
constexpr qint64 kMax32 = std::numeric_limits<qint32>::max();

// The procedure's output parameters land in the session variables @kavrin_row and @kavrin_balance;
// kSelectBalance must run on the same connection after this call to see them.
const QString kCallMoneyOperation = QStringLiteral("CALL kavrin_money_operation(?, ?, @kavrin_row, @kavrin_balance)");
const QString kSelectBalance = QStringLiteral("select @kavrin_balance");

// The value of a digits box: 0 when empty, nullopt when it is not a 32-bit integer.
std::optional<qint64> boxValue(const QString& text) {
    // An empty box counts as zero, so units "5" with empty kopecks gives 500.
    if (text.isEmpty()) return 0;
    bool ok = false;
    // toInt fails on non-digits and on values outside the 32-bit range; both give nullopt, which
    // becomes BadNumber.
    const qint32 v = text.toInt(&ok);
    if (!ok) return std::nullopt;
    return v;
}

}  // namespace

std::optional<qint64> checkMoneyRequest(const MoneyRequest& request, MoneyResult::Status& status) {
    auto refused = [&status](MoneyResult::Status s, const QString& text) {
        showMessage(text);
        status = s;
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

    // Computed in 64 bits so that a 32-bit unit count times 100 cannot overflow; for example units
    // 12 and kopecks 5 give 1205, or -1205 for money out.
    const qint64 magnitude = *units * 100 + *kopecks;
    const qint64 amount = request.credit ? magnitude : -magnitude;
    if (amount < kMin32 || amount > kMax32)
        return refused(MoneyResult::Refused, QStringLiteral("Ошибка! Сумма операции слишком велика. Операция не выполнена."));
    status = MoneyResult::Done;
    return amount;
}

bool confirmLargeAmount(qint64 amount, qint64 limit) {
    const qint64 magnitude = amount < 0 ? -amount : amount;
    // A limit of zero or less never asks, and an amount equal to the limit passes; with limit
    // 100000, an amount of -150000 has magnitude 150000 and asks.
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

MoneyResult MoneyOperation::perform(const MoneyRequest& request) {
    MoneyResult::Status status;
    const auto amount = checkMoneyRequest(request, status);
    if (!amount) return MoneyResult{status};
    if (!confirmLargeAmount(*amount, request.confirmAbove)) return MoneyResult{MoneyResult::NotConfirmed};
    MoneyResult result{MoneyResult::Refused};
    retryTransaction(QStringLiteral("Операция с балансом абонента %1").arg(request.subscriberId), [&] {
        // Reset on every attempt, so a retry whose procedure refuses does not keep a Done result
        // from an earlier attempt.
        result = MoneyResult{MoneyResult::Refused};
        callMoneyProcedure([&] {
            execSql(kCallMoneyOperation, {request.subscriberId, *amount});
            const qint32 balance = scalarSql(kSelectBalance).toInt();
            // switchedOn follows the same rule as the charge, where a balance of 0 or less means
            // switched off.
            result = MoneyResult{MoneyResult::Done, qint32(*amount), balance, balance > 0};
        });
    });
    return result;
}

}  // namespace kavrin
