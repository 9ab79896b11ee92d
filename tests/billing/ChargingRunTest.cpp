// The charging run on a test clock: which periods it charges, its marks, labels and messages, and what a
// failure in the middle of a pass leaves behind.
#include "BillingFixture.h"
#include "billing/ChargingRun.h"
#include "billing/ChargingTimer.h"
#include "common/Clock.h"
#include "data/Retry.h"
#include "support/ScriptedDialogs.h"

#include <gtest/gtest.h>

namespace kavrin::test {
namespace {

using Result = ChargingRun::Result;

const QDate kToday(2024, 3, 15);

// Formats a date as dd.MM.yyyy, the form used in the expected labels and in the backup log.
QString d(const QDate& date) { return date.toString(QStringLiteral("dd.MM.yyyy")); }

class RunFixture : public DatabaseTest {
protected:
    // Subscriber 1 pays 100 for stream 1 position 0, so a pass with coefficient k appears in its
    // journal as -100 x k.
    void SetUp() override {
        DatabaseTest::SetUp();
        // Dates come from the installed clock, so the manual clock must be in place before any run
        // and is uninstalled in TearDown.
        Clock::install(&clock_);
        addStream(1, {{0, true, 100}});
        addSubscriber({.id = 1, .money = 100000, .words = {{1, 0x1}}});
        addSubscriber({.id = 2, .money = 100000, .lock = 0, .words = {{1, 0x1}}});  // switched off: never charged
        // The callbacks record labels, reloads and the day of each backup, so tests can check them
        // without a UI.
        run_.showTask = [this](const QString& t) { labels_ << t; };
        run_.reload = [this] { ++reloads_; };
        run_.backup = [this] { backups_ << d(Clock::current().today()); return Backup::Archived; };
    }
    void TearDown() override { Clock::install(nullptr); }

    // Every run happens at 10:30, which is why the dated rows in
    // EachPassDatesItsRowsWithTheDayItCharged end in T10:30:00.
    void setToday(const QDate& today) { clock_.set(QDateTime(today, QTime(10, 30))); }
    // Updates every spisanie row, so it relies on the fixture holding only its starting mark.
    void setLast(const QDate& last) { exec(QStringLiteral("update spisanie set date='%1'").arg(last.toString(Qt::ISODate))); }

    static Settings settings(qint64 interval, bool autoOn, bool useCoef) {
        Settings s;
        s.billingInterval = interval;
        // The encoding is inverted: 0 means automatic charging is on and 1 means off.
        s.autoCharging = autoOn ? 0 : 1;
        s.useCoef = useCoef;
        // Backup is off unless a test turns it on, so backup_ stays empty in most cases.
        s.useAutoBackup = false;
        return s;
    }

    QList<int> chargesOf(int id) {
        QList<int> out;
        // Ordering by nomer_operacii lists charges in the order the passes wrote them.
        QSqlQuery q = exec(QStringLiteral("select summa from prihod_rashod where id_abona=%1 order by nomer_operacii").arg(id));
        while (q.next()) out << q.value(0).toInt();
        return out;
    }
    QList<QPair<int, QDate>> newMarks() {
        QList<QPair<int, QDate>> out;
        // Row id 1 is the starting mark, and ids from 2 up are the marks the run added, one per
        // pass.
        QSqlQuery q = exec(QStringLiteral("select id, date from spisanie where id > 1 order by id"));
        while (q.next()) out << qMakePair(q.value(0).toInt(), q.value(1).toDate());
        return out;
    }

