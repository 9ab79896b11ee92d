// The money dialog and the settings window as the operator uses them.
#include "BillingFixture.h"
#include "billing/Settings.h"
#include "data/Datasets.h"
#include "support/ScriptedDialogs.h"
#include "ui/TForm10.h"
#include "ui/TForm7.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

namespace kavrin::test {
namespace {

// Set KAVRIN_SCREENSHOTS to a folder to keep a picture of each screen as the test leaves it.
void keepPicture(QWidget& w, const char* name) {
    // Pictures are taken only when the variable is set. Each is saved as name.png in that folder.
    if (!qEnvironmentVariableIsSet("KAVRIN_SCREENSHOTS")) return;
    w.grab().save(qEnvironmentVariable("KAVRIN_SCREENSHOTS") + QLatin1Char('/') + QLatin1String(name) + ".png");
}

class SettingsWindowTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        // Settings::current() is reset to defaults, so a value changed in one test does not reach
        // the next.
        Settings::current() = Settings{};
    }
    ScriptedDialogs dialogs_;
};

TEST_F(SettingsWindowTest, InitialStatesAndHints) {
    TForm10 form;
    EXPECT_EQ(form.RadioGroup1->itemIndex(), 0);
    EXPECT_EQ(form.RadioGroup2->itemIndex(), 0);
    EXPECT_EQ(form.RadioGroup3->itemIndex(), 0);
    EXPECT_TRUE(form.CheckBox1->isChecked());
    EXPECT_FALSE(form.CheckBox2->isChecked());
    EXPECT_FALSE(form.CheckBox3->isChecked());
    // -1: no billing interval is selected until read_config fills the form.
    EXPECT_EQ(form.RadioGroup4->itemIndex(), -1);
    EXPECT_FALSE(form.RadioGroup3->isEnabled());
    EXPECT_TRUE(form.RadioGroup3->isHidden());
    EXPECT_EQ(form.RadioGroup2->toolTip(),
              QStringLiteral("Если Включено - средства снимаются ежедневно при включении программы, иначе, средства нужно "
                             "снимать вручную через меню Администрирование"));
    EXPECT_EQ(form.CheckBox1->toolTip(), QStringLiteral("Оптимизирует процесс в случае снятия за несколько дней"));
    EXPECT_EQ(form.CheckBox3->toolTip(), QStringLiteral("Бекап будет включаться при очередном снятии денег. Файл будет "
                                                        "сохраняться в директории db_backup"));
}

// Choosing item 1 disables and unchecks the coefficient box. Going back to item 0 enables it again
// but leaves it unchecked.
TEST_F(SettingsWindowTest, CoefficientBoxFollowsAutomaticCharging) {
    TForm10 form;
    form.show();
    form.RadioGroup2->clickItem(1);
    EXPECT_FALSE(form.CheckBox1->isEnabled());
    EXPECT_FALSE(form.CheckBox1->isChecked());
    form.RadioGroup2->clickItem(0);
    EXPECT_TRUE(form.CheckBox1->isEnabled());
    EXPECT_FALSE(form.CheckBox1->isChecked());
}

TEST_F(SettingsWindowTest, ClosingWithoutSavingPutsTheStoredValuesBack) {
    // These stored values must come back after reject. Here RadioGroup1 index 1 stands for
    // language 1 and RadioGroup4 index 1 for billing_interval 2.
    exec(QStringLiteral("update config set language=1, autospisanie=0, use_coef=1, use_auto_backup=0, billing_interval=2"));
    TForm10 form;
    form.read_config();
    form.show();
    form.RadioGroup1->clickItem(0);
    form.RadioGroup2->clickItem(1);
    form.RadioGroup4->clickItem(2);
    form.CheckBox3->setChecked(true);
    // Rejecting reloads the stored values into the form and writes nothing: autospisanie stays 0
    // and spisanie keeps its one row.
    form.reject();
    EXPECT_EQ(form.RadioGroup1->itemIndex(), 1);
    EXPECT_EQ(form.RadioGroup2->itemIndex(), 0);
    EXPECT_TRUE(form.CheckBox1->isChecked());
    EXPECT_TRUE(form.CheckBox1->isEnabled());
    EXPECT_EQ(form.RadioGroup4->itemIndex(), 1);
    EXPECT_FALSE(form.CheckBox3->isChecked());
    EXPECT_EQ(intOf(QStringLiteral("select autospisanie from config")), 0);
    EXPECT_EQ(intOf(QStringLiteral("select count(*) from spisanie")), 1);
}

