// The list filter on the register grid's view: streets by name fragment, case-insensitive text, on/off,
// balance, date and id, all joined with AND.
#include "IoFixture.h"

#include "data/DataSetModel.h"
#include "io/BalanceFilter.h"
#include "io/SubscriberFilter.h"

namespace kavrin::test {
namespace {

// Each test starts from four streets and four subscribers written with plain SQL. The model is
// built after reopen() over Datasets::shared().abons and shown through the proxy `view`, so a
// filter only ever hides rows of that shared dataset.
class FilterTest : public IoFixture {
protected:
    void SetUp() override {
        IoFixture::SetUp();
        // The doubled quote stores a single apostrophe in street 4. Streets 1 and 2 both contain
        // "Садов", so one fragment can match two streets.
        exec("insert into street (Id, Name_Street) values (1,'Садовая'),(2,'Садовый проезд'),(3,'Лесная'),(4,'О''Нил')");
        // Money is kept in hundredths: the box text 12,5 matches the stored 1250 and -0,75 matches
        // -75. Subscriber 4's surname is lower case on purpose, for the case-insensitive cases.
        // Its selected_paket 'Полный' is what the comment box "полн" finds.
        exec("insert into abons (Id, Name1, N_Street, `lock`, money, Data_Create, selected_paket) values "
             "(1,'Иванов',1,1,1250,'2012-01-01','Базовый'),(2,'Иваненко',2,0,0,'2012-02-01',NULL),"
             "(3,'Петров',3,0,1250,'2012-02-01',NULL),(4,'иванова',3,1,-75,'2012-03-01','Полный')");
        reopen();
        // A single Id column is enough because shown() only reads column 0's ValueRole back as the
        // subscriber id.
        model = std::make_unique<DataSetModel>(Datasets::shared().abons,
                                               QVector<DataSetColumn>{{QStringLiteral("Id"), QStringLiteral("ID")}});
        view.setSourceModel(model.get());
    }

    // Applies the filter built from `boxes` and returns the ids of the rows still visible. They
    // are sorted so the result can be compared with the expected list whatever the view's row
    // order.
    QList<int> shown(const FilterBoxes& boxes) {
        view.setFilter(buildSubscriberFilter(boxes));
        QList<int> ids;
        for (int r = 0; r < view.rowCount(); ++r) ids << view.index(r, 0).data(DataSetModel::ValueRole).toInt();
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    std::unique_ptr<DataSetModel> model;
    FilterProxyModel view;
};

// Worked cases: 12,5 and 12,50 both mean 1250, so they select 1 and 3. The range -0,75..0 covers
// -75 and 0, so it selects 4 and 2. ">=0" drops only subscriber 4 at -75. A lone "-" gives no
// balance condition, so only the name "Петр" narrows the list, to 3. An id too large for a 32-bit
// int selects nothing rather than everything.
TEST_F(FilterTest, BoxesSelectTheRows) {
    const struct {
        const char* what;
        FilterBoxes boxes;
        QList<int> ids;
    } cases[] = {
        {"nothing typed", {}, {1, 2, 3, 4}},
        {"street fragment, either case", {.street = "сад"}, {1, 2}},
        {"no street matches", {.street = "Нет такой"}, {}},
        {"a street number is not a name", {.street = "1"}, {}},
        {"a quote is just a character", {.street = "О'"}, {}},
        {"switched off with a name fragment", {.name1 = "Иван", .lock = LockChoice::Off}, {2}},
        {"switched on", {.lock = LockChoice::On}, {1, 4}},
        {"surname ignoring case", {.name1 = "ИВАН"}, {1, 2, 4}},
        {"balance 12,5", {.balance = "12,5"}, {1, 3}},
        {"balance 12,50", {.balance = "12,50"}, {1, 3}},
        {"negative balance", {.balance = "-0,75"}, {4}},
        {"in debt", {.balance = "<0"}, {4}},
        {"owing at least 0,75", {.balance = "<=-0,75"}, {4}},
        {"more than 12", {.balance = ">12"}, {1, 3}},
        {"at least nothing", {.balance = ">=0"}, {1, 2, 3}},
        {"range with both ends", {.balance = "-0,75..0"}, {2, 4}},
        {"range typed with dots in the box", {.balance = "0,,12.5"}, {1, 2, 3}},
        {"equal sign, point as separator", {.balance = "=12.50"}, {1, 3}},
        {"unreadable balance adds nothing", {.name1 = "Петр", .balance = "-"}, {3}},
        {"id", {.id = "3"}, {3}},
        {"id beyond any", {.id = "99999999999"}, {}},
        {"date", {.date = QDate(2012, 2, 1)}, {2, 3}},
        {"comment", {.comment = "полн"}, {4}},
        {"street and surname together", {.name1 = "иван", .street = "Лес"}, {4}},
    };
    // `what` labels whichever case fails.
    for (const auto& c : cases) EXPECT_EQ(shown(c.boxes), c.ids) << c.what;
}

// balanceConditions yields no value for text it cannot read, such as a reversed range "10..5" or
// three decimals in "12,505". Blank text yields a value holding no conditions.
TEST(BalanceFilterText, UnreadableTextsAreRefusedNotGuessed) {
    for (const char* text : {"-", "<", "abc", "10..5", "12,505", "1..2..3", "<>5", "..5"})
        EXPECT_FALSE(balanceConditions(QString::fromUtf8(text))) << text;
    EXPECT_TRUE(balanceConditions("  ")->isEmpty());
}

// A range is summarised as the text typed, quoted once, not as its two bounds.
TEST_F(FilterTest, RangeShowsOnceInTheSummary) {
    EXPECT_EQ(filterSummary(buildSubscriberFilter({.balance = "10..50"})), "\"10..50\"");
}

// The street box is expanded into the names of the streets that match, and each appears in
// filterTexts after the name and on/off texts. Those street conditions form one OR-joined subgroup
// inside a top group joined with AND.
TEST_F(FilterTest, StreetConditionsShowTheStreetNames) {
    const FilterGroup f = buildSubscriberFilter({.name1 = "Иван", .street = "Сад", .lock = LockChoice::Off});
    view.setFilter(f);
    EXPECT_EQ(view.filterTexts(), (QStringList{"\"Иван\"", "\"выкл\"", "\"Садовая\"", "\"Садовый проезд\""}));
    ASSERT_EQ(f.groups.size(), 1);
    EXPECT_TRUE(f.groups[0].orJoined);
    EXPECT_FALSE(f.orJoined);
}

// The fragment is matched as plain text. Quote-laden text finds nothing, a lone apostrophe finds
// only street 4, "%" finds nothing rather than every street, and the match ignores case.
TEST_F(FilterTest, StreetTextIsBoundNotSpliced) {
    EXPECT_TRUE(streetsContaining("' or '1'='1").empty());
    EXPECT_EQ(streetsContaining("'").size(), 1u);  // O'Нил
    EXPECT_TRUE(streetsContaining("%").empty());
    EXPECT_EQ(streetsContaining("ПРОЕЗД").size(), 1u);
}

}  // namespace
}  // namespace kavrin::test
