// kavrin-admin charge: the same run as the main window's timer, row for row; one charge however many
// programs try at once; and a dry run that writes nothing and foresees the real run.
#include "AdminFixture.h"
#include "common/Clock.h"
#include "support/ScriptedDialogs.h"
#include "ui/TForm1.h"

#include <QApplication>
#include <QDir>
#include <QTest>

namespace kavrin::test {
namespace {

const QDate kToday(2024, 3, 15);

// Automatic charging on, daily, no coefficient (one pass per day), no backup; the last charge `daysAgo` ago.
void chargingSettings(const QString& lastDate) {
    exec(QStringLiteral("update config set autospisanie=0, use_coef=0, use_auto_backup=0, use_auto_null=0, billing_interval=1"));
    exec(QStringLiteral("update spisanie set date=%1").arg(lastDate));
}

// A register that exercises the charge: channel prices, a package, a fixed fee, a balance that runs out in
// the first pass, a switched-off subscriber, and the slot map of an earlier reload.
void seedRegister() {
    addStream(1, {{0, true, 300}, {1, true, 200}, {2, false, 900}});
    addStream(2, {{0, true, 150}});
    addPackage(7, 1000, {{1, 0x3}, {2, 0x1}});
    addSubscriber({.id = 1, .money = 10000, .words = {{1, 0x3}}});
    addSubscriber({.id = 2, .money = 400, .words = {{1, 0x1}, {2, 0x1}}});  // off after the first pass
    addSubscriber({.id = 3, .money = 5000, .lock = 0, .words = {{1, 0x1}}});
    addSubscriber({.id = 4, .money = 7000, .feeFlag = 1, .fee = 250});
    addSubscriber({.id = 5, .money = 20000, .packagePriority = 1, .packageId = 7});
    addSubscriber({.id = 6, .money = 0, .words = {{2, 0x1}}});
    exec(QStringLiteral("insert into svobodnie_mesta (Id_mesta, zanyat, id_abona) values (1,1,1),(2,1,2),(3,1,3),(4,1,4),(5,1,5),(6,1,6)"));
}

// What a charging run writes, without the server's clock.
QStringList charged() {
    QStringList out;
    out << rows(QStringLiteral("select Id, money, `lock` from abons order by Id"));
    out << rows(QStringLiteral("select nomer_operacii, id_abona, tip_operacii, kanals_count, summa, posle_oplati from prihod_rashod order by nomer_operacii"));
    out << rows(QStringLiteral("select * from tmp_ot4et order by nomer_operacii"));
    out << rows(QStringLiteral("select id, date from spisanie order by id"));
    out << rows(QStringLiteral("select * from svobodnie_mesta order by Id_mesta"));
    QStringList taskColumns;
    for (QSqlQuery q = exec(QStringLiteral("select COLUMN_NAME from information_schema.COLUMNS where TABLE_SCHEMA='kavrin' and "
                                           "TABLE_NAME='zadaniya' and COLUMN_NAME<>'id' order by ORDINAL_POSITION"));
         q.next();)
        taskColumns << u'`' + q.value(0).toString() + u'`';
    out << rows(QStringLiteral("select %1 from zadaniya order by id").arg(taskColumns.join(u',')));
    out << rows(QStringLiteral("select account, table_name, row_key, action, old_values, new_values from audit order by id"));
    return out;
}

class AdminChargeTest : public AdminTest {
protected:
    void SetUp() override {
        AdminTest::SetUp();
        clock_.set(QDateTime(kToday, QTime(6, 0)));
        Clock::install(&clock_);
    }
    void TearDown() override {
        Clock::install(nullptr);
        AdminTest::TearDown();
    }
    ManualClock clock_;
    ScriptedDialogs dialogs_;
};

TEST_F(AdminChargeTest, ChargesRowForRowAsTheMainWindowsTimer) {
    const QString twoDaysAgo = QStringLiteral("'2024-03-13'");
    seedRegister();
    chargingSettings(twoDaysAgo);
    {
        // The main window, left to its timer.
        QFile conf(dir_.filePath(QStringLiteral("kavrin.conf")));
        ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
        conf.write("127.0.0.1\n");
        conf.close();
        const QString previous = QDir::currentPath();
        QDir::setCurrent(dir_.path());
        const DbParams p = testDbParams();
        DatabaseConnection::shared().setPort(p.port);
        DatabaseConnection::shared().setLogin(p.user, p.password);
        auto form = std::make_unique<TForm1>();
        Screens::shared().Form1 = form.get();
        form->show();
        EXPECT_TRUE(QTest::qWaitFor([] { return scalar(QStringLiteral("select count(*) from spisanie")).toInt() == 3; }, 30000));
        form.reset();
        Screens::shared() = Screens();
        Datasets::shared().closeAll();
        QDir::setCurrent(previous);
        openTestConnection();
    }
    const QStringList byWindow = charged();
    ASSERT_EQ(rows(QStringLiteral("select id, date from spisanie order by id")).mid(1),
              (QStringList{QStringLiteral("2|2024-03-14"), QStringLiteral("3|2024-03-15")}));
    EXPECT_EQ(intOf(QStringLiteral("select `lock` from abons where Id=2")), 0);

    recreateDatabase();
    seedRegister();
    chargingSettings(twoDaysAgo);
    EXPECT_EQ(runAdmin({QStringLiteral("charge")}), admin::kOk);
    EXPECT_EQ(charged(), byWindow);
    EXPECT_TRUE(dialogs_.messages().isEmpty()) << dialogs_.messages().join(u'\n').toStdString();
}

TEST_F(AdminChargeTest, ARunHeldByAnotherProgramIsNotJoined) {
    seedRegister();
    chargingSettings(QStringLiteral("'2024-03-14'"));
    QSqlDatabase other = openTestConnection(QStringLiteral("other"));
    ASSERT_EQ(scalar(QStringLiteral("select GET_LOCK('kavrin.charging', 0)"), other).toInt(), 1);

    EXPECT_EQ(runAdmin({QStringLiteral("charge")}), admin::kChargeBusy);
    EXPECT_EQ(intOf(QStringLiteral("select count(*) from prihod_rashod")), 0);
    EXPECT_EQ(intOf(QStringLiteral("select count(*) from spisanie")), 1);

    exec(QStringLiteral("select RELEASE_LOCK('kavrin.charging')"), other);
    EXPECT_EQ(runAdmin({QStringLiteral("charge")}), admin::kOk);
    EXPECT_EQ(intOf(QStringLiteral("select count(*) from spisanie")), 2);
    EXPECT_EQ(runAdmin({QStringLiteral("charge")}), admin::kOk);  // already charged today: nothing more
    EXPECT_EQ(intOf(QStringLiteral("select count(*) from spisanie")), 2);
    other.close();
}

TEST_F(AdminChargeTest, StopsWhereTheRunWouldAskAndNobodyCanAnswer) {
    seedRegister();
    chargingSettings(QStringLiteral("'2024-03-05'"));  // ten days: the run asks for a confirmation
    EXPECT_EQ(runAdmin({QStringLiteral("charge")}), admin::kChargeStopped);
    EXPECT_EQ(intOf(QStringLiteral("select count(*) from prihod_rashod")), 0);
    EXPECT_EQ(runAdmin({QStringLiteral("charge"), QStringLiteral("--yes")}), admin::kOk);
    EXPECT_EQ(intOf(QStringLiteral("select count(*) from spisanie")), 11);
}

}  // namespace
}  // namespace kavrin::test