TEST_F(SettingsWindowTest, SavingAutomaticChargingOffShowsTheManualRunItem) {
    TForm10 form;
    form.read_config();
    // Stays empty unless the form calls the callback, so the check tells "not called" apart from
    // "called with false".
    std::optional<bool> manualRunVisible;
    form.setManualRunVisible = [&](bool v) { manualRunVisible = v; };
    form.show();
    form.RadioGroup2->clickItem(1);
    form.RadioGroup4->clickItem(1);
    form.CheckBox2->setChecked(true);
    keepPicture(form, "settings");
    // Button1 saves the settings and accepts the dialog.
    QTest::mouseClick(form.Button1, Qt::LeftButton);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(manualRunVisible, std::optional<bool>(true));
    EXPECT_EQ(intOf(QStringLiteral("select autospisanie from config")), 1);
    // RadioGroup4 item 1 is stored as billing_interval 2. CheckBox2 is stored as use_auto_null and
    // also reaches Settings::current().
    EXPECT_EQ(intOf(QStringLiteral("select billing_interval from config")), 2);
    EXPECT_EQ(intOf(QStringLiteral("select use_auto_null from config")), 1);
    // Saving adds no spisanie row.
    EXPECT_EQ(intOf(QStringLiteral("select count(*) from spisanie")), 1);
    EXPECT_TRUE(Settings::current().useAutoNull);
}

class MoneyDialogTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        Settings::current() = Settings{};
        // -700 kopecks and switched off, holding slot 1. The abons dataset is opened and
        // positioned on Id 7, and the dialog shows that current row.
        addSubscriber({.id = 7, .money = -700, .lock = 0});
        exec(QStringLiteral("update abons set Name1='Петренко', Name2='Олег' where Id=7"));
        exec(QStringLiteral("insert into svobodnie_mesta (Id_mesta, zanyat, id_abona) values (1, 1, 7)"));
        Datasets::shared().abons.open();
        Datasets::shared().abons.locate(QStringLiteral("Id"), 7);
    }
    // The dataset is closed so it stays closed between tests.
    void TearDown() override { Datasets::shared().abons.close(); }
    ScriptedDialogs dialogs_;
};

TEST_F(MoneyDialogTest, EnterPerformsTheOperationAndQueuesTheDeviceRecord) {
    TForm7 form;
    form.show();
    EXPECT_EQ(form.DBText1->text(), QStringLiteral("7"));
    EXPECT_EQ(form.DBText2->text(), QStringLiteral("Петренко"));
    // With default settings the currency label is грн.; currency 1 gives руб.
    EXPECT_EQ(form.Label1->text(), QStringLiteral("грн."));
    EXPECT_TRUE(form.RadioButton1->isChecked());
    QTest::keyClicks(form.cxMaskEdit1, QStringLiteral("12x"));  // the mask lets digits only through
    QTest::keyClicks(form.cxMaskEdit2, QStringLiteral("5"));
    EXPECT_EQ(form.cxMaskEdit1->text(), QStringLiteral("12"));
    keepPicture(form, "money");
    // Return in the kopecks box submits just as the button does.
    QTest::keyClick(form.cxMaskEdit2, Qt::Key_Return);

    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(dialogs_.texts(), QStringList());
    // -700 + 1205 = 505, so the subscriber is switched on and one task is queued for slot 1 and
    // record 7 with balance 505.
    EXPECT_EQ(intOf(QStringLiteral("select money from abons where Id=7")), 505);
    EXPECT_EQ(intOf(QStringLiteral("select `lock` from abons where Id=7")), 1);
    EXPECT_EQ(intOf(QStringLiteral("select summa from prihod_rashod where id_abona=7")), 1205);
    QSqlQuery task = exec(QStringLiteral("select n_mesta, n_Rec, n_zadaniya, balans from zadaniya"));
    ASSERT_TRUE(task.next());
    EXPECT_EQ(task.value(0).toInt(), 1);
    EXPECT_EQ(task.value(1).toInt(), 7);
    EXPECT_EQ(task.value(2).toInt(), 1);
    EXPECT_EQ(task.value(3).toInt(), 505);
    EXPECT_FALSE(task.next());
}

