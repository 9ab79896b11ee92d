// Each action tried by each role through a bare connection with the role's account: what the grants allow goes
// through; what they refuse changes nothing and reads as a Russian sentence. Also: an older installation gets
// the roles, and the superuser keeps working.
#include "RoleAccounts.h"
#include "access/AccessGrants.h"
#include "common/ErrorText.h"
#include "common/Refusals.h"
#include "data/Sql.h"
#include "startup/SchemaUpgrade.h"

#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace kavrin::test {
namespace {

// What the actions may touch, to show that a refused one changed nothing.
QString snapshot() {
    QStringList parts;
    for (const char* table : {"abons", "prihod_rashod", "kanals", "config", "street", "audit", "zadaniya", "svobodnie_mesta"}) {
        QSqlQuery q = exec(QStringLiteral("checksum table %1").arg(QLatin1String(table)));
        parts << (q.next() ? q.value(1).toString() : QStringLiteral("?"));
    }
    return parts.join(u' ');
}

class RolesTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        exec(QStringLiteral("insert into abons (Id, Name1, `lock`, money) values (7, 'Иванов', 1, 1000)"));
        exec(QStringLiteral("insert into street (Name_Street) values ('Садовая')"));
        exec(QStringLiteral("insert into zadaniya (n_mesta) values (3)"));
        addTestAccounts();
    }
    void TearDown() override { dropTestAccounts(); }
};

struct Action {
    const char* name;
    QStringList statements;  // run in one transaction, rolled back when allowed
    const char* allowed;     // the roles that may: c(ashier), o(perator), a(dmin)
};

const Action kActions[] = {
    {"payment", {QStringLiteral("CALL kavrin_money_operation(7, 500, @row, @balance)")}, "coa"},
    {"debit", {QStringLiteral("CALL kavrin_money_operation(7, -500, @row, @balance)")}, "oa"},
    {"payment by hand", {QStringLiteral("UPDATE abons SET money = money + 500, `lock` = 1 WHERE Id = 7"),
                         QStringLiteral("INSERT INTO prihod_rashod (id_abona, tip_operacii, summa, posle_oplati) VALUES (7, 1, 500, 1500)")},
     ""},
    {"debit by hand", {QStringLiteral("UPDATE abons SET money = money - 500 WHERE Id = 7")}, "oa"},
    {"debit journal row", {QStringLiteral("INSERT INTO prihod_rashod (id_abona, tip_operacii, summa, posle_oplati) VALUES (7, 2, -500, 500)")}, ""},
    {"edit", {QStringLiteral("UPDATE abons SET Name1 = 'Петров' WHERE Id = 7")}, "oa"},
    {"add", {QStringLiteral("INSERT INTO abons (Id, Name1) VALUES (8, 'Новый')")}, "oa"},
    {"delete", {QStringLiteral("DELETE FROM abons WHERE Id = 7")}, "oa"},
    {"street", {QStringLiteral("INSERT INTO street (Name_Street) VALUES ('Новая')")}, "oa"},
    {"channel table", {QStringLiteral("UPDATE kanals SET cena_0 = 1")}, "a"},
    {"settings", {QStringLiteral("UPDATE config SET language = 1")}, "a"},
    {"reload", {QStringLiteral("DELETE FROM zadaniya"), QStringLiteral("DELETE FROM svobodnie_mesta")}, "a"},
    {"console UPDATE", {QStringLiteral("UPDATE prihod_rashod SET summa = 0")}, ""},
    {"console DELETE", {QStringLiteral("DELETE FROM prihod_rashod")}, ""},
    {"console DROP", {QStringLiteral("DROP TABLE street")}, ""},
    {"reading mysql.user", {QStringLiteral("SELECT * FROM mysql.user")}, ""},
    {"silencing the audit", {QStringLiteral("REPLACE INTO audit_bulk (connection_id) VALUES (CONNECTION_ID())")}, ""},
    {"silencing the audit through the charge's procedure", {QStringLiteral("CALL kavrin_charge_audit_pause(1)")}, "a"},
    // A temporary table hides the real one of that name from the triggers as well.
    {"a marker table of one's own",
     {QStringLiteral("CREATE TEMPORARY TABLE audit_bulk (connection_id BIGINT UNSIGNED)"),
      QStringLiteral("DROP TEMPORARY TABLE audit_bulk")},
     "a"},
    {"editing through the modify import's procedure",
     {QStringLiteral("CALL kavrin_edit_subscribers('[[7, 1, \"Петров\"]]', @found)")},
     "oa"},
    {"deleting audit rows", {QStringLiteral("DELETE FROM audit")}, ""},
    {"rewriting audit rows", {QStringLiteral("UPDATE audit SET account = 'nobody'")}, ""},
    {"reading the audit", {QStringLiteral("SELECT * FROM audit")}, "a"},
    {"reading the register", {QStringLiteral("SELECT * FROM abons"), QStringLiteral("SELECT * FROM prihod_rashod")}, "coa"},
};

