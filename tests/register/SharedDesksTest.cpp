// Two desks on one database: this register (a client that has not yet caught up) and a second connection
// playing another desk, the charge or an import. Whatever the register's copy says, what it writes and queues
// follows the database row as it stands in the writing transaction.
#include "RegisterFixture.h"

#include "data/Sql.h"

namespace kavrin::test {
namespace {

class SharedDesksTest : public RegisterTest {
protected:
    void SetUp() override {
        RegisterTest::SetUp();
        other = openTestConnection(QStringLiteral("other_desk"));
    }
    void TearDown() override {
        other.close();
        RegisterTest::TearDown();
    }
    // Subscribers 5, 6, 7, on with 150 грн in slots 1..3, as the register has read them.
    void threeOn() {
        for (int id : {5, 6, 7}) {
            insertSubscriber(id, 1, 15000, {{1, 7}, {2, 3}});
            insertSlot(id - 4, 1, id);
        }
        openRegister();
    }
    // The charge switches one of them off at -50 грн and queues its channels off; the register has not seen it.
    void switchedOffElsewhere(int id) {
        exec(QStringLiteral("update abons set `lock` = 0, money = -5000 where Id = %1").arg(id), other);
        exec(QStringLiteral("insert into zadaniya (n_mesta,n_Rec,n_zadaniya,count_mest,balans) values (%1,%2,1,3,-5000)")
                 .arg(id - 4)
                 .arg(id),
             other);
    }
    QVariant stored(int id, const char* column) {
        return scalar(QStringLiteral("select `%1` from abons where Id = %2").arg(QLatin1String(column)).arg(id));
    }

