// A slip of the keyboard is not booked without a confirmation, a manual debit is labelled as one, and a wrong
// entry is reversed by a row that names it, once.
#include "BillingFixture.h"
#include "billing/MoneyOperation.h"
#include "billing/Reversal.h"
#include "support/ScriptedDialogs.h"

#include <gtest/gtest.h>

namespace kavrin::test {
namespace {

class CashierTest : public DatabaseTest {
protected:
    // The amount is in units for subscriber 7, with a credit by default. The limit is in kopecks:
    // 100000 is shown to the operator as 1000 грн.
    MoneyResult book(const QString& units, bool credit = true, qint64 limit = 100000) {
        MoneyRequest r;
        r.subscriberId = 7;
        r.units = units;
        r.credit = credit;
        r.confirmAbove = limit;
        return MoneyOperation().perform(r);
    }
    int balance() { return intOf(QStringLiteral("select money from abons where Id=7")); }
    int journalRows() { return intOf(QStringLiteral("select count(*) from prihod_rashod")); }
    ScriptedDialogs dialogs_;
};

TEST_F(CashierTest, AnAmountAboveTheLimitIsBookedOnlyWhenConfirmed) {
    addSubscriber({.id = 7, .money = 0, .lock = 0});
    // At the limit: no question.
    EXPECT_EQ(book(QStringLiteral("1000")).status, MoneyResult::Done);
    EXPECT_TRUE(dialogs_.calls().empty());
    // Above it, declined: nothing booked, in either direction.
    dialogs_.answer(Answer::No);
    // 1001 units is 100100 kopecks, above the limit. A No leaves it unbooked, and the same holds
    // for the debit of 20050 units.
    EXPECT_EQ(book(QStringLiteral("1001")).status, MoneyResult::NotConfirmed);
    dialogs_.answer(Answer::No);
    EXPECT_EQ(book(QStringLiteral("20050"), false).status, MoneyResult::NotConfirmed);
    // Only the first booking counts: 0 + 100000 = 100000, in one journal row.
    EXPECT_EQ(balance(), 100000);
    EXPECT_EQ(journalRows(), 1);
    ASSERT_EQ(dialogs_.calls().size(), 2u);
    // The question shows both amounts in whole units: 100100 kopecks as 1001 and the limit as
    // 1000.
    EXPECT_EQ(dialogs_.calls()[0].text, QStringLiteral("Сумма 1001 грн. больше предела (1000 грн.). Провести операцию?"));
    // Confirmed: booked once.
    dialogs_.answer(Answer::Yes);
    EXPECT_EQ(book(QStringLiteral("1001")).status, MoneyResult::Done);
    // Once confirmed: 100000 + 100100 = 200100.
    EXPECT_EQ(balance(), 200100);
    // Each scripted answer was asked for, so no extra question went unnoticed.
    EXPECT_TRUE(dialogs_.allAnswersUsed());
}

TEST_F(CashierTest, AManualDebitIsLabelledAsADebit) {
    addSubscriber({.id = 7, .money = 500, .lock = 1});
    book(QStringLiteral("2"), false);
    book(QStringLiteral("3"));
    // In order of nomer_operacii: the debit is type 5, the credit type 1.
    EXPECT_EQ(scalar(QStringLiteral("select group_concat(tip_operacii order by nomer_operacii) from prihod_rashod")).toString(),
              QStringLiteral("5,1"));
    EXPECT_EQ(scalar(QStringLiteral("select group_concat(name_operacii order by Id_operacii) from tip_operaciy_money "
                                    "where Id_operacii in (3, 4, 5, 6)")).toString(),
              QStringLiteral("Обнуление долга,Сторно,Снятие средств,Начальный баланс"));
}

TEST_F(CashierTest, AReversalRestoresTheBalanceAndCannotBeRepeated) {
    // Starts at -300 and switched off, holding slot 2, so the credit below switches the subscriber
    // on.
    addSubscriber({.id = 7, .money = -300, .lock = 0, .words = {{1, 3}}});
    exec(QStringLiteral("insert into svobodnie_mesta (Id_mesta, zanyat, id_abona) values (2, 1, 7)"));
    // 5 units is 500 kopecks, so -300 + 500 = 200.
    ASSERT_EQ(book(QStringLiteral("5")).status, MoneyResult::Done);  // switches on
    const int paid = intOf(QStringLiteral("select max(nomer_operacii) from prihod_rashod"));
    // Drops the task the credit queued, so the only task left afterwards is the reversal's.
    exec(QStringLiteral("delete from zadaniya"));

    Reversal reversal;

    // A reason is required.
    EXPECT_EQ(reversal.reverse(paid, QStringLiteral("  ")).status, ReversalResult::Refused);
    const ReversalResult r = reversal.reverse(paid, QStringLiteral("не тот абонент"));
    ASSERT_EQ(r.status, ReversalResult::Done);
    EXPECT_EQ(r.balance, -300);
    EXPECT_EQ(balance(), -300);
    // The lock is recomputed from the restored balance of -300, so the subscriber is switched off.
    EXPECT_EQ(intOf(QStringLiteral("select `lock` from abons where Id=7")), 0);  // off again, as for any debit
    // Its channels are taken off at the head-end.
    EXPECT_EQ(scalar(QStringLiteral("select group_concat(concat_ws('|', n_mesta, n_Rec, n_zadaniya, `64_1`, balans)) "
                                    "from zadaniya")).toString(),
              QStringLiteral("2|7|1|0|-300"));
    // The reversal row is type 4 with the negated amount -500 and balance -300. It names the
    // reversed row and the reason, and its operator is not empty.
    EXPECT_EQ(scalar(QStringLiteral("select concat_ws('|', id_abona, tip_operacii, summa, posle_oplati, reverses, reason, "
                                    "operator <> '') from prihod_rashod where nomer_operacii=%1").arg(r.reversalRow)).toString(),
              QStringLiteral("7|4|-500|-300|%1|не тот абонент|1").arg(paid));

    // Neither the row again nor the reversal itself; nothing more is written.
    EXPECT_EQ(reversal.reverse(paid, QStringLiteral("ещё раз")).status, ReversalResult::Refused);
    EXPECT_EQ(reversal.reverse(r.reversalRow, QStringLiteral("назад")).status, ReversalResult::Refused);
    EXPECT_EQ(reversal.reverse(99999, QStringLiteral("нет такой")).status, ReversalResult::Refused);
    EXPECT_EQ(dialogs_.messages(),
              (QStringList{QStringLiteral("Укажите причину сторно. Операция не выполнена."),
                           QStringLiteral("Операция %1 уже сторнирована операцией %2.").arg(paid).arg(r.reversalRow),
                           QStringLiteral("Операция %1 сама является сторно.").arg(r.reversalRow),
                           QStringLiteral("Операция 99999 не найдена.")}));
    EXPECT_EQ(balance(), -300);
    // Still only the payment and its reversal.
    EXPECT_EQ(journalRows(), 2);
    // The journal adds up to the balance.
    EXPECT_EQ(intOf(QStringLiteral("select sum(summa) from prihod_rashod")), balance() + 300);
}

}  // namespace
}  // namespace kavrin::test
