// The money operation: amounts, checks and their messages, switching on and off, the journal row, and the
// head-end task the change calls for, from the database's procedure.
#include "BillingFixture.h"
#include "billing/MoneyOperation.h"
#include "data/Sql.h"
#include "support/ScriptedDialogs.h"

#include <gtest/gtest.h>

namespace kavrin::test {
namespace {

// One row of the table: subscriber 7's balance and lock before the operation, the request, and
// what must follow it. The request's fields are subscriber, units, kopecks and credit. The outcome
// is the status, the single dialog message (an empty message means no dialog), and the balance and
// lock afterwards. Balances are in kopecks, so 12 units 5 kopecks is 1205.
struct MoneyCase {
    const char* name;
    int balance;
    int lock;
    MoneyRequest request;
    MoneyResult::Status status;
    QString message;  // empty: none
    int balanceAfter;
    int lockAfter;
};

// gtest calls this to print a case in failure output, so a failing case shows its name instead of
// the raw bytes of the struct.
void PrintTo(const MoneyCase& c, std::ostream* os) { *os << c.name; }

// Both cases whose text is not a usable integer expect the same message, one with too many digits
// and one with a comma.
const QString kBadNumber = QStringLiteral("Ошибка введения значений. Вводиться должны целые числа");

// Traced values. CreditOnDebt: -700 + 1205 = 505, which switches the subscriber on. DebitToZero:
// 50 - 50 = 0, which switches off, so zero counts as off. ZeroAmount: a zero credit is still Done
// and recomputes the lock from -10, switching the subscriber off. AmountBeyond32Bits: 21474837 ×
// 100 = 2147483700, which exceeds 2147483647. BalanceBeyond32Bits: 2147483000 + 1000 goes past the
// same bound. A refusal leaves the balance and lock as they were.
const MoneyCase kCases[] = {
    {"CreditOnDebt", -700, 0, {7, QStringLiteral("12"), QStringLiteral("5"), true}, MoneyResult::Done, {}, 505, 1},
    {"DebitToZeroSwitchesOff", 50, 1, {7, QStringLiteral("0"), QStringLiteral("50"), false}, MoneyResult::Done, {}, 0, 0},
    {"DebitLeavingMoneySwitchesOn", 500, 0, {7, QStringLiteral("1"), {}, false}, MoneyResult::Done, {}, 400, 1},
    {"OnlyKopecks", 0, 0, {7, {}, QStringLiteral("5"), true}, MoneyResult::Done, {}, 5, 1},
    {"NinetyNineKopecks", 0, 0, {7, {}, QStringLiteral("99"), true}, MoneyResult::Done, {}, 99, 1},
    {"ZeroAmountKeepsDebtorOff", -10, 1, {7, QStringLiteral("0"), QStringLiteral("0"), true}, MoneyResult::Done, {}, -10, 0},
    {"BothEmpty", 100, 1, {7, {}, {}, true}, MoneyResult::Nothing, {}, 100, 1},
    {"HundredKopecks", 100, 1, {7, QStringLiteral("1"), QStringLiteral("100"), true}, MoneyResult::BadKopecks,
     QStringLiteral("Копеек не может быть больше 99!"), 100, 1},
    {"NegativeKopecks", 100, 1, {7, {}, QStringLiteral("-5"), true}, MoneyResult::BadKopecks,
     QStringLiteral("Копеек не может быть меньше нуля!"), 100, 1},
    {"UnitsBeyond32Bits", 100, 1, {7, QStringLiteral("99999999999"), {}, true}, MoneyResult::BadNumber, kBadNumber, 100, 1},
    {"NotANumber", 100, 1, {7, QStringLiteral("1,5"), {}, true}, MoneyResult::BadNumber, kBadNumber, 100, 1},
    {"AmountBeyond32Bits", 100, 1, {7, QStringLiteral("21474837"), {}, false}, MoneyResult::Refused,
     QStringLiteral("Ошибка! Сумма операции слишком велика. Операция не выполнена."), 100, 1},
    {"BalanceBeyond32Bits", 2147483000, 1, {7, QStringLiteral("10"), {}, true}, MoneyResult::Refused,
     QStringLiteral("Ошибка! Баланс абонента вышел бы за допустимые пределы. Операция не выполнена."), 2147483000, 1},
    {"UnknownSubscriber", 100, 1, {8, QStringLiteral("1"), {}, true}, MoneyResult::Refused,
     QStringLiteral("Ошибка! Абонент 8 не найден. Операция не выполнена."), 100, 1},
};

// Parameterised over kCases. dialogs_ collects the texts the operation shows, so the test can
// compare them with the case's message.
class MoneyCases : public DatabaseTest, public ::testing::WithParamInterface<MoneyCase> {
protected:
    ScriptedDialogs dialogs_;
};

TEST_P(MoneyCases, BalanceLockAndJournal) {
    const MoneyCase& c = GetParam();
    addSubscriber({.id = 7, .money = c.balance, .lock = c.lock});
    MoneyOperation operation;
    const MoneyResult result = operation.perform(c.request);

    EXPECT_EQ(result.status, c.status);
    // At most one message per case, and none when the case's message is empty.
    EXPECT_EQ(dialogs_.messages(), c.message.isEmpty() ? QStringList() : QStringList{c.message});
    EXPECT_EQ(intOf(QStringLiteral("select money from abons where Id=7")), c.balanceAfter);
    EXPECT_EQ(intOf(QStringLiteral("select `lock` from abons where Id=7")), c.lockAfter);
    // The journal is read once. Only a Done operation may leave a row, so for every other status
    // the table must be empty.
    QSqlQuery j = exec(QStringLiteral("select id_abona, tip_operacii, kanals_count, summa, posle_oplati from prihod_rashod"));
    if (c.status != MoneyResult::Done) {
        EXPECT_FALSE(j.next());
        return;
    }
    ASSERT_TRUE(j.next());
    EXPECT_EQ(j.value(0).toInt(), 7);
    // Credits are journalled as type 1 and debits as type 5.
    EXPECT_EQ(j.value(1).toInt(), c.request.credit ? 1 : 5);  // a manual debit is labelled as one
    // A money operation touches no channels, so kanals_count stays 0.
    EXPECT_EQ(j.value(2).toInt(), 0);
    // summa is the signed change. DebitToZero gives 0 - 50 = -50, and ZeroAmount gives 0, yet a
    // row is still written.
    EXPECT_EQ(j.value(3).toInt(), c.balanceAfter - c.balance);
    EXPECT_EQ(j.value(4).toInt(), c.balanceAfter);
    EXPECT_EQ(result.balance, c.balanceAfter);
    EXPECT_FALSE(j.next());
}

// Names each instance after the case's name, so a failure reads as, for example,
// Money/MoneyCases.BalanceLockAndJournal/HundredKopecks.
INSTANTIATE_TEST_SUITE_P(Money, MoneyCases, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

class MoneyOperationTest : public DatabaseTest {
protected:
    ScriptedDialogs dialogs_;
};

// The head-end learns what the change calls for, as a saved edit would tell it: the record with the new balance
// while on (also for one just switched on), all channels off for one just switched off, nothing for one that
// stays off. The task takes the slot the subscriber holds, and the operator in the journal is the session's.
TEST_F(MoneyOperationTest, EachChangeQueuesWhatTheHeadEndNeeds) {
    // Each case gives the expected task as "n_zadaniya|64_1|balans". Stays on: 100 + 200 = 300
    // becomes 1|3|300. Switched off: 100 - 200 = -100 becomes 1|0|-100, with the channel word
    // zeroed. Stays off: -100 - 200 = -300, with no task at all.
    const struct {
        const char* what;
        int balance, lock;
        MoneyRequest request;
        const char* task;  // words and balance of the queued task, or "" for none
    } cases[] = {
        {"stays on", 100, 1, {7, QStringLiteral("2"), {}, true}, "1|3|300"},
        {"switched on", -100, 0, {7, QStringLiteral("2"), {}, true}, "1|3|100"},
        {"switched off", 100, 1, {7, QStringLiteral("2"), {}, false}, "1|0|-100"},
        {"stays off", -100, 0, {7, QStringLiteral("2"), {}, false}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        exec(QStringLiteral("delete from abons"));
        exec(QStringLiteral("delete from zadaniya"));
        exec(QStringLiteral("delete from svobodnie_mesta"));
        addSubscriber({.id = 7, .money = c.balance, .lock = c.lock, .words = {{1, 3}}});
        // Slot 4 is taken (zanyat 1) while slot 5 is free, so the query below checks that the task
        // uses the taken slot.
        exec(QStringLiteral("insert into svobodnie_mesta (Id_mesta, zanyat, id_abona) values (4, 1, 7), (5, 0, 7)"));
        EXPECT_EQ(MoneyOperation().perform(c.request).status, MoneyResult::Done);
        // group_concat over no rows gives NULL, which reads as an empty string and matches the ""
        // of the stays-off case.
        EXPECT_EQ(scalar(QStringLiteral("select group_concat(concat_ws('|', n_zadaniya, `64_1`, balans)) from zadaniya "
                                        "where n_mesta = 4 and n_Rec = 7 and count_mest = 5")).toString(),
                  QLatin1String(c.task));
        // Exactly one task, or none, so no second task may be queued beside the expected one.
        EXPECT_EQ(intOf(QStringLiteral("select count(*) from zadaniya")), QByteArray(c.task).isEmpty() ? 0 : 1);
    }
    // After all four passes the journal holds four rows. A single distinct operator shows that
    // every row carries the user part of the session's own login.
    EXPECT_EQ(scalar(QStringLiteral("select group_concat(distinct operator) from prihod_rashod")).toString(),
              scalar(QStringLiteral("select substring_index(user(), '@', 1)")).toString());
}

}  // namespace
}  // namespace kavrin::test
