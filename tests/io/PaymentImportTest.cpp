// A payments file is booked once: the record of imports, lines that look booked already, payments without a
// subscriber, and the journal row of an imported opening balance.
#include "IoFixture.h"

#include "io/FileImports.h"
#include "io/UnmatchedPayments.h"

namespace kavrin::test {
namespace {

// Subscribers 17 and 18 start each test with a zero balance, as the balances after the first
// import show.
class PaymentImportTest : public IoFixture {
protected:
    void SetUp() override {
        IoFixture::SetUp();
        addSubscriber(17, 0, 0);
        addSubscriber(18, 0, 0);
        reopen();
    }
    // Imports `text` from a file of that name, answering the questions with `answers`.
    void importPayments(const QString& text, const QString& name = QStringLiteral("bank.txt"),
                        PaymentImportOptions options = {}, std::initializer_list<Answer> answers = {}) {
        // The file and the answers are queued before the import runs; the dialogs hand them out in
        // order as the import asks.
        dialogs.file(file(text.toUtf8(), name));
        for (Answer a : answers) dialogs.answer(a);
        // A fresh FileImports per import, with options set before importPayments reads them.
        FileImports imports(*reg);
        imports.setPaymentOptions(options);
        imports.importPayments();
    }
    // Balances are in kopecks: 10,50 in a file shows here as 1050.
    int balance(int id) { return scalar(QStringLiteral("select money from abons where Id=%1").arg(id)).toInt(); }

    // Recent dates, so that the 90 days of the duplicate check cover them.
    const QString day1 = QDate::currentDate().addDays(-2).toString(QStringLiteral("dd.MM.yyyy"));
    // Built from the real current date, not a test clock, so the lines stay inside the 90-day
    // window whenever the test runs.
    const QString day2 = QDate::currentDate().addDays(-1).toString(QStringLiteral("dd.MM.yyyy"));
};

// The first import records its file name, two lines booked, 1250 kopecks total, not forced, and a
// non-empty operator. The second import of the same text under another name is refused with one
// message naming that record and shown in hryvnias (1250 → "12,5 грн."); balances and the
// journal's two rows do not change.
TEST_F(PaymentImportTest, TheSameFileTwiceIsBookedOnceAndTheSecondTimeNamesTheFirst) {
    const QString text = "17;10,50;" + day1 + "\n18;2.00;" + day1 + "\n";
    importPayments(text);
    ASSERT_EQ(balance(17), 1050);
    EXPECT_EQ(rows("select file_name, lines_booked, total, forced, operator <> '' from payment_imports"),
              QStringList{"bank.txt|2|1250|0|1"});

    dialogs.clear();
    importPayments(text, QStringLiteral("renamed.txt"));  // the content decides, not the name
    ASSERT_EQ(dialogs.messages().size(), 1);
    // The expected message is built from the first import's recorded time and operator, to the
    // minute.
    const QString earlier = scalar("select date_format(imported_at, '%d.%m.%Y %H:%i') from payment_imports").toString();
    const QString who = scalar("select operator from payment_imports").toString();
    EXPECT_EQ(dialogs.messages().first(),
              QStringLiteral("Ошибка! Этот файл уже загружен %1, оператор %2: проведено платежей 2 на сумму 12,5 грн.; "
                             "повторная загрузка не выполнена.")
                  .arg(earlier, who));
    EXPECT_EQ(balance(17), 1050);
    EXPECT_EQ(scalar("select count(*) from prihod_rashod").toInt(), 2);

    // Forced, it is booked again and recorded as forced.
    dialogs.clear();
    // The second option forces the whole-file check; the file is booked again and its record is
    // marked forced, so balance 17 doubles to 2100.
    importPayments(text, QStringLiteral("bank.txt"), {PaymentImportOptions::Duplicates::Book, true});
    EXPECT_EQ(balance(17), 2100);
    EXPECT_EQ(rows("select forced, lines_booked from payment_imports order by id"), (QStringList{"0|2", "1|2"}));
}

TEST_F(PaymentImportTest, LinesBookedAlreadyAreListedThenSkippedOrBookedAsChosen) {
    importPayments("17;10,00;" + day1 + "\n18;3,00;" + day1 + "\n");
    // An overlapping file: the first line again, the second with another amount, and a new day.
    const QString overlap = "17;10,00;" + day1 + "\n18;4,00;" + day1 + "\n17;10,00;" + day2 + "\n";

    dialogs.clear();
    importPayments(overlap, QStringLiteral("a.txt"), {}, {Answer::Cancel});
    QStringList questions;
    // Only question calls are kept: exactly one question lists the suspect lines with their line
    // numbers, counted from 1.
    for (const DialogCall& call : dialogs.calls())
        if (call.kind == DialogCall::Question) questions << call.text;
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions.first().startsWith(
        "1 строк похожи на уже проведённые платежи (тот же абонент, сумма и дата за последние 90 дней):\n"
        "строка 1: 17;10,00;" + day1 + "\n"))
        << questions.first().toStdString();
    // A cancelled import also leaves no record, since b.txt with the same content is booked next
    // without refusal.
    EXPECT_EQ(balance(17), 1000);  // cancelled: nothing booked

    dialogs.clear();
    importPayments(overlap, QStringLiteral("b.txt"), {}, {Answer::Yes});  // skip them
    EXPECT_EQ(dialogs.messages().last(), "Операция завершена. Записано строк: 2 из 3. Кодировка файла: UTF-8. "
                                         "Пропущено как уже проведённые: 1.");
    EXPECT_EQ(balance(17), 2000);
    EXPECT_EQ(balance(18), 700);

