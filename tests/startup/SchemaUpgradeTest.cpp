// The schema upgrade run at every connection: an old installation gains the four columns in their places and
// wider names; an up-to-date one only gets looked at (on a cluster any schema statement, even one that changes
// nothing, runs on every node at once and cancels their work).
#include "schema/EmbeddedSql.h"
#include "schema/SqlScript.h"
#include "startup/SchemaUpgrade.h"
#include "support/TestDatabase.h"

#include <QSqlError>
#include <QSqlRecord>

using namespace kavrin;
using namespace kavrin::test;

namespace {

class SchemaUpgradeTest : public DatabaseTest {
protected:
    static int position(const QString& table, const QString& column) {
        return QSqlDatabase::database().record(table).indexOf(column);
    }
    static int charLength(const QString& table, const QString& column) {
        return scalar(QStringLiteral("select CHARACTER_MAXIMUM_LENGTH from information_schema.COLUMNS where "
                                     "TABLE_SCHEMA='kavrin' and TABLE_NAME='%1' and COLUMN_NAME='%2'")
                          .arg(table, column))
            .toInt();
    }
    static const QStringList& probes() {
        static const QStringList p{"describe abons flag_packet_prioritet", "describe config use_auto_backup",
                                   "describe pakets paket_cost", "describe config billing_interval"};
        return p;
    }
};

TEST_F(SchemaUpgradeTest, LegacyDatabaseGainsTheColumnsInPlaceAndKeepsItsRows) {
    recreateDatabase(sourcePath(QStringLiteral("tests/fixtures/legacy_schema.sql")));
    exec("insert into abons (Id, Name1, money) values (7, 'Петров', 1250)");
    exec("insert into pakets (Id, Name_Paket) values (1, 'Базовый')");
    ASSERT_EQ(position("abons", "flag_packet_prioritet"), -1);

    const SchemaUpgradeResult result = upgradeSchema();

    EXPECT_EQ(position("abons", "flag_packet_prioritet"), position("abons", "flag_for_abonplata") + 1);
    EXPECT_EQ(position("abons", "id_selected_packet"), position("abons", "flag_packet_prioritet") + 1);
    EXPECT_EQ(position("config", "use_auto_backup"), position("config", "use_auto_null") + 1);
    EXPECT_EQ(position("config", "billing_interval"), position("config", "use_auto_backup") + 1);
    EXPECT_EQ(position("pakets", "paket_cost"), position("pakets", "64_64") + 1);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(charLength("kanals", QStringLiteral("kan_%1").arg(i)), 40) << i;
    EXPECT_EQ(charLength("pakets", "Name_Paket"), 40);

    // Rows already there take the new columns' defaults.
    EXPECT_EQ(scalar("select concat(flag_packet_prioritet, ',', id_selected_packet, ',', money) from abons").toString(),
              "0,0,1250");
    EXPECT_EQ(scalar("select concat(use_auto_backup, ',', billing_interval) from config").toString(), "1,1");
    EXPECT_EQ(scalar("select paket_cost from pakets").toInt(), 0);
    exec("insert into kanals (NStream, kan_15) values (1, repeat('к', 40))");
    EXPECT_EQ(scalar("select char_length(kan_15) from kanals").toInt(), 40);

    // The narrow names (a probe and 17 widenings); each addition follows its probe, in the fixed order; the
    // scratch query is left with a probe of config. Then the change marks (a probe and three statements), the
    // cashier's money (a probe and six statements), the journal's rules (a probe and eight statements), the audit
    // trail: a look at its two tables, the tables, one trigger per audited table and event, the subscribers' edits
    // procedure; the keys for replication (a probe and one key per table without one); the task server's tables
    // (a probe, the state table, the queue's lease table and its row); and the routines and grants of sql/ with the
    // version they make.
    QStringList routines;
    for (const schema::SqlFile& f : schema::embeddedSqlFiles()) routines << schema::splitSqlScript(f.text);
    ASSERT_EQ(result.executed.size(), 1 + 17 + 8 + 4 + 7 + 9 + 3 + 24 + 1 + 1 + 3 + 4 + routines.size() + 1);
    EXPECT_EQ(result.executed.mid(1, 17).filter(QStringLiteral("MODIFY COLUMN")).size(), 17);
    EXPECT_EQ(result.executed[37], QStringLiteral("describe payment_imports finished_at"));
    EXPECT_EQ(result.executed.mid(49, 24).filter(QStringLiteral("CREATE OR REPLACE TRIGGER `audit_")).size(), 24);
    EXPECT_TRUE(result.executed[73].startsWith(QStringLiteral("CREATE OR REPLACE PROCEDURE `kavrin_edit_subscribers`")));
    EXPECT_EQ(result.executed.mid(82, routines.size()), routines);
    EXPECT_TRUE(result.executed.last().startsWith(QStringLiteral("REPLACE INTO schema_version"))) << result.executed.last().toStdString();
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(result.executed[18 + 2 * i], probes()[i]);
        EXPECT_TRUE(result.executed[19 + 2 * i].contains("ADD COLUMN")) << result.executed[19 + 2 * i].toStdString();
    }
    EXPECT_EQ(result.executed[26], "describe abons changed_at");
    EXPECT_EQ(result.scratchText, "describe config use_auto_backup");

