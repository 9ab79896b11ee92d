// kavrin-admin's payments import as a scheduler or a shell runs it: the amount's separator whatever the locale,
// a file booked before, and lines that look booked already.
#include "AdminFixture.h"

namespace kavrin::test {
namespace {

// Fixture for the import runs: subscriber 1 starts at a zero balance with `lock` 0 and holds slot
// 1, and every import runs the built program as a separate process, so the test clock has no
// effect on it.
class AdminPaymentsTest : public AdminTest {
protected:
    void SetUp() override {
        AdminTest::SetUp();
        addSubscriber({.id = 1, .money = 0, .lock = 0});
        exec(QStringLiteral("insert into svobodnie_mesta (Id_mesta, zanyat, id_abona) values (1,1,1)"));
    }
    // Writes the bytes as given, with no encoding step, into the test's temporary folder and
    // returns the full path; the data is flushed when `f` is destroyed on return.
    QString payments(const QString& name, const QByteArray& text) {
        QFile f(dir_.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return f.fileName();
    }
    // With no locale, startProgram sets LC_ALL to ru_RU.UTF-8; with one, both LANG and LC_ALL are
    // set to it before the program starts directly, so the amount's parsing is tried under that
    // locale.
    ProgramRun importPayments(const QString& path, const QStringList& options = {}, const QString& locale = {}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        QProcess p;
        if (locale.isEmpty()) {
            startProgram(p, dir_.path(), QStringList{QStringLiteral("--login-file"), loginFile_, QStringLiteral("import"),
                                                     QStringLiteral("payments"), path} + options);
        } else {
            env.insert(QStringLiteral("LANG"), locale);
            env.insert(QStringLiteral("LC_ALL"), locale);
            p.setProcessEnvironment(env);
            p.setWorkingDirectory(dir_.path());
            p.start(QStringLiteral(KAVRIN_ADMIN_PROGRAM), QStringList{QStringLiteral("--login-file"), loginFile_,
                                                                      QStringLiteral("import"), QStringLiteral("payments"), path} +
                                                              options);
        }
        return finishProgram(p);
    }
    // Balances are read in hundredths: a payment of 10,50 adds 1050.
    int balance() { return scalar(QStringLiteral("select money from abons where Id=1")).toInt(); }
};

// Each locale's file has the same payment twice, once with a comma and once with a point;
// --book-duplicates lets the second identical line be booked. Three locales times two lines of
// 1050 gives 6300.
TEST_F(AdminPaymentsTest, CommaAndPointAreBothTheDecimalSeparatorInAnyLocale) {
    int day = 1;
    for (const QString locale : {QStringLiteral("C.UTF-8"), QStringLiteral("en_US.UTF-8"), QStringLiteral("ru_RU.UTF-8")}) {
        // day++ yields 01.03.2024, 02.03.2024 and 03.03.2024, zero-padded to two digits, so the
        // three files differ.
        const QByteArray date = QStringLiteral("%1.03.2024").arg(day++, 2, 10, QLatin1Char('0')).toLatin1();
        const ProgramRun r = importPayments(payments(locale + ".txt", "1;10,50;" + date + "\n1;10.50;" + date + "\n"),
                                            {QStringLiteral("--book-duplicates")}, locale);
        EXPECT_EQ(r.exitCode, admin::kOk) << locale.toStdString() << r.err.toStdString();
    }
    EXPECT_EQ(balance(), 6 * 1050);
}

// The second plain import of the same file exits kFailed with "уже загружен" (already loaded) and
// books nothing, so the balance stays at 1000.
TEST_F(AdminPaymentsTest, AFileBookedBeforeIsRefusedUnlessForced) {
    const QString path = payments(QStringLiteral("bank.txt"), "1;10,00;01.03.2024\n");
    EXPECT_EQ(importPayments(path).exitCode, admin::kOk);
    const ProgramRun again = importPayments(path);
    EXPECT_EQ(again.exitCode, admin::kFailed);
    EXPECT_TRUE(again.err.contains(QStringLiteral("уже загружен"))) << again.err.toStdString();
    EXPECT_EQ(balance(), 1000);
    // --force alone is not enough: the line also matches the booking already made, so
    // --book-duplicates is needed for it to reach 2000.
    EXPECT_EQ(importPayments(path, {QStringLiteral("--force"), QStringLiteral("--book-duplicates")}).exitCode, admin::kOk);
    EXPECT_EQ(balance(), 2000);
    EXPECT_EQ(rows(QStringLiteral("select forced from payment_imports order by id")),
              (QStringList{QStringLiteral("0"), QStringLiteral("1")}));
}

// The date is yesterday by the local clock, because the program runs in its own process.
TEST_F(AdminPaymentsTest, LinesThatLookBookedNeedAChoice) {
    const QByteArray day = QDate::currentDate().addDays(-1).toString(QStringLiteral("dd.MM.yyyy")).toLatin1();
    EXPECT_EQ(importPayments(payments(QStringLiteral("a.txt"), "1;5,00;" + day + "\n")).exitCode, admin::kOk);
    const QString overlap = payments(QStringLiteral("b.txt"), "1;5,00;" + day + "\n1;7,00;" + day + "\n");
    // b.txt repeats a.txt's line plus a new one; with no choice given, nothing from it is booked
    // and the error names --skip-duplicates. With that option only the 7,00 line is booked, giving
    // 500 + 700 = 1200.
    const ProgramRun guess = importPayments(overlap);
    EXPECT_EQ(guess.exitCode, admin::kFailed);
    EXPECT_TRUE(guess.err.contains(QStringLiteral("--skip-duplicates"))) << guess.err.toStdString();
    EXPECT_EQ(balance(), 500);
    EXPECT_EQ(importPayments(overlap, {QStringLiteral("--skip-duplicates")}).exitCode, admin::kOk);
    EXPECT_EQ(balance(), 1200);
}

}  // namespace
}  // namespace kavrin::test
