// The cashier's lists against SQL sums over a generated register, the receipt as a PDF, the amount in words and
// the monthly figures of the charts.
#include "IoFixture.h"

#include "common/AmountWords.h"
#include "io/CashierLists.h"
#include "io/MonthlyFigures.h"
#include "io/PdfDocument.h"
#include "io/Receipt.h"

#include <QProcess>

namespace kavrin::test {
namespace {

// A fixed "today" makes the day counts exact: 2024-03-15 minus 2024-03-01 gives the 14 days
// expected below.
const QDate kToday(2024, 3, 15);

// generate() runs inside each test that calls it, so the other tests start from their own small
// data.
class CashierListsTest : public IoFixture {
protected:
    // 300 subscribers on 3 streets with balances from -150,00 to 149,00, and 10 journal rows each over ten days,
    // by three cashiers: payments, debits and reversals.
    static void generate() {
        // Street ids 1 to 3 match the 1 + seq % 3 used for N_Street.
        exec("insert into street (Id, Name_Street) values (1, 'Садовая'), (2, 'Артёма'), (3, 'Новая')");
        // The balance is (seq % 300 - 150) * 100. For seq 1 it is -14900, for seq 299 it is 14900,
        // and for seq 300 (seq % 300 = 0) it is -15000. As a second example, seq 7 gets street 2,
        // house 1, flat 7 and a balance of -14300.
        exec("insert into abons (Id, Name1, N_Street, Dom, Kvartira, Tel, money, `lock`, Data_Create) "
             "select seq, concat('А', seq), 1 + seq % 3, 1 + seq % 7, seq % 40, '223344', (cast(seq as signed) % 300 - 150) * 100, "
             "seq % 2, '2024-01-01' from seq_1_to_300");
        // Operation numbers (a - 1) * 10 + r run from 1 to 3000 without repeats. Rows r = 5 and r
        // = 10 are type 5 with summa -100, and r = 7 is type 4 with summa 107. All other rows are
        // type 1 with summa 100 + r. The dates fall on 03-06 to 03-15, a few minutes past
        // midnight.
        exec("insert into prihod_rashod (nomer_operacii, id_abona, tip_operacii, kanals_count, summa, posle_oplati, date, "
             "operator, reverses) "
             "select (a.seq - 1) * 10 + r.seq, a.seq, case when r.seq % 5 = 0 then 5 when r.seq % 7 = 0 then 4 else 1 end, 0, "
             "case when r.seq % 5 = 0 then -100 else 100 + cast(r.seq as signed) end, (cast(a.seq as signed) % 300 - 150) * 100 + cast(r.seq as signed), "
             "'2024-03-05' + interval r.seq day + interval a.seq minute, concat('кассир', a.seq % 3), "
             "if(r.seq = 7, (a.seq - 1) * 10 + 6, null) "  // a reversal names the row before it
             "from seq_1_to_300 a join seq_1_to_10 r order by a.seq, r.seq");
    }
};

TEST_F(CashierListsTest, DebtorsAreTheBalancesBelowTheThresholdByStreet) {
    generate();
    // The comparison is strict (money < threshold), so a balance equal to the threshold is not a
    // debtor.
    for (qint64 threshold : {0LL, -5000LL, 10000LL}) {
        const std::vector<Debtor> list = debtors(threshold, kToday);
        QSqlQuery q = exec(QStringLiteral("select count(*), sum(money) from abons where money < %1").arg(threshold));
        q.next();
        ASSERT_EQ(int(list.size()), q.value(0).toInt()) << threshold;
        qint64 sum = 0;
        for (const Debtor& d : list) sum += d.balance;
        EXPECT_EQ(sum, q.value(1).toLongLong()) << threshold;
        // By street name, then house.
        for (size_t i = 1; i < list.size(); ++i) {
            EXPECT_LE(list[i - 1].street.compare(list[i].street), 0) << i;
            if (list[i - 1].street != list[i].street) continue;
            // The house is taken as the text before the first comma of the address, read as an
            // integer.
            EXPECT_LE(list[i - 1].address.section(u',', 0, 0).toInt(), list[i].address.section(u',', 0, 0).toInt()) << i;
        }
    }
}

TEST_F(CashierListsTest, DaysInDebtAndLastPaymentComeFromTheJournal) {
    addSubscriber(1, -300, 0);
    exec("update abons set Name1='Петров', Name2='Иван', Tel='111', Mob='222', Dom='12', Drob='а', Kvartira='5' where Id=1");
    // The debit on 03-05 is the later row, yet lastPayment must be the type-1 row of 03-01.
    exec("insert into prihod_rashod (id_abona, tip_operacii, summa, posle_oplati, date) values "
         "(1, 1, 500, 200, '2024-03-01 10:00'), (1, 2, -500, -300, '2024-03-05 00:00')");
    const std::vector<Debtor> list = debtors(0, kToday);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].name, "Петров Иван");
    // The address joins Dom and Drob, then adds ", кв. " and Kvartira; the phones join Tel and Mob
    // with ", ".
    EXPECT_EQ(list[0].address, "12а, кв. 5");
    EXPECT_EQ(list[0].phones, "111, 222");
    EXPECT_EQ(list[0].daysInDebt, 14);  // since the last row that left money on the balance
    EXPECT_EQ(list[0].lastPayment, QDateTime(QDate(2024, 3, 1), QTime(10, 0)));
}