    // kavrin-admin's choice given beforehand: book them.
    exec("delete from payment_imports");
    dialogs.clear();
    // With the import records deleted just before, the whole-file check no longer refuses this
    // content and the line check runs; Book asks nothing and books all three lines, adding 20,00
    // to subscriber 17.
    importPayments(overlap, QStringLiteral("c.txt"), {PaymentImportOptions::Duplicates::Book, false});
    EXPECT_EQ(balance(17), 4000);
    // Refusing to guess books nothing.
    exec("delete from payment_imports");
    dialogs.clear();
    // Refuse ends the import with an error and books none of the lines, so balance 17 stays at
    // 4000.
    importPayments(overlap, QStringLiteral("d.txt"), {PaymentImportOptions::Duplicates::Refuse, false});
    EXPECT_TRUE(dialogs.messages().first().startsWith("Ошибка! ")) << dialogs.messages().first().toStdString();
    EXPECT_EQ(balance(17), 4000);
}

TEST_F(PaymentImportTest, APaymentWithoutItsSubscriberWaitsInTheUnmatchedList) {
    importPayments("17;1,00;" + day1 + "\n99;5,00;" + day1 + "\n18;2,00;" + day1 + "\n");
    EXPECT_EQ(dialogs.messages(),
              QStringList{"Операция завершена. Записано строк: 2 из 3. Кодировка файла: UTF-8. Платежей без абонента "
                          "(в списке нераспознанных платежей): 1."});
    EXPECT_EQ(balance(17), 100);
    EXPECT_EQ(balance(18), 200);
    EXPECT_EQ(rows("select u.line_no, u.line_text, u.amount, u.state, i.file_name from unmatched_payments u "
                   "join payment_imports i on i.id = u.import_id"),
              QStringList{"2|99;5,00;" + day1 + "|500|0|bank.txt"});
    EXPECT_EQ(rows("select lines_booked, total from payment_imports"), QStringList{"2|300"});
    // The journal rows name their import, which the duplicate check relies on.
    EXPECT_EQ(scalar("select count(*) from prihod_rashod where import_id is null").toInt(), 0);

    // Later the operator finds the payer: booked with the file's date and import, once.
    const std::vector<UnmatchedPayment> open = openUnmatchedPayments();
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0].fileName, "bank.txt");
    UnmatchedPayments unmatched;
    dialogs.clear();
    // A failed assign leaves the payment open; the successful one for 18 settles it, and every
    // later assign or drop of it fails with the message naming the payment as already settled.
    EXPECT_FALSE(unmatched.assign(open[0].id, 55));  // no such subscriber: still open
    EXPECT_TRUE(unmatched.assign(open[0].id, 18));
    EXPECT_FALSE(unmatched.assign(open[0].id, 17));
    EXPECT_FALSE(unmatched.drop(open[0].id));
    EXPECT_EQ(dialogs.messages(), (QStringList{"Ошибка! Абонент 55 не найден. Операция не выполнена.",
                                               QStringLiteral("Платёж %1 уже разобран другим оператором.").arg(open[0].id),
                                               QStringLiteral("Платёж %1 уже разобран другим оператором.").arg(open[0].id)}));
    EXPECT_EQ(balance(18), 700);
    // The settled row points to its journal row by operation number; that row carries the file's
    // date rather than today's and the import id of the file.
    EXPECT_EQ(rows("select p.id_abona, p.summa, date(p.date) = str_to_date('" + day1 + "', '%d.%m.%Y'), "
                   "p.import_id = u.import_id, u.state, u.settled_by <> '' from unmatched_payments u "
                   "join prihod_rashod p on p.nomer_operacii = u.nomer_operacii"),
              QStringList{"18|500|1|1|1|1"});
    EXPECT_TRUE(openUnmatchedPayments().empty());
}

// Dropping sets state 2 and leaves no operation number, and nothing reaches the journal.
TEST_F(PaymentImportTest, AnUnmatchedPaymentCanBeDroppedWithoutBooking) {
    importPayments("99;5,00;" + day1 + "\n");
    const std::vector<UnmatchedPayment> open = openUnmatchedPayments();
    ASSERT_EQ(open.size(), 1u);
    EXPECT_TRUE(UnmatchedPayments().drop(open[0].id));
    EXPECT_EQ(rows("select state, nomer_operacii from unmatched_payments"), QStringList{"2|NULL"});
    EXPECT_EQ(scalar("select count(*) from prihod_rashod").toInt(), 0);
}

TEST_F(PaymentImportTest, ANewSubscribersOpeningBalanceHasItsJournalRow) {
    // Subscriber 201 opens with 12,5 in the money field and 202 with zero; only 201 gets a journal
    // row (type 6), with amount and balance-after both 1250.
    dialogs.file(file("201;Первый;;;;;;;;;01.02.2013;1;12,5;0;0\n202;Второй;;;;;;;;;01.02.2013;0;0;0;0\n", "new.txt"));
    FileImports(*reg).importNewSubscribers();
    EXPECT_EQ(rows("select id_abona, tip_operacii, summa, posle_oplati from prihod_rashod"),
              QStringList{"201|6|1250|1250"});
    // The journal adds up to the balance.
    EXPECT_EQ(scalar("select sum(summa) from prihod_rashod where id_abona=201").toInt(), balance(201));
}

}  // namespace
}  // namespace kavrin::test
