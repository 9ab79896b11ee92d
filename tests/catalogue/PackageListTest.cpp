// Packages: adding, deleting with the bound-subscriber check, the channel editor's save.
#include "catalogue/PackageList.h"
#include "data/ClientDataSet.h"
#include "support/ScriptedDialogs.h"
#include "support/TestDatabase.h"

using namespace kavrin;
using namespace kavrin::test;

namespace {

// ds is opened in SetUp, after PackageList was built on it. dialogs records each question and
// message the list raises.
class PackageListTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        ds.open();
    }

    // A package with word 1 = `word1`; returns its Id.
    int addPackage(const QString& name, int word1 = 0) {
        exec(QStringLiteral("insert into pakets (Name_Paket, `64_1`) values ('%1', %2)").arg(name).arg(word1));
        // The dataset is re-read so it holds the inserted row, then made current by its Id so the
        // list acts on it.
        ds.refresh();
        const int id = scalar("select max(Id) from pakets").toInt();
        EXPECT_TRUE(ds.locate("Id", id));
        return id;
    }

    // A subscriber is tied to a package through id_selected_packet. The tests vary
    // flag_packet_prioritet to show which subscribers block a delete.
    static void addSubscriber(int id, int priority, int package) {
        exec(QStringLiteral("insert into abons (Id, flag_packet_prioritet, id_selected_packet) values (%1, %2, %3)")
                 .arg(id)
                 .arg(priority)
                 .arg(package));
    }

    ScriptedDialogs dialogs;
    ClientDataSet ds{QStringLiteral("select * from pakets")};
    PackageList packages{ds};
};

}  // namespace

TEST_F(PackageListTest, NewPackageHasDefaultsAndItsNumber) {
    packages.addPackage();

    ASSERT_EQ(scalar("select count(*) from pakets").toInt(), 1);
    QString sum = QStringLiteral("paket_cost");
    // Summing the cost and all 64 words and getting 0 checks in one query that each of them is
    // zero.
    for (int i = 1; i <= 64; ++i) sum += QStringLiteral(" + `64_%1`").arg(i);
    EXPECT_EQ(scalar(QStringLiteral("select %1 from pakets where Name_Paket = 'Новый пакет'").arg(sum)).toInt(), 0);
    EXPECT_EQ(ds.value("Id").toInt(), scalar("select Id from pakets").toInt());  // read back for the delete check
    EXPECT_EQ(ds.value("Name_Paket").toString(), "Новый пакет");
}

TEST_F(PackageListTest, PackageBoundToSubscribersIsNotDeleted) {
    const int id = addPackage("Базовый");
    addSubscriber(5, 1, id);
    addSubscriber(7, 0, id);  // names the package without the priority: does not count
    addSubscriber(9, 1, id);
    ASSERT_TRUE(ds.locate("Id", id));

    EXPECT_FALSE(packages.deletePackage());

    // Only subscribers 5 and 9, which have the priority flag, are listed and block the delete.
    EXPECT_EQ(dialogs.texts(), QStringList{"Невозможно удалить пакет, к которому привязаны абоненты: 5; 9"});
    EXPECT_EQ(scalar("select count(*) from pakets").toInt(), 1);
}

TEST_F(PackageListTest, DeleteAsksAndNoKeepsThePackage) {
    const int id = addPackage("Старый");
    addSubscriber(7, 0, id);

    dialogs.answer(Answer::No);
    // Subscriber 7 lacks the priority flag, so the delete goes on to the question, and No keeps
    // the package.
    EXPECT_FALSE(packages.deletePackage());
    EXPECT_EQ(scalar("select count(*) from pakets").toInt(), 1);

    dialogs.answer(Answer::Yes);
    EXPECT_TRUE(packages.deletePackage());
    EXPECT_EQ(scalar("select count(*) from pakets").toInt(), 0);
    // The delete leaves the subscriber's id_selected_packet pointing at the removed Id.
    EXPECT_EQ(scalar("select id_selected_packet from abons where Id = 7").toInt(), id);

    ASSERT_EQ(dialogs.calls().size(), 2u);
    const DialogCall& q = dialogs.calls()[0];
    EXPECT_EQ(q.kind, DialogCall::Question);
    EXPECT_EQ(q.caption, "Внимание");
    // The question still counts subscriber 7, although that subscriber did not block the delete.
    EXPECT_EQ(q.text, "Вы действительно хотите удалить пакет \"Старый\" из базы данных?\n\nПакет выбран у абонентов: 1.");
    EXPECT_EQ(q.buttons, Buttons::YesNoDefaultNo);
    EXPECT_EQ(q.icon, Icon::Warning);
}

TEST_F(PackageListTest, SaveKeepsNameAndWordsUntilStored) {
    addPackage("Базовый", 3);
    EXPECT_EQ(packages.name(), "Базовый");
    EXPECT_EQ(packages.words()[1], 3);

    Mas64 words{};
    // Word indices match the column numbers: 0x7FFF = 32767 goes to `64_1` and 0x4000 = 16384 goes
    // to `64_62`.
    words[1] = 0x7FFF;
    words[62] = 0x4000;
    // 40 characters is accepted as a name.
    ASSERT_TRUE(packages.save(QString(40, QChar(u'Ж')), words));
    EXPECT_EQ(scalar("select `64_1` from pakets").toInt(), 3);  // stored when the editor closes

    // storeChanges writes what save kept and replaces word 1 = 3.
    packages.storeChanges();
    EXPECT_EQ(scalar("select concat_ws(',', Name_Paket, `64_1`, `64_62`) from pakets").toString(),
              QString(40, QChar(u'Ж')) + ",32767,16384");
}

TEST_F(PackageListTest, NameLongerThanTheColumnIsRefused) {
    addPackage("Базовый", 3);
    Mas64 words{};
    const QString tooLong = QString(41, QChar(u'Я'));

    EXPECT_FALSE(packages.save(tooLong, words));

    EXPECT_EQ(dialogs.messages(),
              QStringList{"Внимание! Имя пакета не может быть длиннее 40 символов (сейчас 41). Пакет не сохранён."});
    // The refused save leaves no edit open, and the name and words still read as stored.
    EXPECT_EQ(ds.state(), ClientDataSet::State::Browse);
    EXPECT_EQ(packages.name(), "Базовый");
    EXPECT_EQ(packages.words()[1], 3);
}
