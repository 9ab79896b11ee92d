// The grid's model and its view filter over a dataset.
#include "common/MoneyText.h"
#include "data/DataSetModel.h"
#include "data/FilterProxyModel.h"
#include "support/ScriptedDialogs.h"
#include "support/TestDatabase.h"

#include <QDate>
#include <QSet>
#include <gtest/gtest.h>

using namespace kavrin;
using kavrin::test::exec;

namespace {

// Seeds three streets and four subscribers, Ids 5, 7, 9 and 11 in dataset rows 0 to 3, and gives
// the model one column of each editor kind under the filter proxy.
class ModelTest : public kavrin::test::DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        exec("insert into street (Id, Name_Street) values (1, 'Садовая'), (2, 'Садовый проезд'), (3, 'Лесная')");
        // 5 and 9 share money 1250 and date 2024-03-01, only 7 is negative, 7 and 9 have lock 0,
        // and 11 has no street or date; the cases below rely on these values.
        exec("insert into abons (Id, Name1, N_Street, Data_Create, `lock`, money) values "
             "(5, 'Иванов', 1, '2024-03-01', 1, 1250), (7, 'Петров', 2, '2024-03-02', 0, -75), "
             "(9, 'Иванченко', 3, '2024-03-01', 0, 1250), (11, 'Сидоров', NULL, NULL, 1, 0)");
        // Worked out per row from money: 1250 gives the text that "12,5" matches, -75 gives
        // "-0,75" and 500 gives "5".
        abons.addCalculatedField("money_new", [](const ClientDataSet& d, int row) {
            return money_text(d.value(row, d.fieldIndex("money")));
        });
        abons.open();
        streets.open();
        // Column positions follow this list: 0 Id, 1 Name1, 2 N_Street, 3 Data_Create, 4 lock, 5
        // money_new. The lookup shows the Name_Street of the streets row whose Id equals N_Street.
        model.setColumns({{"Id", "ID", 61, EditorKind::Text, true},
                          {"Name1", "Фамилия", 125},
                          DataSetColumn::lookup("N_Street", "Улица", 109, streets, "Id", "Name_Street"),
                          {"Data_Create", "Дата", 81, EditorKind::Date},
                          {"lock", "Вкл", 48, EditorKind::CheckBox},
                          {"money_new", "Счёт", 44, EditorKind::Calculated}});
        proxy.setSourceModel(&model);
    }
    QVariant cell(int row, const char* field, int role = Qt::DisplayRole) {
        return model.data(model.index(row, model.columnOf(field)), role);
    }
    // Reads column 0 of each proxy row in proxy order, so the list shows both which rows the
    // filter kept and how they are sorted.
    QList<int> shownIds() {
        QList<int> ids;
        for (int r = 0; r < proxy.rowCount(); ++r) ids << proxy.data(proxy.index(r, 0)).toInt();
        return ids;
    }

    kavrin::test::ScriptedDialogs dialogs;
    // Members are constructed in declaration order, so abons exists before model is built from it.
    ClientDataSet abons{"select * from abons"};
    ClientDataSet streets{"select * from street"};
    DataSetModel model{abons};
    FilterProxyModel proxy;
};

}  // namespace

