// After the operator's own change the register reads only what changed: its own rows and those other clients
// wrote or removed since the last read, without a full re-read, so a sorted, filtered grid stays where it was.
#include "RegisterFixture.h"

#include "data/DataSetModel.h"
#include "data/FilterProxyModel.h"
#include "register/RegisterChanges.h"

#include <QScrollBar>
#include <QTableView>
#include <set>

namespace kavrin::test {
namespace {

class RegisterChangesTest : public RegisterTest {
protected:
    void SetUp() override {
        RegisterTest::SetUp();
        other = openTestConnection(QStringLiteral("other_client"));
    }
    void TearDown() override {
        other.close();
        RegisterTest::TearDown();
    }
    // Opens the register and counts its full re-reads from then on.
    void openCounting() {
        openRegister();
        QObject::connect(&ds->abons, &ClientDataSet::reset, [this] { ++fullReads; });
    }
    std::set<int> registerIds() const {
        std::set<int> ids;
        for (int r = 0; r < ds->abons.recordCount(); ++r)
            ids.insert(ds->abons.value(r, ds->abons.fieldIndex(QStringLiteral("Id"))).toInt());
        return ids;
    }
    QVariant registerValue(int id, const char* field) const {
        const int row = ds->abons.findRow(QStringLiteral("Id"), id);
        return row < 0 ? QVariant() : ds->abons.value(row, ds->abons.fieldIndex(QLatin1String(field)));
    }
    void editPhone(int id, const QString& phone) {
        ASSERT_TRUE(ds->abons.locate(QStringLiteral("Id"), id));
        ds->abons.setValue(QStringLiteral("Tel"), phone);
        ds->abons.post();
    }