TEST_F(RolesTest, EachActionIsAllowedOrRefusedByTheRoleOnABareConnection) {
    // Audit rows of the set-up itself: a later refusal must not add any.
    const QString before = snapshot();
    for (const char* role : {"cashier", "operator", "admin"}) {
        QSqlDatabase db = connectAs(QLatin1String(role));
        for (const Action& a : kActions) {
            SCOPED_TRACE(std::string(role) + ": " + a.name);
            const bool allowed = QByteArray(a.allowed).contains(role[0]);
            ASSERT_TRUE(db.transaction());
            QString error;
            for (const QString& sql : a.statements) {
                QSqlQuery q(db);
                if (!q.exec(sql)) {
                    error = q.lastError().text();
                    break;
                }
            }
            db.rollback();
            if (allowed) {
                EXPECT_EQ(error, QString());
            } else {
                EXPECT_FALSE(access::refusalText(error).isEmpty()) << error.toStdString();
                EXPECT_TRUE(databaseErrorText(error).startsWith(QStringLiteral("Ошибка! Вашей учётной записи не разрешено ")))
                    << databaseErrorText(error).toStdString();
            }
            EXPECT_EQ(snapshot(), before);
        }
    }
}

TEST_F(RolesTest, ASessionVariablePausesNothingButTheChargeMayPause) {
    QSqlDatabase cashier = connectAs(QStringLiteral("cashier"));
    QSqlQuery q(cashier);
    ASSERT_TRUE(q.exec(QStringLiteral("SET @kavrin_audit_bulk = 1")));
    ASSERT_TRUE(q.exec(QStringLiteral("CALL kavrin_money_operation(7, 100, @row, @balance)"))) << q.lastError().text().toStdString();
    EXPECT_EQ(scalar(QStringLiteral("select concat(substring_index(account, '@', 1), '|', new_values) from audit where "
                                    "table_name='abons' order by id desc limit 1")).toString(),
              testAccount(QStringLiteral("cashier")) + QStringLiteral("|money=1100"));

    QSqlDatabase charge = connectAs(QStringLiteral("charge"));
    QSqlQuery c(charge);
    const int rows = scalar(QStringLiteral("select count(*) from audit")).toInt();
    EXPECT_FALSE(c.exec(QStringLiteral("REPLACE INTO audit_bulk (connection_id) VALUES (CONNECTION_ID())")));
    ASSERT_TRUE(c.exec(QStringLiteral("CALL kavrin_charge_audit_pause(1)"))) << c.lastError().text().toStdString();
    ASSERT_TRUE(c.exec(QStringLiteral("UPDATE abons SET money = money - 100 WHERE Id = 7"))) << c.lastError().text().toStdString();
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from audit")).toInt(), rows);
    // The charge's pause row does not pause the cashier's session that sets the variable.
    ASSERT_TRUE(q.exec(QStringLiteral("CALL kavrin_money_operation(7, 1, @row, @balance)")));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from audit")).toInt(), rows + 2);  // the balance and its journal row
    // Nor can the charge rewrite the trail.
    EXPECT_FALSE(c.exec(QStringLiteral("DELETE FROM audit")));
}

