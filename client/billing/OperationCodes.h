#pragma once
// The journal's operation codes (prihod_rashod.tip_operacii) and their names (tip_operaciy_money). Every kind
// of balance change has its own, so that the journal adds up to the balance and says what happened.
#include <QString>
#include <utility>

namespace kavrin::operation_code {

constexpr int kPayment = 1;         // money in, by hand or from a payments file
constexpr int kCharge = 2;          // a charging pass
constexpr int kDebtReset = 3;       // a negative balance set to 0 after a charge
constexpr int kReversal = 4;        // the opposite of an earlier row, which it names
constexpr int kDebit = 5;           // money out by hand
constexpr int kOpeningBalance = 6;  // the balance a new subscriber was imported with

inline const std::pair<int, QString> kNames[] = {
    {kPayment, QStringLiteral("Пополнение счёта")},  {kCharge, QStringLiteral("Списание средств")},
    {kDebtReset, QStringLiteral("Обнуление долга")}, {kReversal, QStringLiteral("Сторно")},
    {kDebit, QStringLiteral("Снятие средств")},      {kOpeningBalance, QStringLiteral("Начальный баланс")},
};

}  // namespace kavrin::operation_code
