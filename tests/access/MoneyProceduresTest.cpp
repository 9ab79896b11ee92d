// Money is written only through its procedures: each forgery a person could try with their own login on a bare
// connection (a console, another program) is refused and changes nothing, and each role's own operations leave
// the journal, audit and task rows they should, in that person's name.
#include "RoleAccounts.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <gtest/gtest.h>

namespace kavrin::test {
namespace {

// What money may touch, to show that a refused attempt changed nothing.
QString checksums() {
    QStringList parts;
    for (const char* table : {"abons", "prihod_rashod", "audit", "zadaniya", "svobodnie_mesta", "payment_imports",
                              "unmatched_payments", "tip_operaciy_money", "config", "audit_bulk"}) {
        QSqlQuery q = exec(QStringLiteral("checksum table %1").arg(QLatin1String(table)));
        parts << (q.next() ? q.value(1).toString() : QStringLiteral("?"));
    }
    return parts.join(u' ');
}

QStringList rowsOf(const QString& sql) {
    QStringList out;
    for (QSqlQuery q = exec(sql); q.next();) {
        QStringList cells;
        for (int i = 0; i < q.record().count(); ++i) cells << (q.value(i).isNull() ? QStringLiteral("NULL") : q.value(i).toString());
        out << cells.join(u'|');
    }
    return out;
}

class MoneyProceduresTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        // 7 on with a channel, 8 off and owing; each in a slot.
        exec(QStringLiteral("insert into abons (Id, Name1, `lock`, money, `64_1`) values (7, 'Иванов', 1, 1000, 3), "
                            "(8, 'Петров', 0, -300, 0)"));
        exec(QStringLiteral("insert into svobodnie_mesta (Id_mesta, zanyat, id_abona) values (1, 1, 7), (2, 1, 8)"));
        addTestAccounts();
    }
    void TearDown() override { dropTestAccounts(); }

    // The role's bare connection, one session for the test.
    static QSqlDatabase bare(const QString& role) {
        const QString name = QStringLiteral("as_") + role;
        return QSqlDatabase::contains(name) && QSqlDatabase::database(name, false).isOpen() ? QSqlDatabase::database(name, false)
                                                                                           : connectAs(role);
    }
    // Runs `sql` on the role's bare connection; the server's error text, or an empty one when it went through.
    static QString run(const QString& role, const QString& sql) {
        QSqlQuery q(bare(role));
        return q.exec(sql) ? QString() : q.lastError().databaseText();
    }
    static int lastInt(const QString& role, const QString& variable) {
        QSqlQuery q(bare(role));
        return q.exec(QStringLiteral("select ") + variable) && q.next() ? q.value(0).toInt() : -1;
    }
    static QString account(const QString& role) { return testAccount(role); }
};