// The payments import's booking procedure writes its audit rows itself, the row triggers silent for its own
// writes and for nothing else: whatever a cashier's call does, refused or not, the session's next change is
// recorded.
TEST_F(RolesTest, TheBookingProcedureSilencesTheTrailForItsOwnWritesAlone) {
    QSqlDatabase cashier = connectAs(QStringLiteral("cashier"));
    QSqlQuery q(cashier);
    ASSERT_TRUE(q.exec(QStringLiteral("CALL kavrin_start_payment_import('a', 1, repeat('0', 64), 0, @import)")))
        << q.lastError().text().toStdString();
    const struct {
        const char* what;
        bool inTransaction;
        const char* lines;
        bool books;
    } calls[] = {
        {"a debit", true, R"([[7, -500, "2024-02-01"]])", false},
        {"a line without its date", true, R"([[7, 500, null]])", false},
        {"a payment", true, R"([[7, 500, "2024-02-01"]])", true},
        {"a payment outside a transaction", false, R"([[7, 500, "2024-02-01"]])", true},
    };
    for (const auto& c : calls) {
        SCOPED_TRACE(c.what);
        exec(QStringLiteral("update abons set money = 1000 where Id = 7"));
        exec(QStringLiteral("delete from audit"));
        if (c.inTransaction) {
            ASSERT_TRUE(cashier.transaction());
        }
        ASSERT_TRUE(q.exec(QStringLiteral("SET @kavrin_audit_bulk = 1")));
        EXPECT_EQ(q.exec(QStringLiteral("CALL kavrin_book_payments(@import, '%1')").arg(QLatin1String(c.lines))), c.books)
            << q.lastError().text().toStdString();
        ASSERT_TRUE(q.exec(QStringLiteral("SET @kavrin_audit_bulk = 1")));
        ASSERT_TRUE(q.exec(QStringLiteral("CALL kavrin_money_operation(7, 1, @row, @balance)"))) << q.lastError().text().toStdString();
        if (c.inTransaction) {
            ASSERT_TRUE(cashier.commit());
        }
        EXPECT_EQ(scalar(QStringLiteral("select group_concat(concat(table_name, ':', action) order by id) from audit")).toString(),
                  c.books ? QStringLiteral("abons:UPDATE,prihod_rashod:INSERT,abons:UPDATE,prihod_rashod:INSERT")
                          : QStringLiteral("abons:UPDATE,prihod_rashod:INSERT"));
        EXPECT_EQ(scalar(QStringLiteral("select money from abons where Id = 7")).toInt(), c.books ? 1501 : 1001);
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from audit_bulk")).toInt(), 0);
        exec(QStringLiteral("delete from prihod_rashod"));
    }
}

// The modify import's edits procedure likewise: whatever an operator's call does, refused or not, the
// session's next change is recorded, and a refused call changes nothing.
TEST_F(RolesTest, TheEditsProcedurePausesTheTrailForItsOwnWritesAlone) {
    QSqlDatabase op = connectAs(QStringLiteral("operator"));
    // Each edit: the subscriber, the mask of the columns given (1: Name1), then Name1.
    const struct {
        const char* what;
        bool inTransaction;
        const char* edits;
        bool writes;
    } calls[] = {
        {"outside a transaction", false, R"([[7, 1, "Петров"]])", false},
        {"a subscriber twice", true, R"([[7, 1, "Петров"], [7, 1, "Сидоров"]])", false},
        {"a column it does not know", true, R"([[7, 16385, "Петров"]])", false},
        {"without the mask", true, R"([[7, null, "Петров"]])", false},
        {"a value too long for its column", true, R"([[7, 1, "Петров-Водкин-Сидоров-Иванов"]])", false},
        {"an edit", true, R"([[7, 1, "Петров"]])", true},
    };
    for (const auto& c : calls) {
        SCOPED_TRACE(c.what);
        exec(QStringLiteral("update abons set Name1 = 'Иванов', money = 1000 where Id = 7"));
        exec(QStringLiteral("delete from audit"));
        QSqlQuery q(op);
        if (c.inTransaction) {
            ASSERT_TRUE(op.transaction());
        }
        ASSERT_TRUE(q.exec(QStringLiteral("SET @kavrin_audit_bulk = 1")));
        EXPECT_EQ(q.exec(QStringLiteral("CALL kavrin_edit_subscribers('%1', @found)").arg(QString::fromUtf8(c.edits))), c.writes)
            << q.lastError().text().toStdString();
        ASSERT_TRUE(q.exec(QStringLiteral("UPDATE abons SET money = money + 1 WHERE Id = 7"))) << q.lastError().text().toStdString();
        if (c.inTransaction) {
            ASSERT_TRUE(op.commit());
        }
        EXPECT_EQ(scalar(QStringLiteral("select group_concat(concat(old_values, '|', new_values) order by id) from audit")).toString(),
                  c.writes ? QStringLiteral("Name1=Иванов|Name1=Петров,money=1000|money=1001") : QStringLiteral("money=1000|money=1001"));
        EXPECT_EQ(scalar(QStringLiteral("select Name1 from abons where Id = 7")).toString(),
                  c.writes ? QStringLiteral("Петров") : QStringLiteral("Иванов"));
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from audit_bulk")).toInt(), 0);
    }
}