    ManualClock clock_;
    ScriptedDialogs dialogs_;
    ChargingRun run_;
    QStringList labels_;
    QStringList backups_;
    int reloads_ = 0;
};

// One expected pass: its task label, its coefficient (days or months covered), and the date its
// mark must carry.
struct Pass {
    QString label;
    int coef;
    QDate mark;
};

struct RunCase {
    const char* name;
    QDate last;
    QDate today;
    qint64 interval;
    bool autoOn;
    bool useCoef;
    std::vector<Answer> answers;
    QStringList texts;  // messages and the question, in order
    std::vector<Pass> passes;
    Result result;
};

void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }

const QString kQuestion = QStringLiteral("В случае ошибки может произойти сбой в системе. Если дата верна, то нажмите [ОК] "
                                         "и средства за эти дни будут списаны");
// A mark after today, whatever the period: one message, nothing charged, no reload.
QString future(const char* mark) {
    return QStringLiteral("Внимание! Текущая дата меньше даты последнего списания! [%1] Проверьте текущую дату в ПК и "
                          "повторите попытку.\nОперация по списанию прервана. В случае повторения ошибки - сообщите "
                          "администратору.").arg(QLatin1String(mark));
}
const QString kSettingsError = QStringLiteral("Операция по списанию прервана. Ошибка в настройке программы.");
const QString kGap4 = QStringLiteral("Списание денег производилось 4 дней назад[11.03.2024]. Проверьте текущую дату на компьютере.");

// With automatic charging and the coefficient box both on, a gap is one pass whose coefficient
// equals the gap: ThreeDaysWithCoef charges -300 with one mark on today. If either is off, each
// missed day is its own pass with coefficient 1 and its own mark. A gap of 4 days brings the gap
// message and the question first, while 3 days does not. Interval 1 is daily, 2 monthly and 3
// never, and 0, 4 and 5 are settings errors.
const RunCase kRunCases[] = {
    {"Today", kToday, kToday, 1, true, true, {}, {}, {}, Result::NothingToDo},
    {"Yesterday", kToday.addDays(-1), kToday, 1, true, true, {}, {},
     {{QStringLiteral("Задача: Списание средств за 15.03.2024"), 1, kToday}}, Result::Charged},
    {"ThreeDaysWithCoef", kToday.addDays(-3), kToday, 1, true, true, {}, {},
     {{QStringLiteral("Задача: Списание средств за период в 3 дней"), 3, kToday}}, Result::Charged},
    {"ThreeDaysWithoutCoefBox", kToday.addDays(-3), kToday, 1, true, false, {}, {},
     {{QStringLiteral("Задача: Списание средств за 13.03.2024"), 1, QDate(2024, 3, 13)},
      {QStringLiteral("Задача: Списание средств за 14.03.2024"), 1, QDate(2024, 3, 14)},
      {QStringLiteral("Задача: Списание средств за 15.03.2024"), 1, kToday}},
     Result::Charged},
    {"FourDaysWithCoefConfirmed", kToday.addDays(-4), kToday, 1, true, true, {Answer::Yes}, {kGap4, kQuestion},
     {{QStringLiteral("Задача: Списание средств за период в 4 дней"), 4, kToday}}, Result::Charged},
    {"FourDaysDeclined", kToday.addDays(-4), kToday, 1, true, true, {Answer::No},
     {kGap4, kQuestion, QStringLiteral("Операция по списанию прервана. Выставьте на ПК верную дату и время.")}, {},
     Result::Stopped},
    {"FourDaysManual", kToday.addDays(-4), kToday, 1, false, true, {Answer::Yes}, {kGap4, kQuestion},
     {{QStringLiteral("Задача: Списание средств за 12.03.2024"), 1, QDate(2024, 3, 12)},
      {QStringLiteral("Задача: Списание средств за 13.03.2024"), 1, QDate(2024, 3, 13)},
      {QStringLiteral("Задача: Списание средств за 14.03.2024"), 1, QDate(2024, 3, 14)},
      {QStringLiteral("Задача: Списание средств за 15.03.2024"), 1, kToday}},
     Result::Charged},
    {"MarkTomorrowWithCoef", kToday.addDays(1), kToday, 1, true, true, {}, {future("16.03.2024")}, {},
     Result::Stopped},
    {"MarkTomorrowManual", kToday.addDays(1), kToday, 1, false, true, {}, {future("16.03.2024")}, {}, Result::Stopped},
    {"MarkTwoDaysAhead", kToday.addDays(2), kToday, 1, true, true, {}, {future("17.03.2024")}, {}, Result::Stopped},
    {"MonthlyJanuaryToFebruary", QDate(2024, 1, 31), QDate(2024, 2, 1), 2, true, true, {}, {},
     {{QStringLiteral("Задача: Списание средств за 01.02.2024"), 1, QDate(2024, 2, 1)}}, Result::Charged},
    {"MonthlySameMonthAYearLater", QDate(2023, 3, 2), QDate(2024, 3, 20), 2, true, true, {}, {}, {}, Result::NothingToDo},
    {"MonthlyDecemberToJanuary", QDate(2023, 12, 20), QDate(2024, 1, 3), 2, false, false, {}, {},
     {{QStringLiteral("Задача: Списание средств за 03.01.2024"), 1, QDate(2024, 1, 3)}}, Result::Charged},
    {"MonthlyThreeMonthsConfirmed", QDate(2023, 12, 20), QDate(2024, 3, 15), 2, true, true, {Answer::Yes},
     {QStringLiteral("Списание денег производилось 3 месяца назад[20.12.2023]. Проверьте текущую дату на компьютере."),
      kQuestion},
     {{QStringLiteral("Задача: Списание средств за период в 3 месяца"), 3, kToday}}, Result::Charged},
    {"MonthlyMarkTomorrow", QDate(2024, 2, 1), QDate(2024, 1, 31), 2, true, true, {}, {future("01.02.2024")}, {},
     Result::Stopped},
    // "Никогда" never charges and an unknown code never does either, whatever the dates.
    {"NeverCharges", kToday.addDays(-10), kToday, 3, false, true, {}, {}, {}, Result::NothingToDo},
    {"NeverWithMarkTomorrow", kToday.addDays(1), kToday, 3, true, true, {}, {}, {}, Result::NothingToDo},
    {"UnknownInterval", kToday.addDays(-1), kToday, 5, true, true, {}, {kSettingsError}, {}, Result::Stopped},
    {"UnknownIntervalMarkTomorrow", kToday.addDays(1), kToday, 0, false, true, {}, {kSettingsError}, {},
     Result::Stopped},
    {"UnknownIntervalMarkToday", kToday, kToday, 4, true, true, {}, {kSettingsError}, {}, Result::Stopped},
};

class RunCases : public RunFixture, public ::testing::WithParamInterface<RunCase> {};

TEST_P(RunCases, PassesMarksLabelsAndMessages) {
    const RunCase& c = GetParam();
    setToday(c.today);
    setLast(c.last);
    // Answers are queued before the run, and allAnswersUsed checks that the run consumed every one
    // of them.
    for (Answer a : c.answers) dialogs_.answer(a);

    // Monthly outcomes: 31 January to 1 February is one pass, 2 March 2023 to 20 March 2024 is
    // nothing to do, and 20 December to 15 March asks first, then charges one pass with
    // coefficient 3. Interval 3 ignores even a future mark, while an unknown interval is reported
    // whatever the mark.
    EXPECT_EQ(run_.Button9Click(settings(c.interval, c.autoOn, c.useCoef)), c.result);

    EXPECT_EQ(dialogs_.texts(), c.texts);
    EXPECT_TRUE(dialogs_.allAnswersUsed());
    QList<int> charges;
    QList<QPair<int, QDate>> marks;
    QStringList labels;
    // Expectations are built from the passes: each charges subscriber 1 -100 x coef, and marks
    // take ids 2, 3 and so on in pass order.
    for (size_t i = 0; i < c.passes.size(); ++i) {
        charges << -100 * c.passes[i].coef;
        marks << qMakePair(int(i) + 2, c.passes[i].mark);
        labels << c.passes[i].label;
    }
    EXPECT_EQ(chargesOf(1), charges);
    // Subscriber 2 is switched off, so no case may charge it.
    EXPECT_EQ(chargesOf(2), QList<int>());
    EXPECT_EQ(newMarks(), marks);
    if (c.result == Result::Charged) {
        const QDate last = c.passes.back().mark;
        // A completed run ends with one more label, naming the date of the last pass's mark.
        labels << QStringLiteral("Задача: Списание средств на %1 выполнено.").arg(d(last));
        // The report holds the last pass only.
        EXPECT_EQ(intOf(QStringLiteral("select summa from tmp_ot4et where id_abona=1")), charges.back());
    }
    EXPECT_EQ(labels_, labels);
    // The data is reloaded once per completed run rather than once per pass, and not at all when
    // the run stops or has nothing to do.
    EXPECT_EQ(reloads_, c.result == Result::Charged ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Run, RunCases, ::testing::ValuesIn(kRunCases),
                         [](const auto& info) { return std::string(info.param.name); });

class RunTest : public RunFixture {};

// Without the coefficient each day is its own pass, and a subscriber switched off by one pass is not
// charged by the next.
TEST_F(RunTest, SubscriberSwitchedOffByAPassIsNotChargedByTheNext) {
    // Starting at 150, subscriber 3 has 50 after the first daily pass and -50 after the second,
    // which switches it off, so the last two of the four passes skip it.
    addSubscriber({.id = 3, .money = 150, .words = {{1, 0x1}}});
    setToday(kToday);
    setLast(kToday.addDays(-4));
    // The 4-day gap asks for confirmation, answered yes. With automatic charging off, each of the
    // four days is a separate pass.
    dialogs_.answer(Answer::Yes);
    EXPECT_EQ(run_.Button9Click(settings(1, false, true)), Result::Charged);
    EXPECT_EQ(chargesOf(3), (QList<int>{-100, -100}));
    EXPECT_EQ(intOf(QStringLiteral("select money from abons where Id=3")), -50);
    EXPECT_EQ(intOf(QStringLiteral("select `lock` from abons where Id=3")), 0);
}

// A run that catches up on two days books each day's charges on that day, not both at the moment of the run.
TEST_F(RunTest, EachPassDatesItsRowsWithTheDayItCharged) {
    setToday(kToday);
    setLast(kToday.addDays(-2));
    // Automatic charging is on but the coefficient box is off, so the two missed days become two
    // passes.
    EXPECT_EQ(run_.Button9Click(settings(1, true, false)), Result::Charged);
    QStringList days;
    QSqlQuery q = exec(QStringLiteral("select date from prihod_rashod where id_abona=1 order by nomer_operacii"));
    while (q.next()) days << q.value(0).toDateTime().toString(Qt::ISODate);
    EXPECT_EQ(days, (QStringList{QStringLiteral("2024-03-14T10:30:00"), QStringLiteral("2024-03-15T10:30:00")}));
}

TEST_F(RunTest, BackupComesFirstAndItsFailureStopsTheRun) {
    // A stale report row for subscriber 9 shows whether the report was emptied before or after the
    // backup.
    exec(QStringLiteral("insert into tmp_ot4et (id_abona, summa) values (9, -1)"));
    setToday(kToday);
    setLast(kToday.addDays(-1));
    Settings s = settings(1, true, true);
    s.useAutoBackup = true;
    // Checking the report inside the callback proves the backup runs before the report is touched.
    run_.backup = [this] {
        EXPECT_EQ(intOf(QStringLiteral("select count(*) from tmp_ot4et")), 1);  // the report is emptied after it
        return Backup::Failed;
    };
    EXPECT_EQ(run_.Button9Click(s), Result::Stopped);
    EXPECT_EQ(dialogs_.texts(), QStringList{QStringLiteral("Операция по списанию прервана: резервная копия базы не "
                                                           "создана. Средства не списаны.")});
    EXPECT_EQ(chargesOf(1), QList<int>());
    EXPECT_EQ(newMarks().size(), 0);

    // Unpacked counts as success: the run goes on, empties the report, and refills it with
    // subscriber 1's row only.
    run_.backup = [] { return Backup::Unpacked; };
    EXPECT_EQ(run_.Button9Click(s), Result::Charged);
    EXPECT_EQ(intOf(QStringLiteral("select count(*) from tmp_ot4et")), 1);
    EXPECT_EQ(intOf(QStringLiteral("select count(*) from tmp_ot4et where id_abona=9")), 0);
}

TEST_F(RunTest, NoMarkAtAllIsReported) {
    // Without any spisanie row there is no last charging date to start from.
    exec(QStringLiteral("delete from spisanie"));
    EXPECT_EQ(run_.Button9Click(settings(1, true, true)), Result::Stopped);
    EXPECT_EQ(dialogs_.messages(), QStringList{QStringLiteral("Ошибка! Нет отметки о последнем списании средств "
                                                              "(таблица spisanie пуста). Списание не выполнено.")});
    EXPECT_EQ(chargesOf(1), QList<int>());
}

// The connection dies half-way through the second of two daily passes: nothing of the cut pass remains, and
// it is done again from its reads on a new connection, so every day is charged once and the run completes.
TEST_F(RunTest, PassCutOffHalfWayIsUndoneAndDoneAgainOnANewConnection) {
    // Ten more subscribers make 11 switched-on ones, so a chunk size of 3 gives four chunks per
    // pass, and the kill after 6 written lands mid-pass.
    for (int id = 10; id < 20; ++id) addSubscriber({.id = id, .money = 10000, .words = {{1, 0x1}}});
    setToday(kToday);
    setLast(kToday.addDays(-2));
    // The run's own connection id is read before the run, and the second connection kills that id.
    const int connectionId = intOf(QStringLiteral("select connection_id()"));
    QSqlDatabase killer = openTestConnection(QStringLiteral("killer"));
    QStringList notices;
    setRetryNotice([&notices](const QString& text) { notices << text; });
    int passes = 0;
    bool killed = false;
    run_.chunkSize = 3;
    // Replacing showTask counts passes instead of recording labels, so labels_ stays empty in this
    // test.
    run_.showTask = [&](const QString&) { ++passes; };
    run_.chunkWritten = [&](int done) {
        // The killed flag keeps the redone second pass, which writes its chunks again, from being
        // cut a second time.
        if (passes == 2 && done >= 6 && !killed) {
            killed = true;
            exec(QStringLiteral("KILL %1").arg(connectionId), killer);
        }
    };

    EXPECT_EQ(run_.Button9Click(settings(1, false, true)), Result::Charged);
    // The retry notice hook is global, so it is cleared before notices goes out of scope.
    setRetryNotice({});
    EXPECT_TRUE(killed);
    EXPECT_EQ(dialogs_.messages(), QStringList());
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices[0].contains(QStringLiteral("повтор"))) << notices[0].toStdString();
    EXPECT_EQ(run_.passesDone, 2);
    EXPECT_EQ(reloads_, 1);
    // Exactly two charges of 100 each, for subscriber 1 and for the first, middle and last added
    // subscribers, show that the cut pass left no partial charge and was not counted twice: 10000
    // - 2 x 100 = 9800.
    for (int id : {1, 10, 15, 19}) EXPECT_EQ(chargesOf(id), (QList<int>{-100, -100})) << id;
    EXPECT_EQ(intOf(QStringLiteral("select money from abons where Id=15")), 9800);
    EXPECT_EQ(newMarks(), (QList<QPair<int, QDate>>{{2, kToday.addDays(-1)}, {3, kToday}}));
}

}  // namespace
}  // namespace kavrin::test

