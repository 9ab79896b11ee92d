#pragma once
// The journal's operation codes (prihod_rashod.tip_operacii). Every kind of balance change has its own, so that
// the journal adds up to the balance and says what happened; their names (tip_operaciy_money) are the
// database's (kavrin_operation_names in sql/procedures/money.sql).

namespace kavrin::operation_code {

constexpr int kPayment = 1;         // money in, by hand or from a payments file
constexpr int kCharge = 2;          // a charging pass
constexpr int kDebtReset = 3;       // a negative balance set to 0 after a charge
constexpr int kReversal = 4;        // the opposite of an earlier row, which it names
constexpr int kDebit = 5;           // money out by hand
constexpr int kOpeningBalance = 6;  // the balance a new subscriber was imported with

}  // namespace kavrin::operation_code