TEST_F(MoneyProceduresTest, ForgeriesOnABareConnectionAreRefusedAndChangeNothing) {
    // What the forgeries aim at: a journal row, an open import of the cashier's with an unmatched line, one of the
    // operator's, a finished one, and a line settled already.
    ASSERT_EQ(run(QStringLiteral("cashier"), QStringLiteral("CALL kavrin_money_operation(8, 100, @row, @balance)")), QString());
    const int paid = lastInt(QStringLiteral("cashier"), QStringLiteral("@row"));
    ASSERT_EQ(run(QStringLiteral("operator"), QStringLiteral("CALL kavrin_reverse_operation(%1, 'ошибка', @row, @balance)").arg(paid)), QString());
    const int reversal = lastInt(QStringLiteral("operator"), QStringLiteral("@row"));
    const auto startImport = [](const QString& role, char digit) {
        EXPECT_EQ(run(role, QStringLiteral("CALL kavrin_start_payment_import('bank.txt', 10, repeat('%1', 64), 0, @import)")
                                .arg(QLatin1Char(digit))),
                  QString());
        return lastInt(role, QStringLiteral("@import"));
    };
    const int mine = startImport(QStringLiteral("cashier"), 'a');
    const int finished = startImport(QStringLiteral("cashier"), 'b');
    const int others = startImport(QStringLiteral("operator"), 'c');
    ASSERT_EQ(run(QStringLiteral("cashier"), QStringLiteral("CALL kavrin_finish_payment_import(%1)").arg(finished)), QString());
    ASSERT_EQ(run(QStringLiteral("cashier"),
                  QStringLiteral("CALL kavrin_add_unmatched_payments(%1, '[[3, \"99;5,00\", 500, \"2024-02-01\"], "
                                 "[4, \"98;1,00\", 100, \"2024-02-01\"]]')").arg(mine)),
              QString());
    const int settled = scalar(QStringLiteral("select min(id) from unmatched_payments")).toInt();
    ASSERT_EQ(run(QStringLiteral("cashier"), QStringLiteral("CALL kavrin_drop_unmatched_payment(%1)").arg(settled)), QString());
    const int open = settled + 1;

    const QString lines = QStringLiteral("CALL kavrin_book_payments(%1, '%2')");
    const struct {
        const char* role;
        QString sql;
    } forgeries[] = {
        // Balances and the on/off state without a journal row.
        {"cashier", QStringLiteral("UPDATE abons SET money = money + 100000 WHERE Id = 7")},
        {"cashier", QStringLiteral("UPDATE abons SET money = NULL WHERE Id = 7")},
        {"cashier", QStringLiteral("UPDATE abons SET `lock` = 1 WHERE Id = 8")},
        // Journal rows of one's own making: another operator, a past date, a reversal of any row, a debit.
        {"cashier", QStringLiteral("INSERT INTO prihod_rashod (id_abona, tip_operacii, summa, posle_oplati, operator) "
                                   "VALUES (7, 1, 500, 1500, 'admin')")},
        {"cashier", QStringLiteral("INSERT INTO prihod_rashod (id_abona, tip_operacii, summa, posle_oplati, date) "
                                   "VALUES (7, 1, 500, 1500, '2020-01-01')")},
        {"operator", QStringLiteral("INSERT INTO prihod_rashod (id_abona, tip_operacii, summa, posle_oplati, reverses) "
                                    "VALUES (7, 4, -500, 500, %1)").arg(paid)},
        {"operator", QStringLiteral("UPDATE prihod_rashod SET summa = 0")},
        {"operator", QStringLiteral("DELETE FROM prihod_rashod")},
        // The head-end's queue and slots.
        {"cashier", QStringLiteral("INSERT INTO zadaniya (n_mesta, n_Rec, n_zadaniya, count_mest, `64_1`, balans) "
                                   "VALUES (3, 7, 1, 3, 65535, 100000)")},
        {"cashier", QStringLiteral("UPDATE svobodnie_mesta SET id_abona = 8 WHERE Id_mesta = 1")},
        // The desk's procedure: money out by a cashier, values it would never send.
        {"cashier", QStringLiteral("CALL kavrin_money_operation(7, -100, @row, @balance)")},
        {"cashier", QStringLiteral("CALL kavrin_money_operation(7, NULL, @row, @balance)")},
        {"cashier", QStringLiteral("CALL kavrin_money_operation(NULL, 100, @row, @balance)")},
        {"cashier", QStringLiteral("CALL kavrin_money_operation(7, 99999999999, @row, @balance)")},
        {"cashier", QStringLiteral("CALL kavrin_money_operation(7, 2147483000, @row, @balance)")},
        {"operator", QStringLiteral("CALL kavrin_money_operation(9, 100, @row, @balance)")},
        // Internal routines are no role's.
        {"cashier", QStringLiteral("CALL kavrin_i_change_balance('x', 7, 100000, @balance)")},
        {"operator", QStringLiteral("CALL kavrin_i_queue_state(7, 1, @slots)")},
        // Reversals: the cashier's; the reversal of a reversal, of a row twice, of nothing, without a reason.
        {"cashier", QStringLiteral("CALL kavrin_reverse_operation(%1, 'x', @row, @balance)").arg(paid)},
        {"operator", QStringLiteral("CALL kavrin_reverse_operation(%1, 'x', @row, @balance)").arg(reversal)},
        {"operator", QStringLiteral("CALL kavrin_reverse_operation(%1, 'x', @row, @balance)").arg(paid)},
        {"operator", QStringLiteral("CALL kavrin_reverse_operation(99999, 'x', @row, @balance)")},
        {"operator", QStringLiteral("CALL kavrin_reverse_operation(%1, '  ', @row, @balance)").arg(paid)},
        // The import's record: its checksum, its counts, a "bank" payment made up.
        {"cashier", QStringLiteral("UPDATE payment_imports SET sha256 = repeat('f', 64)")},
        {"cashier", QStringLiteral("UPDATE payment_imports SET lines_booked = 0, total = 0")},
        {"cashier", QStringLiteral("INSERT INTO payment_imports (file_name, file_size, sha256, operator) VALUES ('x', 1, "
                                   "repeat('e', 64), 'admin')")},
        {"cashier", QStringLiteral("UPDATE unmatched_payments SET amount = 500000 WHERE id = %1").arg(open)},
        {"cashier", QStringLiteral("INSERT INTO unmatched_payments (import_id, line_no, line_text, amount) VALUES (%1, 9, 'x', "
                                   "500000)").arg(mine)},
        // Batches: crafted lines, an import that does not exist, someone else's, a finished one; a debit by a cashier.
        {"cashier", lines.arg(mine).arg(QStringLiteral("[[7, null, \"2024-02-01\"]]"))},
        {"cashier", lines.arg(mine).arg(QStringLiteral("[[null, 500, \"2024-02-01\"]]"))},
        {"cashier", lines.arg(mine).arg(QStringLiteral("[[7, 500, null]]"))},
        {"cashier", lines.arg(mine).arg(QStringLiteral("[[7, 500, \"1999-12-31\"]]"))},
        {"cashier", lines.arg(mine).arg(QStringLiteral("[[7, 500, \"2999-01-01\"]]"))},
        {"cashier", lines.arg(mine).arg(QStringLiteral("[[7, 500, \"2024-02-30\"]]"))},
        {"cashier", lines.arg(mine).arg(QStringLiteral("[[7, 5.5, \"2024-02-01\"]]"))},
        {"cashier", lines.arg(mine).arg(QStringLiteral("[[7, 500, \"2024-02-01\"], [9, 500, \"2024-02-01\"]]"))},
        {"cashier", lines.arg(mine).arg(QStringLiteral("{\"lines\": 1}"))},
        {"cashier", lines.arg(mine).arg(QStringLiteral("[[7, -500, \"2024-02-01\"]]"))},
        {"cashier", lines.arg(99999).arg(QStringLiteral("[[7, 500, \"2024-02-01\"]]"))},
        {"cashier", lines.arg(others).arg(QStringLiteral("[[7, 500, \"2024-02-01\"]]"))},
        {"cashier", lines.arg(finished).arg(QStringLiteral("[[7, 500, \"2024-02-01\"]]"))},
        {"operator", lines.arg(mine).arg(QStringLiteral("[[7, 500, \"2024-02-01\"]]"))},
        {"cashier", QStringLiteral("CALL kavrin_add_unmatched_payments(%1, '[[1, \"x\", 500000, \"2024-02-01\"]]')").arg(others)},
        {"cashier", QStringLiteral("CALL kavrin_add_unmatched_payments(%1, '[[1, \"x\", 500000, null]]')").arg(mine)},
        {"operator", QStringLiteral("CALL kavrin_finish_payment_import(%1)").arg(mine)},
        {"cashier", QStringLiteral("CALL kavrin_start_payment_import('bank.txt', 10, 'not a checksum', 0, @import)")},
        // Unmatched lines: once only; onto nobody; out of range.
        {"operator", QStringLiteral("CALL kavrin_assign_unmatched_payment(%1, 7, @row)").arg(settled)},
        {"operator", QStringLiteral("CALL kavrin_drop_unmatched_payment(%1)").arg(settled)},
        {"operator", QStringLiteral("CALL kavrin_assign_unmatched_payment(%1, 9, @row)").arg(open)},
        // The journal's names, opening balances, the confirmation limit.
        {"cashier", QStringLiteral("DELETE FROM tip_operaciy_money")},
        {"operator", QStringLiteral("INSERT INTO tip_operaciy_money VALUES (7, 'Возврат')")},
        {"cashier", QStringLiteral("CALL kavrin_journal_opening_balances('[7]')")},
        {"operator", QStringLiteral("CALL kavrin_journal_opening_balances('[7, \"x\"]')")},
        {"operator", QStringLiteral("CALL kavrin_set_confirm_limit(0)")},
        {"operator", QStringLiteral("UPDATE config SET confirm_limit = 0")},
    };
    exec(QStringLiteral("update abons set money = 2147483000 where Id = 7"));  // for the balance out of range
    const QString before = checksums();
    for (const auto& f : forgeries) {
        SCOPED_TRACE(std::string(f.role) + ": " + f.sql.toStdString());
        EXPECT_NE(run(QLatin1String(f.role), f.sql), QString());
        EXPECT_EQ(checksums(), before);
    }
}

