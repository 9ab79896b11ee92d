// Streets: added through the input box, renamed in the grid, deleted after the question; the register's
// street list follows when the editor closes.
#include "catalogue/StreetList.h"
#include "data/ClientDataSet.h"
#include "data/Sql.h"
#include "support/ScriptedDialogs.h"
#include "support/TestDatabase.h"

using namespace kavrin;
using namespace kavrin::test;

namespace {

// Street 2 has subscriber 10 living on it and street 1 has none. editor is ordered by name, while
// registerStreets, the register's copy, is not.
class StreetListTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        exec("insert into street (Id, Name_Street) values (1, 'Садовая'), (2, 'Лесная')");
        exec("insert into abons (Id, N_Street) values (10, 2)");
        editor.open();
        registerStreets.open();
    }

    // Gives an empty string when the register does not hold the Id, as after a delete.
    QString registerStreetName(int id) {
        return registerStreets.locate("Id", id) ? registerStreets.value("Name_Street").toString() : QString();
    }

    ScriptedDialogs dialogs;
    ClientDataSet editor{QStringLiteral("select * from street order by Name_Street")};
    ClientDataSet registerStreets{QStringLiteral("select * from street")};
    StreetList streets{editor, registerStreets};
};

}  // namespace

TEST_F(StreetListTest, AddedStreetIsStoredAtOnceAtTheEnd) {
    // The surrounding spaces are trimmed before the name is stored.
    dialogs.input("  Абрикосовая ");
    EXPECT_TRUE(streets.addStreet());

    EXPECT_EQ(scalar("select count(*) from street where Name_Street = 'Абрикосовая'").toInt(), 1);
    // recNo 3 places the new street last, although by name it sorts before the other two.
    EXPECT_EQ(editor.recNo(), 3);
    ASSERT_EQ(dialogs.calls().size(), 1u);
    EXPECT_EQ(dialogs.calls()[0].caption, "Добавление улицы");
    EXPECT_EQ(dialogs.calls()[0].text, "Введите название новой улицы");

    // The register is checked after close, which re-reads it.
    EXPECT_TRUE(streets.close());
    EXPECT_EQ(registerStreetName(scalar("select Id from street where Name_Street = 'Абрикосовая'").toInt()),
              "Абрикосовая");
}

TEST_F(StreetListTest, NothingIsAddedForAnEmptyCancelledOrTooLongName) {
    dialogs.input("");
    dialogs.cancelInput();
    dialogs.input("   ");
    dialogs.input(QString(21, QChar(u'Щ')));
    // One addStreet per scripted input: an empty name, a cancelled box, spaces only and 21
    // characters.
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(streets.addStreet());

    // Only the too-long name gives a message; the other three are dropped without one.
    EXPECT_EQ(dialogs.messages(),
              QStringList{"Внимание! Название улицы не может быть длиннее 20 символов (сейчас 21). Улица не сохранена."});
    EXPECT_EQ(scalar("select count(*) from street").toInt(), 2);
    EXPECT_EQ(editor.recordCount(), 2);
}

TEST_F(StreetListTest, RenameInTheGridIsStoredOnCloseAndReachesTheRegister) {
    ASSERT_TRUE(editor.locate("Id", 2));
    // setValue changes the current row without posting, and the register still has the old name.
    editor.setValue("Name_Street", "Лесная аллея");  // typed, not yet posted
    EXPECT_EQ(registerStreetName(2), "Лесная");

    // close posts the pending edit and re-reads the register.
    EXPECT_TRUE(streets.close());

    EXPECT_EQ(scalar("select Name_Street from street where Id = 2").toString(), "Лесная аллея");
    EXPECT_EQ(registerStreetName(2), "Лесная аллея");
}

TEST_F(StreetListTest, TooLongRenameIsRefusedAsTyped) {
    // The dataset refuses a name longer than its column the moment it is typed, so nothing half-made can wait
    // for the closing.
    ASSERT_TRUE(editor.locate("Id", 1));
    EXPECT_THROW(editor.setValue("Name_Street", QString(25, QChar(u'Ю'))), DatabaseError);

    // close still succeeds with nothing pending, and street 1 keeps its name.
    EXPECT_TRUE(streets.close());
    EXPECT_EQ(scalar("select Name_Street from street where Id = 1").toString(), "Садовая");
}

TEST_F(StreetListTest, AStreetSomebodyLivesOnIsNotDeletedAnUnusedOneAfterTheQuestion) {
    exec("insert into abons (Id, N_Street) values (11, 2)");
    ASSERT_TRUE(editor.locate("Id", 2));
    EXPECT_FALSE(streets.deleteStreet());
    // Subscribers 10 and 11 both live on street 2, which gives the (2) in the message.
    EXPECT_EQ(dialogs.messages(), QStringList{"Улицу \"Лесная\" удалить нельзя: на ней живут абоненты (2)."});
    EXPECT_EQ(scalar("select count(*) from street").toInt(), 2);

    ASSERT_TRUE(editor.locate("Id", 1));
    dialogs.answer(Answer::No);
    // Street 1 has no subscribers, so the question is asked and No keeps the street.
    EXPECT_FALSE(streets.deleteStreet());
    EXPECT_EQ(scalar("select count(*) from street").toInt(), 2);
    EXPECT_EQ(dialogs.calls().back().text, "Вы действительно хотите удалить эту улицу из базы данных?");
    EXPECT_EQ(dialogs.calls().back().caption, "Внимание");
    EXPECT_EQ(dialogs.calls().back().buttons, Buttons::YesNoDefaultNo);

    dialogs.answer(Answer::Yes);
    EXPECT_TRUE(streets.deleteStreet());
    EXPECT_EQ(scalar("select count(*) from street where Id = 1").toInt(), 0);
    // The editor drops the deleted row at once, leaving one street.
    EXPECT_EQ(editor.recordCount(), 1);
    EXPECT_TRUE(streets.close());
    // After close the register no longer finds Id 1.
    EXPECT_EQ(registerStreetName(1), QString());
}

TEST_F(StreetListTest, ASubscriberWhoMovesInWhileTheQuestionIsOpenKeepsTheStreet) {
    // A second connection stands for another desk, so its update is made outside the test's own
    // connection.
    QSqlDatabase other = openTestConnection(QStringLiteral("other_desk"));
    ASSERT_TRUE(editor.locate("Id", 1));
    // The question is answered after another desk moved a subscriber onto the street.
    struct MovingIn : ScriptedDialogs {
        QSqlDatabase db;
        // The override moves subscriber 10 onto street 1 just before the scripted Yes is returned.
        Answer question(const QString& text, const QString& caption, Buttons buttons, Icon icon) override {
            exec("update abons set N_Street = 1 where Id = 10", db);
            return ScriptedDialogs::question(text, caption, buttons, icon);
        }
    } movingIn;
    movingIn.db = other;
    movingIn.answer(Answer::Yes);
    // The delete is refused although Yes was given, so the subscriber check runs again after the
    // question.
    EXPECT_FALSE(streets.deleteStreet());
    EXPECT_EQ(scalar("select count(*) from street where Id = 1").toInt(), 1);
    // The message counts the one subscriber who moved in.
    EXPECT_EQ(movingIn.messages(), QStringList{"Улицу \"Садовая\" удалить нельзя: на ней живут абоненты (1)."});
    other.close();
}