// A comma typed in the units box moves on to the kopecks: "200,50" is 200 units 50 kopecks, never 20 050.
TEST_F(MoneyDialogTest, ASeparatorTypedOrPastedGoesOnToTheKopecks) {
    TForm7 form;
    form.show();
    // -700 kopecks is shown as -7 грн.
    EXPECT_EQ(form.balanceLabel->text(), QStringLiteral("Баланс: -7 грн."));
    QTest::keyClicks(form.cxMaskEdit1, QStringLiteral("200,"));
    ASSERT_EQ(form.focusWidget(), form.cxMaskEdit2);  // the typing goes on in the kopecks box
    QTest::keyClicks(form.focusWidget(), QStringLiteral("50"));
    EXPECT_EQ(form.cxMaskEdit1->text(), QStringLiteral("200"));
    EXPECT_EQ(form.cxMaskEdit2->text(), QStringLiteral("50"));
    // -700 + 20050 = 19350 kopecks is shown as 193,5, with a comma and no trailing zero.
    EXPECT_EQ(form.afterLabel->text(), QStringLiteral("После операции: 193,5 грн."));
    keepPicture(form, "money-typed");
    QTest::keyClick(form.cxMaskEdit2, Qt::Key_Return);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    // 20050 kopecks is below the default limit, so no question is asked.
    EXPECT_EQ(intOf(QStringLiteral("select summa from prihod_rashod where id_abona=7")), 20050);
    EXPECT_TRUE(dialogs_.texts().isEmpty());  // within the limit: no question

    // Pasted whole, with a point.
    TForm7 again;
    again.show();
    // The point splits the pasted text: "3.5" becomes 3 units and 50 kopecks, not 5 kopecks.
    again.cxMaskEdit1->setText(QStringLiteral("3.5"));
    EXPECT_EQ(again.cxMaskEdit1->text(), QStringLiteral("3"));
    EXPECT_EQ(again.cxMaskEdit2->text(), QStringLiteral("50"));
}

TEST_F(MoneyDialogTest, AnAmountOverTheLimitWaitsForTheConfirmation) {
    TForm7 form;
    form.show();
    // 20050 units is 2005000 kopecks, above the default limit. A No keeps the dialog open and
    // books nothing.
    QTest::keyClicks(form.cxMaskEdit1, QStringLiteral("20050"));
    dialogs_.answer(Answer::No);
    QTest::keyClick(form.cxMaskEdit1, Qt::Key_Return);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(intOf(QStringLiteral("select count(*) from prihod_rashod")), 0);
    EXPECT_EQ(intOf(QStringLiteral("select money from abons where Id=7")), -700);
    // A limit set higher in the settings lets it through without a question.
    exec(QStringLiteral("update config set confirm_limit = 5000000"));
    QTest::keyClick(form.cxMaskEdit1, Qt::Key_Return);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(dialogs_.calls().size(), 1u);
    // -700 + 2005000 = 2004300, with only the first question ever asked.
    EXPECT_EQ(intOf(QStringLiteral("select money from abons where Id=7")), 2004300);
}

TEST_F(MoneyDialogTest, ChecksKeepTheDialogOpen) {
    Settings::current().currency = 1;
    TForm7 form;
    form.show();
    EXPECT_EQ(form.Label1->text(), QStringLiteral("руб."));
    // With both boxes empty the operation has nothing to do: no message, and the dialog stays
    // open.
    QTest::keyClick(form.cxMaskEdit1, Qt::Key_Return);  // both boxes empty: nothing at all
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(dialogs_.texts(), QStringList());

    // 100 kopecks is refused, and focus returns to the kopecks box for correction.
    QTest::keyClicks(form.cxMaskEdit2, QStringLiteral("100"));
    QTest::keyClick(form.cxMaskEdit1, Qt::Key_Return);
    EXPECT_EQ(dialogs_.messages(), QStringList{QStringLiteral("Копеек не может быть больше 99!")});
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.focusWidget(), form.cxMaskEdit2);
    EXPECT_EQ(intOf(QStringLiteral("select count(*) from prihod_rashod")), 0);

    form.hide();
    // Showing the dialog again clears both boxes.
    form.show();  // every showing starts afresh
    EXPECT_TRUE(form.cxMaskEdit2->text().isEmpty());
}

// Driven without showing it: a debit. The dialog was shown before, so "+" is selected; clearing it would do
// nothing (the pair is exclusive) and book a credit.
TEST_F(MoneyDialogTest, HiddenUseSetsTheDirectionExplicitly) {
    TForm7 form;
    form.show();
    form.hide();
    form.cxMaskEdit1->setText(QStringLiteral("1"));
    form.cxMaskEdit2->setText(QStringLiteral("50"));
    // The dialog was shown, so "+" is still selected. setMoneyIn(false) selects "-" explicitly.
    form.setMoneyIn(false);
    EXPECT_TRUE(form.RadioButton2->isChecked());
    EXPECT_FALSE(form.RadioButton1->isChecked());
    form.Button1Click();
    // A debit of 150: -700 - 150 = -850. The subscriber stays off, so no task is queued.
    EXPECT_EQ(intOf(QStringLiteral("select money from abons where Id=7")), -850);
    EXPECT_EQ(intOf(QStringLiteral("select count(*) from zadaniya")), 0);  // off before and after: no task

    TForm7 fresh;  // never shown: money in unless told otherwise
    fresh.cxMaskEdit1->setText(QStringLiteral("2"));
    // A dialog never shown books a credit: -850 + 200 = -650.
    fresh.Button1Click();
    EXPECT_EQ(intOf(QStringLiteral("select money from abons where Id=7")), -650);
}

}  // namespace
}  // namespace kavrin::test