// Each role's own operations through the procedures, on bare connections: the rows in the journal (in the name
// of the person's login, whatever they send), in the trail and in the head-end's queue.
TEST_F(MoneyProceduresTest, EachRolesOperationsLeaveTheirJournalAuditAndTaskRows) {
    exec(QStringLiteral("delete from audit"));
    const QString cashier = QStringLiteral("cashier"), op = QStringLiteral("operator"), admin = QStringLiteral("admin");
    // A payment at the desk switches 8 on; a debit by the operator leaves 7 on; the payment reversed switches 8 off.
    ASSERT_EQ(run(cashier, QStringLiteral("CALL kavrin_money_operation(8, 500, @row, @balance)")), QString());
    const int paid = lastInt(cashier, QStringLiteral("@row"));
    EXPECT_EQ(lastInt(cashier, QStringLiteral("@balance")), 200);
    ASSERT_EQ(run(op, QStringLiteral("CALL kavrin_money_operation(7, -250, @row, @balance)")), QString());
    ASSERT_EQ(run(op, QStringLiteral("CALL kavrin_reverse_operation(%1, '  не тот абонент ', @row, @balance)").arg(paid)), QString());
    EXPECT_EQ(rowsOf(QStringLiteral("select id_abona, tip_operacii, summa, posle_oplati, operator, reverses = %1, reason "
                                    "from prihod_rashod order by nomer_operacii").arg(paid)),
              (QStringList{QStringLiteral("8|1|500|200|%1|NULL|NULL").arg(account(cashier)),
                           QStringLiteral("7|5|-250|750|%1|NULL|NULL").arg(account(op)),
                           QStringLiteral("8|4|-500|-300|%1|1|не тот абонент").arg(account(op))}));
    EXPECT_EQ(rowsOf(QStringLiteral("select n_mesta, n_Rec, `64_1`, balans, count_mest from zadaniya order by id")),
              (QStringList{QStringLiteral("2|8|0|200|2"), QStringLiteral("1|7|3|750|2"), QStringLiteral("2|8|0|-300|2")}));
    EXPECT_EQ(rowsOf(QStringLiteral("select substring_index(account, '@', 1), table_name, row_key, action, old_values, "
                                    "new_values from audit where table_name = 'abons' order by id")),
              (QStringList{account(cashier) + QStringLiteral("|abons|8|UPDATE|lock=0; money=-300|lock=1; money=200"),
                           account(op) + QStringLiteral("|abons|7|UPDATE|money=1000|money=750"),
                           account(op) + QStringLiteral("|abons|8|UPDATE|lock=1; money=200|lock=0; money=-300")}));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from audit where table_name = 'prihod_rashod' and action = 'INSERT'")).toInt(), 3);

    // A payments import: two lines of 7 and one of 8 booked, one line without its subscriber; the operator later
    // assigns it to 8; the tasks carry each subscriber's state after the batch.
    exec(QStringLiteral("delete from zadaniya"));
    exec(QStringLiteral("delete from audit"));
    ASSERT_EQ(run(cashier, QStringLiteral("CALL kavrin_start_payment_import('bank.txt', 10, repeat('a', 64), 1, @import)")),
              QString());
    const int import = lastInt(cashier, QStringLiteral("@import"));
    ASSERT_EQ(run(cashier, QStringLiteral("CALL kavrin_book_payments(%1, '[[7, 100, \"2024-02-01\"], [8, 400, \"2024-02-02\"], "
                                          "[7, 5, \"2024-02-03\"]]')").arg(import)),
              QString());
    ASSERT_EQ(run(cashier, QStringLiteral("CALL kavrin_add_unmatched_payments(%1, '[[4, \"99;1,00;01.02.2024\", 100, "
                                          "\"2024-02-01\"]]')").arg(import)),
              QString());
    ASSERT_EQ(run(cashier, QStringLiteral("CALL kavrin_finish_payment_import(%1)").arg(import)), QString());
    EXPECT_EQ(rowsOf(QStringLiteral("select id_abona, tip_operacii, summa, posle_oplati, date(date), operator from prihod_rashod "
                                    "where import_id = %1 order by nomer_operacii").arg(import)),
              (QStringList{QStringLiteral("7|1|100|850|2024-02-01|%1").arg(account(cashier)),
                           QStringLiteral("8|1|400|100|2024-02-02|%1").arg(account(cashier)),
                           QStringLiteral("7|1|5|855|2024-02-03|%1").arg(account(cashier))}));
    EXPECT_EQ(rowsOf(QStringLiteral("select operator, lines_booked, total, forced, finished_at is not null from payment_imports")),
              QStringList{account(cashier) + QStringLiteral("|3|505|0|1")});
    EXPECT_EQ(rowsOf(QStringLiteral("select n_mesta, n_Rec, balans from zadaniya order by id")),
              (QStringList{QStringLiteral("1|7|855"), QStringLiteral("2|8|100")}));
    EXPECT_EQ(rowsOf(QStringLiteral("select substring_index(account, '@', 1), table_name, count(*) from audit group by 1, 2 "
                                    "order by 2")),
              (QStringList{account(cashier) + QStringLiteral("|abons|2"), account(cashier) + QStringLiteral("|prihod_rashod|3")}));
    const int unmatched = scalar(QStringLiteral("select id from unmatched_payments")).toInt();
    ASSERT_EQ(run(op, QStringLiteral("CALL kavrin_assign_unmatched_payment(%1, 8, @row)").arg(unmatched)), QString());
    EXPECT_EQ(rowsOf(QStringLiteral("select p.id_abona, p.summa, p.posle_oplati, date(p.date), p.import_id = u.import_id, "
                                    "p.operator, u.state, u.settled_by from unmatched_payments u join prihod_rashod p on "
                                    "p.nomer_operacii = u.nomer_operacii")),
              QStringList{QStringLiteral("8|100|200|2024-02-01|1|%1|1|%1").arg(account(op))});

    // An imported subscriber's opening balance, once; the journal's names written only where they differ; the
    // confirmation limit, the administrator's.
    exec(QStringLiteral("insert into abons (Id, Name1, `lock`, money) values (20, 'Новый', 1, 1250), (21, 'Пустой', 0, 0)"));
    exec(QStringLiteral("delete from audit"));
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(run(op, QStringLiteral("CALL kavrin_journal_opening_balances('[20, 21, 7]')")), QString());
    EXPECT_EQ(rowsOf(QStringLiteral("select id_abona, tip_operacii, summa, posle_oplati from prihod_rashod where tip_operacii = 6")),
              QStringList{QStringLiteral("20|6|1250|1250")});
    ASSERT_EQ(run(cashier, QStringLiteral("CALL kavrin_operation_names()")), QString());
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from audit where table_name = 'tip_operaciy_money'")).toInt(), 0);
    exec(QStringLiteral("update tip_operaciy_money set name_operacii = 'Подарок' where Id_operacii = 1"));
    exec(QStringLiteral("insert into tip_operaciy_money values (4, 'Сторно')"));
    exec(QStringLiteral("delete from audit"));
    ASSERT_EQ(run(cashier, QStringLiteral("CALL kavrin_operation_names()")), QString());
    EXPECT_EQ(rowsOf(QStringLiteral("select Id_operacii, name_operacii from tip_operaciy_money order by Id_operacii")),
              (QStringList{QStringLiteral("1|Пополнение счёта"), QStringLiteral("2|Списание средств"),
                           QStringLiteral("3|Обнуление долга"), QStringLiteral("4|Сторно"), QStringLiteral("5|Снятие средств"),
                           QStringLiteral("6|Начальный баланс")}));
    EXPECT_EQ(rowsOf(QStringLiteral("select substring_index(account, '@', 1), action, coalesce(old_values, new_values) from "
                                    "audit where table_name = 'tip_operaciy_money' order by id")),
              (QStringList{account(cashier) + QStringLiteral("|DELETE|Id_operacii=1; name_operacii=Подарок"),
                           account(cashier) + QStringLiteral("|DELETE|Id_operacii=4; name_operacii=Сторно"),
                           account(cashier) + QStringLiteral("|INSERT|Id_operacii=1; name_operacii=Пополнение счёта")}));
    ASSERT_EQ(run(admin, QStringLiteral("CALL kavrin_set_confirm_limit(50000)")), QString());
    EXPECT_EQ(scalar(QStringLiteral("select confirm_limit from config")).toInt(), 50000);
    EXPECT_EQ(scalar(QStringLiteral("select concat(substring_index(account, '@', 1), '|', new_values) from audit where "
                                    "table_name = 'config'")).toString(),
              account(admin) + QStringLiteral("|confirm_limit=50000"));
}

}  // namespace
}  // namespace kavrin::test