    QSqlDatabase other;
};

TEST_F(SharedDesksTest, AStaleEditOrSwitchOfASubscriberSwitchedOffElsewhereQueuesChannelsOffWithTheStoredBalance) {
    struct Case {
        int id;
        const char* column;
        QVariant value;
    };
    threeOn();
    for (const Case& c : {Case{5, "Tel", QStringLiteral("555-12")}, Case{6, "lock", 0},
                          Case{7, "flag_for_abonplata", 1}}) {
        SCOPED_TRACE(c.column);
        ASSERT_TRUE(ds->abons.locate(QStringLiteral("Id"), c.id));
        switchedOffElsewhere(c.id);
        ds->abons.setValue(QLatin1String(c.column), c.value);
        ds->abons.post();

        EXPECT_EQ(queuedTasks().back(), allOffRecord(c.id - 4, c.id, 3, -5000));
        EXPECT_EQ(stored(c.id, "lock").toInt(), 0);
        EXPECT_EQ(stored(c.id, "money").toInt(), -5000);
        EXPECT_EQ(stored(c.id, c.column), c.value);
        // The register shows the row as stored, the other program's columns included.
        ASSERT_TRUE(ds->abons.locate(QStringLiteral("Id"), c.id));
        EXPECT_EQ(ds->abons.value(QStringLiteral("money")).toInt(), -5000);
    }
    EXPECT_EQ(queuedTasks().size(), 6u);
    EXPECT_EQ(dialogs.messages(), QStringList());
}

TEST_F(SharedDesksTest, AColumnBothChangedIsToldAndNothingIsWritten) {
    threeOn();
    switchedOffElsewhere(5);
    ASSERT_TRUE(ds->abons.locate(QStringLiteral("Id"), 5));
    exec("update abons set Tel = '111' where Id = 5", other);
    const size_t tasksBefore = queuedTasks().size();
    ds->abons.setValue(QStringLiteral("Tel"), QStringLiteral("222"));
    ds->abons.setValue(QStringLiteral("Name2"), QStringLiteral("Иван"));
    ds->abons.post();

    EXPECT_EQ(dialogs.messages(),
              QStringList{QStringLiteral("Запись изменена на другом рабочем месте: Tel (в базе: 111, введено: 222). "
                                         "Изменения не сохранены; показана запись, как она сейчас хранится.")});
    EXPECT_EQ(stored(5, "Tel").toString(), QStringLiteral("111"));
    EXPECT_TRUE(stored(5, "Name2").toString().isEmpty());
    EXPECT_EQ(queuedTasks().size(), tasksBefore);
    EXPECT_EQ(ds->abons.value(QStringLiteral("Tel")).toString(), QStringLiteral("111"));
    EXPECT_EQ(ds->abons.value(QStringLiteral("lock")).toInt(), 0);
    EXPECT_EQ(ds->abons.changeCount(), 0);
}

TEST_F(SharedDesksTest, AnEditOfASubscriberStillOnQueuesItsRecordWithTheStoredBalance) {
    insertSubscriber(5, 1, 15000, {{1, 7}});
    insertSlot(1, 1, 5);
    openRegister();
    exec("update abons set money = 9000 where Id = 5", other);  // a payment booked at another desk
    ASSERT_TRUE(ds->abons.locate(QStringLiteral("Id"), 5));
    ds->abons.setValue(QStringLiteral("Tel"), QStringLiteral("555"));
    ds->abons.post();
    EXPECT_EQ(queuedTasks(), std::vector<TaskRow>{fullRecord(1, 5, 1, {{1, 7}}, 9000)});
    EXPECT_EQ(stored(5, "money").toInt(), 9000);
}

TEST_F(SharedDesksTest, ARenumberingThatFailsAtItsLastStepLeavesEverythingAsBefore) {
    insertSubscriber(5, 1, 15000, {{1, 7}});
    insertSlot(1, 1, 5);
    exec("insert into prihod_rashod (id_abona,tip_operacii,summa,posle_oplati) values (5,1,100,15000)");
    exec("insert into tmp_ot4et (id_abona,summa) values (5,-50)");
    openRegister();
    ASSERT_TRUE(ds->abons.locate(QStringLiteral("Id"), 5));
    // Another desk is adding subscriber 9 and has not committed: the number turns out taken only when the
    // renumbering writes the subscriber's row, its last step.
    exec("set session innodb_lock_wait_timeout = 1");
    ASSERT_TRUE(other.transaction());
    exec("insert into abons (Id, Name1) values (9, 'Другой')", other);
    dialogs.input(QStringLiteral("9"));
    EXPECT_THROW(reg->Button3Click(), DatabaseError);
    other.rollback();

    EXPECT_EQ(slotMap(), (std::vector<std::array<int, 3>>{{1, 1, 5}}));
    EXPECT_TRUE(queuedTasks().empty());
    EXPECT_EQ(scalar("select group_concat(id_abona) from prihod_rashod").toString(), "5");
    EXPECT_EQ(scalar("select group_concat(id_abona) from tmp_ot4et").toString(), "5");
    EXPECT_EQ(scalar("select group_concat(Id) from abons").toString(), "5");
    EXPECT_EQ(scalar("select count(*) from abons_deleted").toInt(), 0);
}

TEST_F(SharedDesksTest, AStaleReloadKeepsEverySubscriberTheDatabaseHoldsAndNoDeletedOne) {
    for (int id : {1, 2, 3, 4}) {
        insertSubscriber(id, 1, 100 * id, {{1, id}});
        insertSlot(id, 1, id);
    }
    openRegister();
    // Another desk adds subscriber 50 in slot 5 and deletes subscriber 2; this register has seen neither.
    insertSubscriber(50, 1, 700, {{3, 5}});
    exec("insert into svobodnie_mesta values (5,1,50)", other);
    exec("insert into zadaniya (n_mesta,n_Rec,n_zadaniya,count_mest,balans) values (5,50,1,5,700)", other);
    exec("delete from abons where Id = 2", other);
    ASSERT_EQ(ds->abons.recordCount(), 4);

    reg->N6Click();

    EXPECT_EQ(slotMap(), (std::vector<std::array<int, 3>>{{1, 1, 1}, {2, 1, 3}, {3, 1, 4}, {4, 1, 50}}));
    EXPECT_EQ(queuedTasks(), (std::vector<TaskRow>{fullRecord(1, 1, 1, {{1, 1}}, 100), fullRecord(2, 3, 2, {{1, 3}}, 300),
                                                   fullRecord(3, 4, 3, {{1, 4}}, 400),
                                                   fullRecord(4, 50, 4, {{3, 5}}, 700)}));
}

}  // namespace
}  // namespace kavrin::test
