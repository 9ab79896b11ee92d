// The search box's matching over the register in memory: every typed word in the number, the names, the
// street with its house, the flat or either phone (also by its digits alone), ignoring case; kept up to date
// when a row changes or the register is re-read.
#include "IoFixture.h"

#include "io/SubscriberSearch.h"

namespace kavrin::test {
namespace {

class SearchTest : public IoFixture {
protected:
    void SetUp() override {
        IoFixture::SetUp();
        exec("insert into street (Id, Name_Street) values (1,'Садовая'),(2,'Лесная')");
        exec("insert into abons (Id, Name1, Name2, N_Street, Dom, Drob, Kvartira, Tel, Mob) values "
             "(1,'Иванов','Пётр',1,'12','А','5','23-45-67',NULL),"
             "(2,'Петров','Иван',2,'12',NULL,'7',NULL,'+38050-111-2233'),"
             "(3,'Сидоров','Олег',1,'3',NULL,NULL,'77-12',NULL),"
             "(120,'Коваль',NULL,NULL,NULL,NULL,NULL,NULL,NULL)");
        reopen();
    }
    QList<int> found(SubscriberSearch& s, const QString& text) {
        s.setText(text);
        QList<int> ids;
        const ClientDataSet& a = Datasets::shared().abons;
        for (int r = 0; r < a.recordCount(); ++r)
            if (s.matches(r)) ids << a.value(r, a.fieldIndex("Id")).toInt();
        std::sort(ids.begin(), ids.end());
        EXPECT_EQ(s.matchCount(), ids.size()) << text.toStdString();
        return ids;
    }
};

TEST_F(SearchTest, EveryWordMustOccurSomewhereInTheRow) {
    SubscriberSearch s(Datasets::shared().abons, Datasets::shared().streets);
    const struct {
        const char* typed;
        QList<int> ids;
    } cases[] = {
        {"", {1, 2, 3, 120}},
        {"   ", {1, 2, 3, 120}},
        {"иван", {1, 2}},         // surname of one, name of the other
        {"ИВАНОВ пётр", {1}},
        {"234567", {1}},          // the phone's digits without its dashes
        {"23-45", {1}},
        {"501112233", {2}},       // the mobile's digits
        {"садовая 12", {1, 3}},   // street with house, or with "12" elsewhere (a phone)
        {"садовая 12/а", {1}},
        {"лесная 12", {2}},
        {"12", {1, 2, 3, 120}},   // house, phone digits and number all count
        {"120", {120}},
        {"кв", {}},               // captions are not searched
        {"Иванов Лесная", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(found(s, QString::fromUtf8(c.typed)), c.ids) << c.typed;
}

TEST_F(SearchTest, TypingOnNarrowsAndDeletingWidensAgain) {
    SubscriberSearch s(Datasets::shared().abons, Datasets::shared().streets);
    EXPECT_EQ(found(s, "и"), (QList<int>{1, 2, 3}));
    EXPECT_EQ(found(s, "ив"), (QList<int>{1, 2}));
    EXPECT_EQ(found(s, "ив са"), (QList<int>{1}));
    EXPECT_EQ(found(s, "ив"), (QList<int>{1, 2}));
    EXPECT_EQ(found(s, "о"), (QList<int>{1, 2, 3, 120}));
}

TEST_F(SearchTest, FollowsTheRegisterAsItChanges) {
    ClientDataSet& a = Datasets::shared().abons;
    SubscriberSearch s(a, Datasets::shared().streets);
    int heard = 0;
    QObject::connect(&s, &SubscriberSearch::matchesChanged, [&] { ++heard; });
    QObject::connect(&s, &SubscriberSearch::rowMatchChanged, [&] { ++heard; });
    EXPECT_EQ(found(s, "кузнецов"), QList<int>{});

    ASSERT_TRUE(a.locate("Id", 3));
    a.edit();
    a.setValue("Name1", "Кузнецов");
    a.post();
    EXPECT_EQ(found(s, "кузнецов"), QList<int>{3});
    EXPECT_GE(heard, 1);

    exec("insert into abons (Id, Name1) values (9, 'Кузнецова')");  // another desk
    a.refresh();
    EXPECT_EQ(found(s, "кузнецов"), (QList<int>{3, 9}));

    // Rows coming and going one at a time (a catch-up) keep the search's rows in step with the register's.
    exec("insert into abons (Id, Name1) values (7, 'Кузнецов-Бойко'), (8, 'Бойко')");
    exec("delete from abons where Id = 9");
    a.refreshKeys({7, 8, 9});
    QList<int> matching;
    for (int r = 0; r < a.recordCount(); ++r)
        if (s.matches(r)) matching << a.value(r, a.fieldIndex("Id")).toInt();
    std::sort(matching.begin(), matching.end());
    EXPECT_EQ(matching, (QList<int>{3, 7}));
    EXPECT_EQ(s.matchCount(), 2);
}

}  // namespace
}  // namespace kavrin::test