TEST_F(RolesTest, TheTaskServerReadsAndDeletesTasksAndNothingElse) {
    QSqlDatabase db = connectAs(QStringLiteral("ostrel"));
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT * FROM zadaniya ORDER BY id"))) << q.lastError().text().toStdString();
    ASSERT_TRUE(q.next());
    const int id = q.value(0).toInt();
    ASSERT_TRUE(q.exec(QStringLiteral("DELETE FROM zadaniya WHERE id = %1").arg(id))) << q.lastError().text().toStdString();
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from zadaniya")).toInt(), 0);
    // Its own state table, made when missing.
    ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS ostrel_state (id INT PRIMARY KEY, v INT)"))) << q.lastError().text().toStdString();
    ASSERT_TRUE(q.exec(QStringLiteral("REPLACE INTO ostrel_state (id, updated_at) VALUES (1, NOW())"))) << q.lastError().text().toStdString();
    // The queue's lease: taken and renewed, its row made again when missing.
    for (const char* allowed : {"INSERT IGNORE INTO ostrel_lease (id) VALUES (1)",
                                "UPDATE ostrel_lease SET holder = 'ostrel', renewed_at = NOW(6) WHERE id = 1",
                                "SELECT holder FROM ostrel_lease WHERE id = 1"})
        EXPECT_TRUE(q.exec(QLatin1String(allowed))) << allowed << ": " << q.lastError().text().toStdString();
    for (const char* refused : {"SELECT * FROM abons", "UPDATE abons SET money = 0", "INSERT INTO zadaniya (n_mesta) VALUES (1)",
                                "SELECT * FROM audit", "DELETE FROM ostrel_lease"})
        EXPECT_FALSE(q.exec(QLatin1String(refused))) << refused;
}

TEST_F(RolesTest, OlderInstallationGetsTheRolesAndTheSuperuserKeepsWorking) {
    dropTestAccounts();
    recreateDatabase(sourcePath(QStringLiteral("tests/fixtures/legacy_schema.sql")));
    upgradeSchema();
    EXPECT_EQ(scalar(QStringLiteral("select ROUTINE_COMMENT from information_schema.ROUTINES where ROUTINE_NAME='kavrin_account'")).toString(),
              QStringLiteral("kavrin grants 8"));
    exec(QStringLiteral("insert into abons (Id, Name1, `lock`, money) values (7, 'Иванов', 1, 1000)"));
    exec(QStringLiteral("update abons set money = 0 where Id = 7"));  // root: no role, no limits
    addTestAccounts();
    QSqlDatabase cashier = connectAs(QStringLiteral("cashier"));
    QSqlQuery q(cashier);
    EXPECT_TRUE(q.exec(QStringLiteral("CALL kavrin_money_operation(7, 100, @row, @balance)"))) << q.lastError().text().toStdString();
    EXPECT_FALSE(q.exec(QStringLiteral("CALL kavrin_money_operation(7, -100, @row, @balance)")));
    EXPECT_FALSE(q.exec(QStringLiteral("UPDATE abons SET money = money + 100 WHERE Id = 7")));
    EXPECT_EQ(scalar(QStringLiteral("select money from abons where Id = 7")).toInt(), 100);
    // The guards of the previous version on the tables are gone with the table rights.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from information_schema.TRIGGERS where TRIGGER_SCHEMA = 'kavrin' "
                                    "and TRIGGER_NAME like 'access\\_%'")).toInt(), 0);
    // A second upgrade finds them in place.
    const SchemaUpgradeResult again = upgradeSchema();
    EXPECT_TRUE(again.executed.filter(QStringLiteral("GRANT")).isEmpty());
}

}  // namespace
}  // namespace kavrin::test
