// Steps that cannot be undone ask first, say what will happen and to whom, and default to "Нет"; "Нет"
// changes nothing. Also the number offered for a new subscriber.
#include "MainWindowFixture.h"

#include "billing/Settings.h"
#include "data/Datasets.h"
#include "ui/TForm1.h"

#include <QTableView>
#include <QToolButton>

using namespace kavrin;
using namespace kavrin::test;

class IrreversibleQuestionsTest : public MainWindowTest {
protected:
    void clickNavigator(const char* button) {
        // Finds the navigator's tool button by object name, so a missing button fails the test
        // before any click.
        auto* b = form->cxNavigator1->findChild<QToolButton*>(QLatin1String(button));
        ASSERT_NE(b, nullptr);
        b->click();
    }
    // The one question asked so far; fails the test unless it defaults to "Нет".
    QString onlyQuestion() {
        // Each question must default to "Нет"; if none was asked, the count check fails and
        // value(0) gives an empty string.
        QStringList asked;
        for (const DialogCall& c : dialogs.calls()) {
            if (c.kind != DialogCall::Question) continue;
            EXPECT_EQ(c.buttons, Buttons::YesNoDefaultNo) << c.text.toStdString();
            asked << c.text;
        }
        EXPECT_EQ(asked.size(), 1) << asked.join('\n').toStdString();
        return asked.value(0);
    }
};

TEST_F(IrreversibleQuestionsTest, DeletingASubscriberNamesWhomAndWarnsOfDebt) {
    exec("insert into street (Id, Name_Street) values (3, 'Садовая')");
    insertSubscriber(5, 1, -12050);
    insertSlot(1, 1, 5);
    exec("update abons set Name1='Иванов', Name2='Иван', N_Street=3, Dom='12', Drob='А', Kvartira='7' where Id=5");
    openWindow();

    dialogs.answer(Answer::No);
    clickNavigator("Delete");
    const QString currency = Settings::current().currencyName();
    // The stored balance -12050 shows as -120,5 and the debt as 120,5, a hundredth of it; house
    // and letter join as 12/А, with no-break spaces after д. and кв.
    EXPECT_EQ(onlyQuestion(), QString("Удалить абонента № 5 Иванов Иван, Садовая, д.\u00A012/А, кв.\u00A07?\n\nБаланс: -120,5 %1\n\n"
                                      "Внимание! Абонент должен 120,5 %1; после удаления долг нигде не будет виден.")
                                  .arg(currency));
    form->Button2Click();
    // After "Нет" the row and the queue stay as they were, even once Button2Click has run.
    EXPECT_EQ(scalar("select count(*) from abons").toInt(), 1);
    EXPECT_TRUE(queuedTasks().empty());

    dialogs.clear();
    exec("update abons set money=0 where Id=5");  // another desk took the payment meanwhile
    dialogs.answer(Answer::Yes);
    clickNavigator("Delete");
    // The debt warning follows the balance now in the database, not the one read when the window
    // opened.
    EXPECT_FALSE(onlyQuestion().contains("должен"));
    form->Button2Click();
    EXPECT_EQ(scalar("select count(*) from abons").toInt(), 0);
}

TEST_F(IrreversibleQuestionsTest, ReloadSaysHowManyRecordsAndHowLongAndNoKeepsTheQueue) {
    for (int id = 1; id <= 3; ++id) {
        insertSubscriber(id, 1, 0);
        insertSlot(id, 1, id);
    }
    openWindow();
    dialogs.answer(Answer::No);
    form->N6Click();
    // The question names the record count; "Нет" queues nothing, and "Да" queues one task for each
    // of the three.
    EXPECT_TRUE(onlyQuestion().contains("отправлено записей — 3, это займёт около 1 секунды"));
    EXPECT_TRUE(queuedTasks().empty());

    dialogs.clear();
    dialogs.answer(Answer::Yes);
    form->N6Click();
    EXPECT_EQ(queuedTasks().size(), 3u);
}

TEST_F(IrreversibleQuestionsTest, NewSubscriberIsOfferedTheNextFreeNumber) {
    openWindow();
    dialogs.cancelInput();
    clickNavigator("Insert");
    ASSERT_GE(dialogs.calls().size(), 1u);
    EXPECT_EQ(dialogs.calls()[0].initial, "1");  // an empty register

    insertSubscriber(5, 1, 0);
    insertSubscriber(9, 1, 0);
    dialogs.clear();
    dialogs.input("10");
    clickNavigator("Insert");
    ASSERT_GE(dialogs.calls().size(), 1u);
    // With Ids 5 and 9 the offer is 10, one past the highest rather than a gap such as 1, and
    // accepting it puts the register into Insert.
    EXPECT_EQ(dialogs.calls()[0].initial, "10");
    EXPECT_EQ(Datasets::shared().abons.state(), ClientDataSet::State::Insert);
}