namespace kavrin::test {
namespace {

// The first tick comes a second after the start, then every two hours; each tick reads the settings before
// deciding, runs only with automatic charging on, and shows the manual item only with it off.
TEST(ChargingTimerTest, TicksReadTheSettingsFirstAndSetTheManualItem) {
    // The timer starts at 1000 ms, and the first tick changes it to 7200000 ms, which is two
    // hours.
    QTimer timer;
    ChargingTimer charging(timer);
    EXPECT_EQ(timer.interval(), 1000);
    bool automatic = false;
    QStringList calls;
    charging.read_config = [&] { calls << QStringLiteral("read"); };
    charging.automaticChargingOn = [&] { return automatic; };
    // The run is called while the timer is stopped, and the checks after each tick show it is
    // active again.
    charging.Button9Click = [&] {
        EXPECT_FALSE(timer.isActive());  // no second run can start meanwhile
        calls << QStringLiteral("run");
    };
    // With automatic charging off, a tick only reads the settings and shows the manual item. With
    // it on, the tick runs first and then hides the item.
    charging.setManualRunVisible = [&](bool v) { calls << (v ? QStringLiteral("manual shown") : QStringLiteral("manual hidden")); };

    timer.start();
    charging.Timer1Timer();
    EXPECT_EQ(calls, (QStringList{QStringLiteral("read"), QStringLiteral("manual shown")}));
    EXPECT_EQ(timer.interval(), 7200000);
    EXPECT_TRUE(timer.isActive());

    calls.clear();
    automatic = true;
    charging.Timer1Timer();
    EXPECT_EQ(calls, (QStringList{QStringLiteral("read"), QStringLiteral("run"), QStringLiteral("manual hidden")}));
    EXPECT_TRUE(timer.isActive());
}

TEST(ChargingTimerTest, ADeskWithoutTheRightLeavesTheRunToOthersAndSaysSoOnce) {
    QTimer timer;
    ChargingTimer charging(timer);
    int runs = 0;
    QStringList status;
    charging.automaticChargingOn = [] { return true; };
    charging.Button9Click = [&] { ++runs; };
    // With mayCharge false a tick never runs the charge, and two ticks still produce only one
    // status text.
    charging.mayCharge = [] { return false; };
    charging.showStatus = [&](const QString& text) { status << text; };
    charging.Timer1Timer();
    charging.Timer1Timer();
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(status, QStringList{ChargingTimer::leftToOthersText()});
}

}  // namespace
}  // namespace kavrin::test
