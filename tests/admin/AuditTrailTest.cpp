// The audit trail: the triggers of a new installation are the ones the upgrade makes, an older installation
// gets them, and edits from Kavrin, from the SQL console and from a payment are recorded with who and what,
// while a charging pass leaves one summary row.
#include "AdminFixture.h"
#include "audit/AuditSchema.h"
#include "billing/ChargingRun.h"
#include "billing/MoneyOperation.h"
#include "common/Clock.h"
#include "register/SubscriberRegister.h"
#include "startup/SchemaUpgrade.h"
#include "support/ScriptedDialogs.h"
#include "ui/AuditJournalForm.h"
#include "ui/TForm12.h"

#include "data/Sql.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTableView>

namespace kavrin::test {
namespace {

// Fixture for the audit tests. auditRows reads the trail back as text. dialogs_ is not used by
// name in any test, but it lives for the whole of each test.
class AuditTrailTest : public AdminTest {
protected:
    // Each row comes back as its cells joined by '|', in id order. The first cell is 1 only when
    // the stored account equals the connection's USER(), so a leading "1|" proves the trail names
    // the account that made the edit. NULL old or new values show as '-'.
    QStringList auditRows() {
        return rows(QStringLiteral("select account = USER(), table_name, row_key, action, coalesce(old_values,'-'), "
                                   "coalesce(new_values,'-') from audit order by id"));
    }
    ScriptedDialogs dialogs_;
};

TEST_F(AuditTrailTest, NewInstallationHoldsTheTriggersTheUpgradeWouldMake) {
    QStringList sent;
    // The callback records each statement before running it, so the test can count what the
    // upgrade sent.
    audit::upgrade([&](const QString& sql) {
        sent << sql;
        return execSql(sql);
    });
    // Only the look at the two tables: nothing is made again.
    ASSERT_EQ(sent.size(), 1) << sent.join(u'\n').left(2000).toStdString();
    // The only statement allowed is the look at information_schema.TABLES, so a current schema
    // gets no CREATE or DROP.
    EXPECT_TRUE(sent[0].startsWith(QStringLiteral("select count(*) from information_schema.TABLES")));
    // The doubled backslash reaches SQL as audit\_, which makes the underscore literal rather than
    // LIKE's one-character wildcard. 24 triggers must already be present.
    EXPECT_EQ(intOf(QStringLiteral("select count(*) from information_schema.TRIGGERS where TRIGGER_SCHEMA='kavrin' "
                                   "and TRIGGER_NAME like 'audit\\_%'")),
              24);
}

TEST_F(AuditTrailTest, OlderInstallationGetsTheTrailFittingItsColumns) {
    // The legacy fixture replaces the database, so the triggers exist only if upgradeSchema adds
    // them to fit its columns.
    recreateDatabase(sourcePath(QStringLiteral("tests/fixtures/legacy_schema.sql")));
    upgradeSchema();
    EXPECT_EQ(intOf(QStringLiteral("select count(*) from information_schema.TRIGGERS where TRIGGER_SCHEMA='kavrin' "
                                   "and TRIGGER_NAME like 'audit\\_%'")),
              24);
    exec(QStringLiteral("insert into pakets (Id, Name_Paket, paket_cost) values (3, 'Семейный', 4500)"));
    exec(QStringLiteral("update pakets set paket_cost=5000 where Id=3"));
    // Row 0 is the insert and row 1 the update. The update row holds only the column that changed:
    // 4500 before and 5000 after.
    EXPECT_EQ(auditRows().at(1), QStringLiteral("1|pakets|3|UPDATE|paket_cost=4500|paket_cost=5000"));
    // A second upgrade finds them in place.
    const SchemaUpgradeResult again = upgradeSchema();
    // A repeated upgrade must execute no trigger DDL for the audit_ triggers.
    EXPECT_FALSE(again.executed.join(u'\n').contains(QStringLiteral("TRIGGER `audit_")));
}

TEST_F(AuditTrailTest, RecordsAnEditInKavrinOneInTheSqlConsoleAndAPayment) {
    addSubscriber({.id = 5, .money = 100, .lock = 0});
    exec(QStringLiteral("insert into street (Id, Name_Street) values (1, 'Лесная')"));
    // Clears the rows written by the fixture inserts, so the four rows counted later come only
    // from the three edits.
    exec(QStringLiteral("delete from audit"));

    // Kavrin: the register's row edited and sent by the apply step.
    Datasets& ds = Datasets::shared();
    ds.abons.open();
    SubscriberRegister& reg = SubscriberRegister::shared();
    ASSERT_TRUE(ds.abons.locate(QStringLiteral("Id"), 5));
    ds.abons.edit();
    ds.abons.setValue(QStringLiteral("Tel"), QStringLiteral("22-33"));
    // post only stores the edit in the dataset. The audited UPDATE reaches the server through
    // Button2Click, the apply step.
    ds.abons.post();
    reg.Button2Click();

    // The SQL console.
    TForm12 console;
    console.cxMemo1->setPlainText(QStringLiteral("update street set Name_Street='Садовая' where Id=1"));
    // Button1Click runs the memo's text as SQL, so the console's edit is audited the same way as
    // any other statement.
    console.Button1Click();

    // A payment of 12 units 50 kopecks.
    MoneyOperation money;
    // Units "12" and kopecks "50" make 1250 in kopecks. The trailing true and {} are passed as
    // they stand.
    ASSERT_EQ(money.perform({5, QStringLiteral("12"), QStringLiteral("50"), true, {}}).status, MoneyResult::Done);

    const QStringList got = auditRows();
    // Two rows come from the two edits and two from the payment.
    ASSERT_EQ(got.size(), 4) << got.join(u'\n').toStdString();
    EXPECT_EQ(got[0], QStringLiteral("1|abons|5|UPDATE|Tel=NULL|Tel=22-33"));
    EXPECT_EQ(got[1], QStringLiteral("1|street|1|UPDATE|Name_Street=Лесная|Name_Street=Садовая"));
    // The payment: the balance (and the state it switches on) and its journal row, in one transaction.
    const QStringList payment = got.mid(2);
    // 100 + 1250 = 1350. When several columns change, they are listed by name and separated by ";
    // ".
    EXPECT_TRUE(payment.contains(QStringLiteral("1|abons|5|UPDATE|lock=0; money=100|lock=1; money=1350")))
        << payment.join(u'\n').toStdString();
    // The journal row's key is its generated id, hence \d+. Its old values are '-' because an
    // INSERT has none.
    EXPECT_EQ(payment.filter(QRegularExpression(QStringLiteral("^1\\|prihod_rashod\\|\\d+\\|INSERT\\|-\\|.*summa=1250"))).size(), 1);
}

// The columns' collation calls some changes no change (letter case, a trailing space, ё for е); the trail
// records them all, and only a value written again as it stood is left out.
TEST_F(AuditTrailTest, EveryChangeOfTheStoredTextIsRecorded) {
    exec(QStringLiteral("insert into street (Id, Name_Street) values (1, 'лесная')"));
    addSubscriber({.id = 5, .money = 100, .lock = 0});
    exec(QStringLiteral("delete from audit"));
    // Each statement is paired with the row it must add; an empty row text means the trail must
    // stay as it was.
    const struct {
        const char* sql;
        const char* row;  // empty: no row
    } cases[] = {
        {"update street set Name_Street='Лесная' where Id=1", "1|street|1|UPDATE|Name_Street=лесная|Name_Street=Лесная"},
        {"update street set Name_Street='Лесная ' where Id=1", "1|street|1|UPDATE|Name_Street=Лесная|Name_Street=Лесная "},
        {"update street set Name_Street='Лёсная ' where Id=1", "1|street|1|UPDATE|Name_Street=Лесная |Name_Street=Лёсная "},
        {"update street set Name_Street='Лёсная ' where Id=1", ""},
        {"update abons set money=100.0, Tel=NULL where Id=5", ""},
        {"update abons set Tel='' where Id=5", "1|abons|5|UPDATE|Tel=NULL|Tel="},
    };
    // expected counts the rows the cases so far should have left. It is compared after every
    // statement, so a stray row fails at the case that wrote it.
    int expected = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        exec(QString::fromUtf8(c.sql));
        const QStringList got = auditRows();
        // Only the cases with a row raise the count. The rows run: case only, a trailing space, ё
        // for е, the same text again (no row), money=100.0 and Tel=NULL both equal to what is
        // stored (no row), and NULL to an empty string, which is a change.
        if (*c.row) ++expected;
        ASSERT_EQ(got.size(), expected) << got.join(u'\n').toStdString();
        if (*c.row) EXPECT_EQ(got.last(), QString::fromUtf8(c.row));
    }
}

TEST_F(AuditTrailTest, AChargingPassIsOneSummaryRowAndTheTrailGoesOnAfterIt) {
    ManualClock clock(QDateTime(QDate(2024, 3, 15), QTime(6, 0)));
    Clock::install(&clock);
    addStream(1, {{0, true, 300}});
    // Subscribers 1 to 3 hold 1000, 2000 and 3000, each with the channel of stream 1.
    for (int id = 1; id <= 3; ++id) addSubscriber({.id = id, .money = 1000 * id, .words = {{1, 0x1}}});
    addSubscriber({.id = 4, .money = 200, .words = {{1, 0x1}}});  // switched off by the charge
    exec(QStringLiteral("update spisanie set date='2024-03-14'"));
    exec(QStringLiteral("delete from audit"));

    ChargingRun run;
    Settings s;
    s.billingInterval = 1;
    EXPECT_EQ(run.Button9Click(s), ChargingRun::Result::Charged);
    // All four subscribers are charged, so summa -1200 is four charges of 300. Subscriber 4,
    // holding 200, is the one switched off. The whole pass leaves this one CHARGE row instead of a
    // row per balance update.
    EXPECT_EQ(auditRows(), QStringList{QStringLiteral(
                               "1|spisanie|2|CHARGE|-|date=2024-03-15; coef=1; charged=4; summa=-1200; switched_off=1")});

    exec(QStringLiteral("update abons set money=5 where Id=1"));
    // An ordinary update after the pass adds a second row, showing that the triggers record again
    // once the pass ends.
    EXPECT_EQ(auditRows().size(), 2);
    // Removes the manual clock so later tests read the real one.
    Clock::install(nullptr);
}

TEST_F(AuditTrailTest, JournalScreenShowsThePeriodNewestFirstInTheOperatorsWords) {
    exec(QStringLiteral("delete from audit"));
    exec(QStringLiteral("insert into abons (Id, Name1, Name2) values (5, 'Иванов', 'Пётр')"));
    // The subscriber insert fires its own audit row, so the trail is cleared again, leaving only
    // the five rows written here.
    exec(QStringLiteral("delete from audit"));
    exec(QStringLiteral("insert into audit (changed_at, account, table_name, row_key, action, old_values, new_values) values "
                        "(NOW() - INTERVAL 30 DAY, 'old@x', 'abons', '1', 'INSERT', NULL, 'Id=1'),"
                        "(NOW(), 'anna@10.0.0.5', 'abons', '5', 'UPDATE', 'money=1000', 'money=1250'),"
                        "(NOW(), 'olga@x', 'prihod_rashod', '9', 'INSERT', NULL, 'nomer_operacii=9; id_abona=5; summa=250'),"
                        "(NOW(), 'a@x', 'config', '1', 'UPDATE', 'use_coef=0', 'use_coef=1'),"
                        "(NOW(), 'b@x', 'spisanie', '2', 'CHARGE', NULL, 'coef=1')"));
    AuditJournalForm form;
    form.show();
    // The row dated 30 days back falls outside the default period, leaving four. They show newest
    // first, which for the equal NOW() stamps is reverse insertion order.
    ASSERT_EQ(form.grid->model()->rowCount(), 4);
    const auto row = [&](int r) {
        QStringList cells;
        // The columns read are the account up to '@', the subscriber's name, the table and the
        // action in Russian, and the old and new values.
        for (int c : {2, 3, 4, 6, 7, 8}) cells << form.grid->model()->index(r, c).data().toString();
        return cells.join(u'|');
    };
    EXPECT_EQ(row(0), QStringLiteral("b||Списания|Списание средств||Коэффициент: 1"));
    EXPECT_EQ(row(1), QStringLiteral("a||Настройки|Изменение|Коэффициент: 0|Коэффициент: 1"));
    // The subscriber's name is found through id_abona in the values, because row_key 9 is the
    // journal's own id. Summa 250 kopecks shows as 2,5 грн.
    EXPECT_EQ(row(2), QStringLiteral("olga|Иванов Пётр|Приход/Расход|Добавление||Номер операции: 9; Абонент: 5; Сумма: 2,5 грн."));
    // Money in kopecks becomes hryvnias with a decimal comma: 1000 shows as 10 and 1250 as 12,5.
    EXPECT_EQ(row(3), QStringLiteral("anna|Иванов Пётр|Абоненты|Изменение|Баланс: 10 грн.|Баланс: 12,5 грн."));

    form.personFilter->setText(QStringLiteral("anna"));
    // Each filter takes effect only when chooseClick runs.
    form.chooseClick();
    EXPECT_EQ(form.grid->model()->rowCount(), 1);
    form.personFilter->clear();
    form.subscriberFilter->setText(QStringLiteral("5"));
    form.chooseClick();
    // Subscriber 5 matches both the abons row and the payment row that names it.
    EXPECT_EQ(form.grid->model()->rowCount(), 2);
    form.subscriberFilter->clear();
    form.fromDate->setDate(form.fromDate->date().addDays(-60));
    form.chooseClick();
    // Moving the start 60 days back brings in the 30-day-old row, giving five.
    EXPECT_EQ(form.grid->model()->rowCount(), 5);
    form.close();
}

}  // namespace
}  // namespace kavrin::test