TEST_F(ModelTest, ShowsEachKindOfColumn) {
    EXPECT_EQ(model.rowCount(), 4);
    EXPECT_EQ(model.columnCount(), 6);
    EXPECT_EQ(model.headerData(2, Qt::Horizontal).toString(), "Улица");
    // Row 0 has key 1, so the display role gives the street name and the edit role gives the key;
    // row 3 (Id 11) has a NULL street and shows null.
    EXPECT_EQ(cell(0, "N_Street").toString(), "Садовая");
    EXPECT_EQ(cell(0, "N_Street", Qt::EditRole).toInt(), 1);
    EXPECT_TRUE(cell(3, "N_Street").isNull());
    EXPECT_EQ(cell(0, "Data_Create").toString(), "01.03.2024");
    EXPECT_EQ(cell(0, "lock", Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Checked);
    EXPECT_EQ(cell(1, "lock", Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Unchecked);
    EXPECT_EQ(cell(1, "money_new").toString(), "-0,75");
    EXPECT_FALSE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);  // ID
    EXPECT_FALSE(model.flags(model.index(0, 5)) & Qt::ItemIsEditable);  // calculated
    EXPECT_TRUE(model.flags(model.index(0, 4)) & Qt::ItemIsUserCheckable);
}

TEST_F(ModelTest, EditsGoThroughTheDatasetAndPostWhenTheViewMovesOn) {
    int posts = 0;
    abons.afterPost = [&posts](ClientDataSet&) { ++posts; };
    int changed = 0;
    QObject::connect(&model, &QAbstractItemModel::dataChanged, [&changed] { ++changed; });
    // View row 1 makes recNo 2, since recNo counts from 1, and puts the dataset into Edit without
    // posting.
    EXPECT_TRUE(model.setData(model.index(1, 1), "Петрова"));
    EXPECT_EQ(abons.recNo(), 2);
    EXPECT_EQ(abons.state(), ClientDataSet::State::Edit);
    EXPECT_GE(changed, 1);
    // A check box is set through the check state role and stored as 1.
    EXPECT_TRUE(model.setData(model.index(1, 4), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(abons.value("lock").toInt(), 1);
    EXPECT_EQ(posts, 0);
    // Moving the view's current row posts the pending edit, once.
    model.setCurrentRow(0);
    EXPECT_EQ(posts, 1);
    EXPECT_EQ(abons.value(1, abons.fieldIndex("Name1")).toString(), "Петрова");

    // A refused value is reported to the user, not thrown through the view.
    EXPECT_FALSE(model.setData(model.index(0, 3), "не дата"));
    // Only this refusal showed a message; the accepted edits above showed none.
    EXPECT_EQ(dialogs.messages().size(), 1);
}

TEST_F(ModelTest, RefusedValueIsNamedToTheUserInReadableRussian) {
    // N_Street takes the integer key, not a street name; 31.02.2024 is well formed but names no
    // real day.
    EXPECT_FALSE(model.setData(model.index(0, model.columnOf("N_Street")), "седьмая"));
    EXPECT_FALSE(model.setData(model.index(0, model.columnOf("Data_Create")), "31.02.2024"));
    EXPECT_EQ(dialogs.messages(),
              (QStringList{"«седьмая» не является допустимым значением (целое число) для поля N_Street",
                           "«31.02.2024» не является допустимым значением (дата) для поля Data_Create"}));
}

TEST_F(ModelTest, FollowsRowsAddedAndRemovedBehindAProxy) {
    int current = -2;
    QObject::connect(&model, &DataSetModel::currentRowChanged, [&current](int row) { current = row; });
    abons.last();
    abons.append();
    EXPECT_EQ(model.rowCount(), 5);
    EXPECT_EQ(proxy.rowCount(), 5);
    // The appended fifth record is current row 4, counting from 0.
    EXPECT_EQ(current, 4);
    abons.cancel();
    EXPECT_EQ(proxy.rowCount(), 4);
    abons.first();
    // The row leaves model and proxy at once; cancelUpdates below puts it back into both.
    abons.deleteRecord();
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(proxy.rowCount(), 3);
    abons.cancelUpdates();
    EXPECT_EQ(proxy.rowCount(), 4);
}

TEST_F(ModelTest, PausedViewsCatchUpOnceWhenTheLastPauseEnds) {
    int resets = 0, current = -2;
    QObject::connect(&model, &QAbstractItemModel::modelReset, [&resets] { ++resets; });
    QObject::connect(&model, &DataSetModel::currentRowChanged, [&current](int row) { current = row; });
    {
        // The inner guard ending leaves the views paused while the outer one lives; only the last
        // guard's end sends the one reset.
        ClientDataSet::ViewsPaused outer(abons);
        {
            ClientDataSet::ViewsPaused inner(abons);
            for (int id : {20, 21}) {
                abons.append();
                abons.setValue("Id", id);
                abons.post();
            }
        }
        // Still paused by the outer guard: the views know nothing yet.
        EXPECT_EQ(model.rowCount(), 4);
        EXPECT_EQ(resets, 0);
    }
    // One reset covers both rows and both guards, and the proxy follows it.
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(model.rowCount(), 6);
    EXPECT_EQ(proxy.rowCount(), 6);
    // Row 5 is the last appended record, Id 21, counted from 0.
    EXPECT_EQ(current, 5);
    // Views follow single changes again.
    abons.append();
    EXPECT_EQ(proxy.rowCount(), 7);
}

TEST_F(ModelTest, ViewFilterJoinsConditionsWithAndAndAGroupWithOr) {
    FilterGroup filter;
    filter.conditions << FilterCondition{"Name1", FilterOperator::Like, "%ив%", "\"ив\""};  // any case
    // Matching uses the stored key, 1 or 2; the fourth member is only the text that filterTexts
    // reports.
    FilterGroup streetsNamedSad{true, {{"N_Street", FilterOperator::Like, "1", "\"Садовая\""},
                                       {"N_Street", FilterOperator::Like, "2", "\"Садовый проезд\""}}};
    filter.groups << streetsNamedSad;
    proxy.setFilter(filter);
    // "%ив%" keeps 5 and 9; streets 1 or 2 keep 5 and 7; only 5 is in both.
    EXPECT_EQ(shownIds(), QList<int>{5});
    EXPECT_EQ(proxy.filterTexts(), (QStringList{"\"ив\"", "\"Садовая\"", "\"Садовый проезд\""}));

    struct Case {
        FilterCondition condition;
        QList<int> ids;
    } cases[] = {
        {{"money_new", FilterOperator::Equal, 12.5}, {5, 9}},         // the money text 12,5 is 1250 kopecks
        {{"money_new", FilterOperator::Equal, "12,5"}, {5, 9}},
        {{"Data_Create", FilterOperator::Equal, "01.03.2024"}, {5, 9}},
        {{"lock", FilterOperator::Equal, 0}, {7, 9}},
        {{"Id", FilterOperator::Equal, 7}, {7}},
        {{"Id", FilterOperator::NotEqual, 7}, {5, 9, 11}},
        {{"Id", FilterOperator::GreaterOrEqual, 9}, {9, 11}},
        {{"money", FilterOperator::Less, 0}, {7}},
        {{"Name1", FilterOperator::Like, "иванов"}, {5}},             // no wildcard: the whole value
        {{"Name1", FilterOperator::Like, "%50%"}, {}},                // "%" and "_" only are wildcards
        {{"Name1", FilterOperator::Like, "ив%"}, {5, 9}},
        {{"Name1", FilterOperator::Like, "%ОВ"}, {5, 7, 11}},
        {{"Name1", FilterOperator::Like, "_етр%"}, {7}},
        {{"Name1", FilterOperator::Like, "%"}, {5, 7, 9, 11}},
        {{"N_Street", FilterOperator::Like, "Сад"}, {}},              // text that names no street number
    };
    // Each case replaces the filter with a group of that one condition; with no sort the ids come
    // in dataset order. "%ОВ" matches Иванов, Петров and Сидоров whatever the case, and 11's NULL
    // date fails the date test.
    for (const Case& c : cases) {
        FilterGroup g;
        g.conditions << c.condition;
        proxy.setFilter(g);
        EXPECT_EQ(shownIds(), c.ids) << c.condition.field.toStdString() << " " << c.condition.value.toString().toStdString();
    }

    proxy.setFilter({});  // active with no condition: every row
    EXPECT_EQ(proxy.rowCount(), 4);
    // clearFilter turns the filter off instead of leaving an empty one active; either way all four
    // rows show.
    proxy.clearFilter();
    EXPECT_FALSE(proxy.isFilterActive());
    EXPECT_EQ(proxy.rowCount(), 4);
}

// The filter and the order are kept apart: a new sort keeps the filtered rows, a new filter keeps the order,
// an edit moves its row, and each shown row leads back to its dataset row.
TEST_F(ModelTest, FilterAndSortHoldTogether) {
    proxy.sort(model.columnOf("Name1"), Qt::DescendingOrder);
    proxy.setRowTest([this](int row) { return abons.value(row, abons.fieldIndex("money")).toInt() >= 0; });
    // Id 7, the negative balance, is left out; Иванченко sorts after Иванов because "ч" follows
    // "о".
    EXPECT_EQ(shownIds(), (QList<int>{11, 9, 5}));
    proxy.sort(0, Qt::AscendingOrder);
    EXPECT_EQ(shownIds(), (QList<int>{5, 9, 11}));
    FilterGroup g;
    g.conditions << FilterCondition{"lock", FilterOperator::Equal, 1};
    proxy.setFilter(g);
    // Only 5 and 11 of those have lock 1, and the Id order stays.
    EXPECT_EQ(shownIds(), (QList<int>{5, 11}));

    proxy.sort(model.columnOf("Name1"), Qt::AscendingOrder);
    ASSERT_TRUE(abons.locate("Id", 5));
    abons.setValue("Name1", "Яковлев");
    abons.post();
    // Once posted, Яковлев (Id 5) sorts after Сидоров (Id 11).
    EXPECT_EQ(shownIds(), (QList<int>{11, 5}));
    for (int r = 0; r < proxy.rowCount(); ++r) {
        const int row = proxy.mapToDataSet(proxy.index(r, 0)).row();
        EXPECT_EQ(abons.value(row, abons.fieldIndex("Id")), proxy.data(proxy.index(r, 0)));
        EXPECT_EQ(proxy.mapFromDataSet(model.index(row, 0)).row(), r);
    }
}

TEST_F(ModelTest, SortsByTypedValues) {
    proxy.sort(model.columnOf("Name1"), Qt::AscendingOrder);
    // Иванов, Иванченко, Петров, Сидоров.
    EXPECT_EQ(shownIds(), (QList<int>{5, 9, 7, 11}));
    proxy.sort(0, Qt::DescendingOrder);
    // Ids compare as numbers: as text, "11" would sort below "5".
    EXPECT_EQ(shownIds(), (QList<int>{11, 9, 7, 5}));
    proxy.sort(model.columnOf("Data_Create"), Qt::AscendingOrder);
    EXPECT_EQ(shownIds().first(), 11);  // empty first
}

// A change tells only the columns that show a changed field (and the calculated ones): the sorted view keeps
// its order without re-laying out every row, until its own sort column changes.
TEST_F(ModelTest, AChangeReSortsOnlyWhenItsSortColumnMoved) {
    proxy.sort(model.columnOf("Name1"), Qt::AscendingOrder);
    int layouts = 0;
    QSet<int> told;
    QObject::connect(&proxy, &QAbstractItemModel::layoutChanged, [&layouts] { ++layouts; });
    QObject::connect(&model, &QAbstractItemModel::dataChanged, [&told](const QModelIndex& a, const QModelIndex& b) {
        for (int c = a.column(); c <= b.column(); ++c) told << c;
    });
    ASSERT_TRUE(abons.locate("Id", 7));
    abons.setValue("money", 500);  // shown only through the calculated column
    abons.setValue("Data_Create", QDate(2024, 4, 1));
    abons.post();
    EXPECT_EQ(told, (QSet<int>{3, 5}));
    EXPECT_EQ(layouts, 0);
    // recNo() - 1 is the 0-based row of Id 7, whose 500 shows as "5".
    EXPECT_EQ(cell(abons.recNo() - 1, "money_new").toString(), "5");

    // Changed in the database behind the dataset; Tel shows in no column.
    exec("update abons set Tel = '55-10', Name1 = 'Абрамов' where Id = 11");
    told.clear();
    abons.refreshKeys({5, 11});  // another desk's change: 5 as it was, 11 with a new name and phone
    // Column 1 for 11's new name and 5 for the calculated column; the new phone is in no column.
    EXPECT_EQ(told, (QSet<int>{1, 5}));
    EXPECT_EQ(layouts, 1);
    EXPECT_EQ(shownIds(), (QList<int>{11, 5, 9, 7}));

    // Id 7 is still current; its unposted rename moves it to the front at once, and cancel puts it
    // back.
    abons.setValue("Name1", "Ааронов");
    EXPECT_EQ(shownIds(), (QList<int>{7, 11, 5, 9}));
    abons.cancel();
    EXPECT_EQ(shownIds(), (QList<int>{11, 5, 9, 7}));
}