TEST_F(CashierListsTest, DaysCashIsTheJournalsSumsPerCashierAndDay) {
    generate();
    // The end date is inclusive, which is why the SQL bound is < '2024-03-13'. The window holds r
    // = 3 to 7. The type-5 debit of r = 5 falls on 03-10 and the reversal of r = 7 on 03-12, so
    // the totals line has both.
    const std::vector<CashLine> cash = daysCash(QDate(2024, 3, 8), QDate(2024, 3, 12));
    // Only types 1, 4 and 5 count as cash. The lines are ordered by day, then by cashier.
    QSqlQuery q = exec("select operator, date(date), count(*), sum(summa) from prihod_rashod where tip_operacii in (1, 4, 5) "
                       "and date >= '2024-03-08' and date < '2024-03-13' group by operator, date(date) order by 2, 1");
    size_t i = 0;
    qint64 total = 0;
    while (q.next()) {
        ASSERT_LT(i, cash.size() - 1);
        EXPECT_EQ(cash[i].cashier, q.value(0).toString());
        EXPECT_EQ(cash[i].day, q.value(1).toDate());
        EXPECT_EQ(cash[i].operations, q.value(2).toInt());
        EXPECT_EQ(cash[i].total(), q.value(3).toLongLong());
        total += q.value(3).toLongLong();
        ++i;
    }
    // Every line but the last matches one SQL group; the last is the totals line.
    EXPECT_EQ(i, cash.size() - 1);
    EXPECT_EQ(cash.back().cashier, "Итого");
    EXPECT_EQ(cash.back().total(), total);
    EXPECT_LT(cash.back().debits, 0);
    EXPECT_NE(cash.back().reversals, 0);
}

TEST(AmountWords, RussianNumbersAgreeWithTheCurrency) {
    const struct {
        qint64 kopecks;
        int currency;
        const char* words;
    } cases[] = {
        {20050, 0, "двести гривен 50 копеек"},
        {100, 0, "одна гривна 00 копеек"},
        {201, 0, "две гривны 01 копейка"},
        {1100, 1, "одиннадцать рублей 00 копеек"},
        {2100, 1, "двадцать один рубль 00 копеек"},
        {123456789, 0, "один миллион двести тридцать четыре тысячи пятьсот шестьдесят семь гривен 89 копеек"},
        {200000, 0, "две тысячи гривен 00 копеек"},
        {5, 0, "ноль гривен 05 копеек"},
        {-1500, 0, "минус пятнадцать гривен 00 копеек"},
    };
    for (const auto& c : cases) EXPECT_EQ(amountInWords(c.kopecks, c.currency), QString::fromUtf8(c.words)) << c.kopecks;
}

TEST_F(CashierListsTest, TheReceiptRendersAsAPdf) {
    addSubscriber(7, 0, 0);
    exec("insert into street (Id, Name_Street) values (1, 'Садовая')");
    exec("update abons set Name1='Петренко', Name2='Олег', N_Street=1, Dom='3', Kvartira='12' where Id=7");
    exec("insert into prihod_rashod (nomer_operacii, id_abona, tip_operacii, summa, posle_oplati, date, operator) "
         "values (41, 7, 1, 20050, 20050, '2024-03-15 10:30', 'kassa1')");
    const auto receipt = receiptFor(41);
    ASSERT_TRUE(receipt.has_value());
    const QString pdf = dir.filePath("receipt.pdf");
    writePdf(receiptHtml(*receipt), pdf);
    QProcess text;
    // The text is taken back out of the PDF with pdftotext. simplified() collapses the layout's
    // runs of spaces, so each phrase can be found whole.
    text.start("pdftotext", {"-layout", pdf, "-"});
    ASSERT_TRUE(text.waitForFinished(30000));
    const QString out = QString::fromUtf8(text.readAllStandardOutput()).simplified();
    // 20050 kopecks is shown as "200,5 грн." and spelled out as "двести гривен 50 копеек".
    for (const char* expected : {"Квитанция № 41", "15.03.2024 10:30", "7, Петренко Олег", "Садовая 3 кв. 12",
                                 "200,5 грн.", "двести гривен 50 копеек", "kassa1"})
        EXPECT_TRUE(out.contains(QString::fromUtf8(expected))) << expected << "\n" << out.toStdString();
    // No journal row has number 42, so there is no receipt.
    EXPECT_FALSE(receiptFor(42).has_value());
}

TEST_F(CashierListsTest, MonthlyFiguresCountMoneyAndSwitches) {
    exec("insert into prihod_rashod (id_abona, tip_operacii, summa, posle_oplati, date) values "
         "(1, 1, 500, 300, '2024-01-10'), (2, 1, 100, 100, '2024-01-11'), (1, 2, -400, -100, '2024-03-01'), "
         "(2, 2, -50, 50, '2024-03-01')");
    // The January rows come before the start date, yet they count: whole months are taken. January
    // payments are 500 + 100 = 600. February has no rows. March charges are 400 + 50 = 450, and
    // only subscriber 1's debit leaves a negative balance (-100).
    const std::vector<MonthFigures> f = monthlyFigures(QDate(2024, 1, 20), QDate(2024, 3, 2));
    ASSERT_EQ(f.size(), 3u);
    EXPECT_EQ(f[0].month, QDate(2024, 1, 1));
    EXPECT_EQ(f[0].payments, 600);
    EXPECT_EQ(f[0].switchedOn, 2);
    EXPECT_EQ(f[1].payments, 0);  // a month without rows is there too
    EXPECT_EQ(f[2].charges, 450);
    EXPECT_EQ(f[2].switchedOff, 1);
}

}  // namespace
}  // namespace kavrin::test