    QSqlDatabase other;
    int fullReads = 0;
};

TEST_F(RegisterChangesTest, AnotherClientsInsertUpdateDeleteAndRenumberingAppearAfterTheOperatorsNextPost) {
    for (int id : {10, 20, 30, 40}) insertSubscriber(id, 1, 500);
    for (int slot = 1; slot <= 4; ++slot) insertSlot(slot, 1, slot * 10);
    openCounting();

    exec("insert into abons (Id, Name1, `lock`) values (50, 'Новиков', 1)", other);
    exec("update abons set Name1 = 'Сидоренко', money = 900 where Id = 20", other);
    exec("delete from abons where Id = 30", other);
    exec("update abons set Id = 45 where Id = 40", other);  // renumbered, as the register does it
    exec("insert into abons_deleted (Id) values (40)", other);

    editPhone(10, QStringLiteral("123-45"));

    EXPECT_EQ(registerIds(), (std::set<int>{10, 20, 45, 50}));
    EXPECT_EQ(registerValue(20, "Name1").toString(), QStringLiteral("Сидоренко"));
    EXPECT_EQ(registerValue(20, "money").toInt(), 900);
    EXPECT_EQ(registerValue(50, "Name1").toString(), QStringLiteral("Новиков"));
    EXPECT_EQ(registerValue(10, "Tel").toString(), QStringLiteral("123-45"));
    EXPECT_EQ(ds->abons.value(QStringLiteral("Id")).toInt(), 10);  // still on the edited row
    EXPECT_EQ(queuedTasks().size(), 1u);
    EXPECT_EQ(fullReads, 0);
    // A row that came in this way is one of the register's own: it can be edited and saved like any other.
    editPhone(50, QStringLiteral("777"));
    EXPECT_EQ(scalar("select Tel from abons where Id = 50").toString(), "777");
    EXPECT_EQ(fullReads, 0);
}

TEST_F(RegisterChangesTest, AChangeCommittedAfterALaterReadIsNotMissed) {
    for (int id : {10, 20}) insertSubscriber(id, 0, 500);
    openCounting();

    // The other client's change is stamped now but committed only after the operator's next read.
    exec("start transaction", other);
    exec("update abons set Name1 = 'Позже' where Id = 20", other);
    editPhone(10, QStringLiteral("1"));
    EXPECT_EQ(registerValue(20, "Name1").toString(), QStringLiteral("Абонент 20"));
    exec("commit", other);

    editPhone(10, QStringLiteral("2"));
    EXPECT_EQ(registerValue(20, "Name1").toString(), QStringLiteral("Позже"));
    EXPECT_EQ(fullReads, 0);
}

TEST_F(RegisterChangesTest, AChangeCommittedTenMinutesAfterItsStatementIsShownWithinTheSweepBound) {
    for (int id : {10, 20, 30}) insertSubscriber(id, 0, 500);
    openCounting();
    // Another program's transaction ran ten minutes: its rows carry stamps far older than any look-back.
    exec("set timestamp = unix_timestamp() - 600", other);
    exec("update abons set Name1 = 'Поздно' where Id = 20", other);
    exec("delete from abons where Id = 30", other);
    exec("set timestamp = default", other);
    editPhone(10, QStringLiteral("1"));

    // The first catch-up that begins the bound after the commit sees both (the server's clock moved on; whole
    // seconds, so one more than the bound).
    exec(QStringLiteral("set timestamp = unix_timestamp() + %1").arg(RegisterChanges::kSweepSeconds + 1));
    editPhone(10, QStringLiteral("2"));
    exec("set timestamp = default");
    EXPECT_EQ(registerValue(20, "Name1").toString(), QStringLiteral("Поздно"));
    EXPECT_EQ(registerIds(), (std::set<int>{10, 20}));
    EXPECT_EQ(fullReads, 0);
}

TEST_F(RegisterChangesTest, ReloadAndTheEndOfBulkWorkStillReadTheWholeRegister) {
    insertSubscriber(10, 0, 500);
    openCounting();
    reg->N6Click();
    EXPECT_EQ(fullReads, 1);
    {
        SubscriberRegister::Batch batch(*reg);
        editPhone(10, QStringLiteral("1"));
        EXPECT_EQ(fullReads, 1);
    }
    EXPECT_EQ(fullReads, 2);
}

TEST_F(RegisterChangesTest, AFilteredSortedGridKeepsItsOrderFilterCurrentRowAndScrollPositionAfterAnEdit) {
    for (int id = 1; id <= 60; ++id) insertSubscriber(id, id % 3 == 0 ? 0 : 1, 100 * id);
    exec("update abons set Name1 = concat('Ф', lpad(61 - Id, 2, '0'))");  // surnames run against the numbers
    openCounting();
    DataSetModel model(ds->abons, {{QStringLiteral("Id"), QStringLiteral("ID")},
                                   {QStringLiteral("Name1"), QStringLiteral("Фамилия")},
                                   {QStringLiteral("Tel"), QStringLiteral("Тел.")},
                                   {QStringLiteral("lock"), QStringLiteral("Вкл"), 48, EditorKind::CheckBox}});
    FilterProxyModel grid;
    grid.setSourceModel(&model);
    grid.setFilter(FilterGroup(false, {FilterCondition(QStringLiteral("lock"), FilterOperator::Equal, 1)}));
    grid.sort(1, Qt::AscendingOrder);
    QTableView view;
    view.setModel(&grid);
    view.resize(400, 200);
    view.show();
    auto shownIds = [&] {
        std::vector<int> ids;
        for (int r = 0; r < grid.rowCount(); ++r) ids.push_back(grid.index(r, 0).data().toInt());
        return ids;
    };
    const std::vector<int> before = shownIds();
    ASSERT_EQ(before.size(), 40u);
    ASSERT_EQ(before.front(), 59);  // Ф02, the highest switched-on number, comes first
    view.scrollTo(grid.index(25, 0), QAbstractItemView::PositionAtTop);
    view.setCurrentIndex(grid.index(27, 2));
    const int current = before[27];
    ds->abons.locate(QStringLiteral("Id"), current);
    const int scrolled = view.verticalScrollBar()->value();
    ASSERT_GT(scrolled, 0);

    // The operator edits the phone of the current row through the grid; meanwhile another client added a
    // switched-on subscriber that sorts first and one switched off that the filter hides.
    exec("insert into abons (Id, Name1, `lock`) values (100, 'А', 1), (101, 'Б', 0)", other);
    ASSERT_TRUE(grid.setData(view.currentIndex(), QStringLiteral("555")));
    ds->abons.post();

    std::vector<int> expected = before;
    expected.insert(expected.begin(), 100);
    EXPECT_EQ(shownIds(), expected);
    EXPECT_TRUE(grid.isFilterActive());
    EXPECT_EQ(view.currentIndex().siblingAtColumn(0).data().toInt(), current);
    EXPECT_EQ(view.currentIndex().siblingAtColumn(2).data().toString(), QStringLiteral("555"));
    EXPECT_EQ(ds->abons.value(QStringLiteral("Id")).toInt(), current);
    // The view stays scrolled where it was.
    EXPECT_EQ(view.verticalScrollBar()->value(), scrolled);
    EXPECT_EQ(fullReads, 0);
}

}  // namespace
}  // namespace kavrin::test
