// The main window's status line says what each action did: the reload, a payment, a debit that switches the
// subscriber off, a charge by hand when today's is done.
#include "MainWindowFixture.h"

#include "billing/Settings.h"
#include "ui/TForm7.h"

#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>

using namespace kavrin;
using namespace kavrin::test;

class StatusLineTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        Settings::current() = Settings{};
    }
    void openWindow() {
        MainWindowTest::openWindow();
        Screens::shared().Form7 = new TForm7(form.get());
    }
    // The money dialog as the operator fills it: direction, units and kopecks, then "Произвести операцию".
    void moneyOperation(int id, bool in, const QString& units, const QString& kopecks) {
        ASSERT_TRUE(Datasets::shared().abons.locate(QStringLiteral("Id"), id));
        TForm7* money = Screens::shared().Form7;
        QTimer::singleShot(0, money, [money, in, units, kopecks] {
            (in ? money->RadioButton1 : money->RadioButton2)->setChecked(true);
            money->cxMaskEdit1->setText(units);
            money->cxMaskEdit2->setText(kopecks);
            money->Button1Click();
        });
        form->Button7Click();
    }
};

TEST_F(StatusLineTest, SaysWhatEachActionDid) {
    for (int id : {1, 2, 12}) insertSubscriber(id, id == 1 ? 1 : 0, id == 12 ? -50 : 3000);
    for (int id : {1, 2, 12}) insertSlot(id == 12 ? 3 : id, 1, id);
    openWindow();

    form->N6Click();
    EXPECT_EQ(form->statusText(), QStringLiteral("Перезагрузка базы выполнена: отправлены записи 3 абонентов"));

    moneyOperation(12, true, QStringLiteral("100"), QStringLiteral("50"));
    EXPECT_EQ(form->statusText(), QStringLiteral("Оплата 100,5 проведена, абонент 12 включён"));
    moneyOperation(12, true, QStringLiteral("2"), QStringLiteral(""));
    EXPECT_EQ(form->statusText(), QStringLiteral("Оплата 2 проведена, абонент 12"));
    moneyOperation(1, false, QStringLiteral("30"), QStringLiteral(""));
    EXPECT_EQ(form->statusText(), QStringLiteral("Списание 30 проведено, абонент 1 выключен"));
    EXPECT_EQ(scalar(QStringLiteral("select `lock` from abons where Id=1")).toInt(), 0);

    // The schema's charging mark is dated today: a charge by hand has nothing to do, and says so.
    Settings::current().billingInterval = 1;
    form->N13Click();
    EXPECT_EQ(form->statusText(), QStringLiteral("Списание за сегодня уже выполнено"));
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join('\n').toStdString();
}