    // The change marks: invisible to old queries, kept by the server, and deletions noted by the trigger.
    exec("insert into abons values (8, 'Иванов', " + QString("NULL, ").repeated(9) + "0, 0" +
         QString(", 0").repeated(64) + ", NULL, 0, 0, 0, 0)");  // an old client's insert without a column list
    EXPECT_EQ(exec("select * from abons").record().indexOf("changed_at"), -1);
    EXPECT_EQ(scalar("select count(*) from abons where changed_at > NOW(6) - INTERVAL 1 HOUR").toInt(), 2);
    exec("delete from abons where Id = 7");
    EXPECT_EQ(scalar("select group_concat(Id order by Id) from abons_deleted").toString(), "7");

    // Every table has a primary key (a cluster needs one); the added ones stay out of "select *" and of an old
    // client's insert without a column list.
    EXPECT_EQ(scalar("select count(*) from information_schema.TABLES t where t.TABLE_SCHEMA='kavrin' and "
                     "t.TABLE_TYPE='BASE TABLE' and not exists "
                     "(select 1 from information_schema.STATISTICS s where s.TABLE_SCHEMA=t.TABLE_SCHEMA and "
                     "s.TABLE_NAME=t.TABLE_NAME and s.INDEX_NAME='PRIMARY')").toInt(), 0);
    exec("insert into tip_operaciy_money values (7, 'Возврат')");
    EXPECT_EQ(exec("select * from kanals").record().indexOf("row_id"), -1);
    EXPECT_EQ(exec("select * from tip_operaciy_money").record().indexOf("row_id"), -1);

    // The task server's state table, as a new installation has it.
    EXPECT_EQ(scalar("select group_concat(COLUMN_NAME order by ORDINAL_POSITION) from information_schema.COLUMNS "
                     "where TABLE_SCHEMA='kavrin' and TABLE_NAME='ostrel_state'").toString(),
              "id,host,folder,running,mode,port,address,database_up,fault,waiting,last_task_id,last_task_at,"
              "last_error,last_error_at,updated_at");
    // The queue's lease, free.
    EXPECT_EQ(scalar("select concat(id, ':', holder, ':', node, ':', ifnull(renewed_at, 'free')) from ostrel_lease")
                  .toString(),
              "1:::free");
}

// The journal of an older installation meets the journal's rules: a debit it booked as a payment (before debits
// had their code) becomes one, a missing amount the 0 it counted as; nothing else changes.
TEST_F(SchemaUpgradeTest, AnOlderJournalMeetsTheJournalsRules) {
    recreateDatabase(sourcePath(QStringLiteral("tests/fixtures/legacy_schema.sql")));
    exec("insert into prihod_rashod (nomer_operacii, id_abona, tip_operacii, kanals_count, summa, posle_oplati) values "
         "(1, 7, 1, 0, 500, 500), (2, 7, 1, 0, -200, 300), (3, 7, 2, 3, -100, 200), (4, 7, NULL, 0, -50, 150), "
         "(5, 7, 1, NULL, NULL, NULL)");
    upgradeSchema();
    EXPECT_EQ(scalar("select group_concat(concat_ws(':', nomer_operacii, tip_operacii, kanals_count, summa, posle_oplati) "
                     "order by nomer_operacii) from prihod_rashod").toString(),
              "1:1:0:500:500,2:5:0:-200:300,3:2:3:-100:200,4:5:0:-50:150,5:1:0:0:0");
    QSqlQuery q;
    EXPECT_FALSE(q.exec("insert into prihod_rashod (id_abona, tip_operacii, summa, posle_oplati) values (7, 1, -5, 0)"));
    EXPECT_FALSE(q.exec("insert into prihod_rashod (id_abona, tip_operacii, summa, posle_oplati, reverses) values (7, 4, 5, 0, 99)"));
    EXPECT_TRUE(q.exec("insert into prihod_rashod (id_abona, tip_operacii, summa, posle_oplati, reverses) values (7, 4, 200, 0, 2)"))
        << q.lastError().text().toStdString();
}

TEST_F(SchemaUpgradeTest, UpToDateDatabaseIsOnlyLookedAt) {
    const QString before = scalar("select group_concat(COLUMN_NAME order by TABLE_NAME, ORDINAL_POSITION) "
                                  "from information_schema.COLUMNS where TABLE_SCHEMA='kavrin'").toString();
    const SchemaUpgradeResult result = upgradeSchema();

    // The narrow names, the four columns, the change marks and their trigger, the cashier's money and the
    // journal's rules, the audit trail's tables, the keys for replication and the task server's tables.
    ASSERT_EQ(result.executed.size(), 12) << result.executed.join(u'\n').toStdString();
    for (const QString& statement : result.executed)
        EXPECT_TRUE(statement.startsWith(QLatin1String("select ")) || statement.startsWith(QLatin1String("describe ")))
            << statement.toStdString();
    EXPECT_EQ(result.executed.mid(1, 4), probes());
    EXPECT_EQ(result.executed[5], "describe abons changed_at");
    EXPECT_TRUE(result.executed[6].contains(QStringLiteral("TRIGGER_NAME = 'abons_changes_delete'")));
    EXPECT_EQ(result.executed[7], "describe prihod_rashod reverses");
    EXPECT_EQ(result.executed[8], "describe payment_imports finished_at");
    EXPECT_EQ(result.scratchText, "describe config billing_interval");
    EXPECT_EQ(scalar("select group_concat(COLUMN_NAME order by TABLE_NAME, ORDINAL_POSITION) "
                     "from information_schema.COLUMNS where TABLE_SCHEMA='kavrin'").toString(),
              before);
}

}  // namespace
