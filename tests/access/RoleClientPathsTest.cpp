// The same roles through the client's own code: the money operation, the settings, the backup and the account
// commands of kavrin-admin, each run on a connection of the role's account.
#include "../admin/AdminFixture.h"
#include "RoleAccounts.h"
#include "access/SessionRights.h"
#include "access/UserAccounts.h"
#include "billing/Backup.h"
#include "billing/MoneyOperation.h"
#include "billing/Settings.h"
#include "common/ErrorText.h"
#include "data/Datasets.h"
#include "data/Sql.h"
#include "io/FileImports.h"
#include "register/SubscriberRegister.h"
#include "startup/DatabaseConnection.h"
#include "startup/DatabaseStartup.h"
#include "support/ScriptedDialogs.h"

#include <QSqlDriver>
#include <QSqlField>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kavrin::test {
namespace {

class RoleClientPathsTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        exec(QStringLiteral("insert into abons (Id, Name1, `lock`, money) values (7, 'Иванов', 1, 1000)"));
        addTestAccounts();
        root_ = openTestConnection(QStringLiteral("kvtest24_root"));
    }
    void TearDown() override {
        openTestConnection();  // the client's connection is the superuser's again
        dropTestAccounts();
    }
    // The client's connection, logged in as the role's account.
    void loginAs(const QString& role) { connectAs(role, QLatin1String(QSqlDatabase::defaultConnection)); }
    QString state() {
        return scalar(QStringLiteral("select concat(money, '/', (select count(*) from prihod_rashod), '/', "
                                     "(select language from config)) from abons where Id=7"),
                      root_)
            .toString();
    }
    // The text the user would read for what the operation threw (empty: nothing thrown).
    template <typename F>
    QString refusal(F&& f) {
        try {
            f();
        } catch (const DatabaseError& e) {
            return databaseErrorText(e.text());
        }
        return {};
    }
    QString loginFile(const QString& role) {
        const DbParams p = testDbParams();
        const QString path = dir_.filePath(role + QStringLiteral(".cnf"));
        writePrivateFile(path, QStringLiteral("[client]\nuser = %1\npassword = \"%2\"\nhost = %3\nport = %4\n")
                                   .arg(testAccount(role), kTestAccountPassword, p.host)
                                   .arg(p.port));
        return path;
    }

    QStringList rootRows(const QString& sql) {
        QStringList out;
        for (QSqlQuery q = exec(sql, root_); q.next();) {
            QStringList cells;
            for (int i = 0; i < q.record().count(); ++i) cells << (q.value(i).isNull() ? QStringLiteral("NULL") : q.value(i).toString());
            out << cells.join(u'|');
        }
        return out;
    }
    // The trail without its own numbers and times, in a fixed order.
    QStringList auditRows() {
        return rootRows(QStringLiteral("select account, table_name, row_key, action, old_values, new_values from audit "
                                       "order by table_name, row_key + 0, action"));
    }

    QSqlDatabase root_;
    QTemporaryDir dir_;
    ScriptedDialogs dialogs_;
};

TEST_F(RoleClientPathsTest, EachPersonLogsInThroughTheClientsStartUpAndGetsWhatTheRoleAllows) {
    using access::Right;
    const DbParams p = testDbParams();
    const struct {
        const char* role;
        bool pay, edit, administer, charge;
    } cases[] = {
        {"cashier", true, false, false, false},
        {"operator", true, true, false, false},
        {"admin", true, true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.role);
        DatabaseConnection& connection = DatabaseConnection::shared();
        connection.setHostName(p.host);
        connection.setPort(p.port);
        connection.setLogin(testAccount(QLatin1String(c.role)), kTestAccountPassword);
        EXPECT_NO_THROW(connectAndOpenDatasets(connection));  // no upgrade tried, every dataset readable
        const access::SessionRights& rights = access::currentRights();
        EXPECT_EQ((std::vector<bool>{rights.may(Right::TakePayment), rights.may(Right::EditRegister),
                                     rights.may(Right::Administer), rights.may(Right::Charge)}),
                  (std::vector<bool>{c.pay, c.edit, c.administer, c.charge}));
        Datasets::shared().closeAll();
    }
    access::setCurrentRights(access::SessionRights::everything());
}

TEST_F(RoleClientPathsTest, CashierTakesPaymentsButAnyDebitIsRefusedWithNothingChanged) {
    loginAs(QStringLiteral("cashier"));
    MoneyOperation op;
    EXPECT_EQ(op.perform({7, QStringLiteral("5"), {}, true}).status, MoneyResult::Done);
    EXPECT_EQ(state(), QStringLiteral("1500/1/0"));
    const QString text = refusal([&] { op.perform({7, QStringLiteral("2"), {}, false}); });
    EXPECT_EQ(text.toStdString(), QStringLiteral("Ошибка! Вашей учётной записи не разрешено списывать деньги со счёта. Ничего не "
                                                 "изменено; если это нужно вам по работе, обратитесь к администратору.")
                                      .toStdString());
    EXPECT_EQ(state(), QStringLiteral("1500/1/0"));

    loginAs(QStringLiteral("operator"));
    EXPECT_EQ(op.perform({7, QStringLiteral("2"), {}, false}).status, MoneyResult::Done);
    EXPECT_EQ(state(), QStringLiteral("1300/2/0"));
}

// The payments import books its batches through the procedure that writes their audit rows itself, the row
// triggers silent for it alone. A cashier's import leaves in the trail exactly the rows the triggers write for the
// same changes made with plain statements (by the superuser: no person may write the tables), and the tasks the
// payers' states call for.
TEST_F(RoleClientPathsTest, CashiersPaymentsImportLeavesTheAuditRowsTheTriggersWould) {
    // 7 on; 8 off and owing, switched on by its payment; 9 paid twice in the file; 10 not in the file.
    exec(QStringLiteral("insert into abons (Id, Name1, `lock`, money) values (8, 'Петров', 0, -300), (9, NULL, 1, 50), "
                        "(10, 'Орлов', 1, 70)"),
         root_);
    exec(QStringLiteral("insert into svobodnie_mesta (Id_mesta, zanyat, id_abona) values (1, 1, 7), (2, 1, 8), (3, 1, 9), "
                        "(4, 1, 10)"),
         root_);
    exec(QStringLiteral("delete from audit"), root_);
    const QString path = dir_.filePath(QStringLiteral("bank.txt"));
    writePrivateFile(path, QStringLiteral("7;10,50;01.02.2024\n8;5,00;01.02.2024\n9;1,00;02.02.2024\n9;0,25;03.02.2024\n"));

    loginAs(QStringLiteral("cashier"));
    Datasets::shared().closeAll();
    Datasets::shared().openAll();
    {
        SubscriberRegister reg(Datasets::shared());
        dialogs_.file(path);
        FileImports(reg).importPayments();
    }
    Datasets::shared().closeAll();
    ASSERT_EQ(dialogs_.messages(),
              QStringList{QStringLiteral("Операция завершена. Записано строк: 4 из 4. Кодировка файла: UTF-8.")});
    const QStringList byImport = auditRows();
    const QString cashier = scalar(QStringLiteral("select USER()")).toString();
    ASSERT_EQ(byImport.size(), 3 + 4) << byImport.join(u'\n').toStdString();
    EXPECT_TRUE(byImport.contains(cashier + QStringLiteral("|abons|8|UPDATE|lock=0; money=-300|lock=1; money=200")))
        << byImport.join(u'\n').toStdString();
    EXPECT_TRUE(byImport.contains(cashier + QStringLiteral("|abons|9|UPDATE|money=50|money=175")));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from audit_bulk"), root_).toInt(), 0);
    EXPECT_EQ(rootRows(QStringLiteral("select n_mesta, n_Rec, balans from zadaniya order by id")),
              (QStringList{QStringLiteral("1|7|2050"), QStringLiteral("2|8|200"), QStringLiteral("3|9|175")}));
    EXPECT_EQ(rootRows(QStringLiteral("select distinct operator from prihod_rashod")), QStringList{testAccount(QStringLiteral("cashier"))});

    // The same changes again, from the state before, as plain statements.
    const QStringList balances = rootRows(QStringLiteral("select Id, money, `lock` from abons where Id in (7, 8, 9) order by Id"));
    const QStringList journal = rootRows(QStringLiteral(
        "select nomer_operacii, id_abona, tip_operacii, kanals_count, summa, posle_oplati, date, operator, import_id from "
        "prihod_rashod order by nomer_operacii"));
    exec(QStringLiteral("delete from prihod_rashod"), root_);
    exec(QStringLiteral("update abons set money = case Id when 7 then 1000 when 8 then -300 else 50 end, `lock` = Id <> 8 "
                         "where Id in (7, 8, 9)"),
         root_);
    exec(QStringLiteral("delete from audit"), root_);
    ASSERT_TRUE(root_.transaction());
    for (const QString& row : balances) {
        const QStringList v = row.split(u'|');
        exec(QStringLiteral("update abons set money = %2, `lock` = %3 where Id = %1").arg(v[0], v[1], v[2]), root_);
    }
    for (const QString& row : journal) {
        QStringList v = row.split(u'|');
        v[6] = u'\'' + v[6].replace(u'T', u' ') + u'\'';
        v[7] = u'\'' + v[7] + u'\'';
        exec(QStringLiteral("insert into prihod_rashod (nomer_operacii, id_abona, tip_operacii, kanals_count, summa, "
                            "posle_oplati, date, operator, import_id) values (%1)")
                 .arg(v.join(u',')),
             root_);
    }
    ASSERT_TRUE(root_.commit());
    const QString root = scalar(QStringLiteral("select USER()"), root_).toString();
    QStringList byStatements = auditRows();
    for (QString& row : byStatements) row.replace(0, root.size(), cashier);
    EXPECT_EQ(byStatements, byImport);
}

// The modify import sends its edits through the procedure that writes their audit rows itself, the row triggers
// paused for it alone. An operator's import leaves in the trail exactly the rows the triggers write when the same
// account makes the same changes with plain statements: a name whose case alone changes (no change to the
// column's collation, a change to the trail), a value as stored, a line of only the number, text with quotes,
// dates and numbers.
TEST_F(RoleClientPathsTest, OperatorsModifyImportLeavesTheAuditRowsTheTriggersWould) {
    exec(QStringLiteral("insert into abons (Id, Name1, Name2, Tel, Data_Create, `lock`, money, abonplata) values "
                        "(8, 'петров', 'Олег', '555', '2012-01-01', 0, -300, 100), (9, NULL, NULL, NULL, NULL, 1, 50, 0), "
                        "(10, 'Орлов', NULL, '777', '2012-01-01', 1, 70, 0)"),
         root_);
    exec(QStringLiteral("insert into svobodnie_mesta (Id_mesta, zanyat, id_abona) values (1, 1, 7), (2, 1, 8), (3, 1, 9), "
                        "(4, 1, 10)"),
         root_);
    const QString columns = QStringLiteral("Name1, Name2, Name3, N_Street, Dom, Drob, Kvartira, Tel, Mob, Data_Create, "
                                           "`lock`, money, abonplata, flag_for_abonplata");
    const QString read = QStringLiteral("select Id, %1 from abons order by Id").arg(columns);
    // Sets every imported column of each row to its value in `rows` (from `read`), with plain statements.
    const auto restore = [&columns](const QSqlDatabase& db, const QList<QSqlRecord>& rows) {
        const QStringList names = columns.split(QStringLiteral(", "));
        for (const QSqlRecord& r : rows) {
            QStringList sets;
            for (int i = 0; i < names.size(); ++i)
                sets << names[i] + QStringLiteral(" = ") + db.driver()->formatValue(r.field(i + 1));
            exec(QStringLiteral("update abons set %1 where Id = %2").arg(sets.join(QStringLiteral(", "))).arg(r.value(0).toInt()), db);
        }
    };
    const auto records = [this](const QString& sql) {
        QList<QSqlRecord> out;
        for (QSqlQuery q = exec(sql, root_); q.next();) out << q.record();
        return out;
    };
    const QList<QSqlRecord> before = records(read);
    exec(QStringLiteral("delete from audit"), root_);
    const QString path = dir_.filePath(QStringLiteral("changes.txt"));
    writePrivateFile(path, QStringLiteral("7;Иванов-Петров;;;;;;;22-33;;;;;;\n"
                                          "8;Петров;О'Нил \"мл\";;;;;;555;;01.02.2013;1;2,5;150;1\n"
                                          "9;;;;;;;;;;;;;;\n"
                                          "10;Орлов;;;;;;;;;;;;;\n"));

    // What the client's session sent: procedure calls and plain updates.
    const auto sent = [] {
        return scalar(QStringLiteral("select group_concat(VARIABLE_VALUE > 0 order by VARIABLE_NAME) from "
                                     "information_schema.SESSION_STATUS where VARIABLE_NAME in ('COM_CALL_PROCEDURE', "
                                     "'COM_UPDATE')"))
            .toString();
    };
    loginAs(QStringLiteral("operator"));
    Datasets::shared().closeAll();
    Datasets::shared().openAll();
    ASSERT_EQ(sent(), QStringLiteral("0,0"));
    {
        SubscriberRegister reg(Datasets::shared());
        dialogs_.file(path);
        FileImports(reg).importChangedSubscribers();
    }
    EXPECT_EQ(sent(), QStringLiteral("1,0"));  // the edits went through the procedure, none as a plain update
    Datasets::shared().closeAll();
    ASSERT_EQ(dialogs_.messages(),
              QStringList{QStringLiteral("Операция завершена. Записано строк: 4 из 4. Кодировка файла: UTF-8.")});
    const QStringList byImport = auditRows();
    const QString operatorAccount = scalar(QStringLiteral("select USER()")).toString();
    EXPECT_EQ(byImport, (QStringList{
                            operatorAccount + QStringLiteral("|abons|7|UPDATE|Name1=Иванов; Tel=NULL|Name1=Иванов-Петров; Tel=22-33"),
                            operatorAccount + QStringLiteral("|abons|8|UPDATE|Name1=петров; Name2=Олег; Data_Create=2012-01-01; "
                                                             "lock=0; money=-300; flag_for_abonplata=0; abonplata=100|Name1=Петров; "
                                                             "Name2=О'Нил \"мл\"; Data_Create=2013-02-01; lock=1; money=250; "
                                                             "flag_for_abonplata=1; abonplata=150")}));
    EXPECT_EQ(scalar(QStringLiteral("select Name1 from abons where Id = 8"), root_).toString(), QStringLiteral("Петров"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from audit_bulk"), root_).toInt(), 0);

    // The same changes again, from the state before, as plain statements of the same account.
    const QList<QSqlRecord> after = records(read);
    restore(root_, before);
    exec(QStringLiteral("delete from audit"), root_);
    QSqlDatabase bare = connectAs(QStringLiteral("operator"), QStringLiteral("bare_operator"));
    ASSERT_TRUE(bare.transaction());
    restore(bare, after);
    ASSERT_TRUE(bare.commit());
    EXPECT_EQ(auditRows(), byImport);
}

TEST_F(RoleClientPathsTest, SettingsAreTheAdministratorsAlone) {
    for (const char* role : {"cashier", "operator"}) {
        SCOPED_TRACE(role);
        loginAs(QLatin1String(role));
        Settings s = settings_store::read_config();
        s.currency = 1;
        EXPECT_EQ(refusal([&] { settings_store::save(s); }),
                  QStringLiteral("Ошибка! Вашей учётной записи не разрешено изменять раздел «Настройки». Ничего не "
                                 "изменено; если это нужно вам по работе, обратитесь к администратору."));
        EXPECT_EQ(state(), QStringLiteral("1000/0/0"));
    }
    loginAs(QStringLiteral("admin"));
    Settings s = settings_store::read_config();
    s.currency = 1;
    EXPECT_EQ(refusal([&] { settings_store::save(s); }), QString());
    EXPECT_EQ(state(), QStringLiteral("1000/0/1"));
}

TEST_F(RoleClientPathsTest, OnlyTheAdministratorsBackupDumpsTheDatabase) {
    for (const char* role : {"cashier", "admin"}) {
        SCOPED_TRACE(role);
        dialogs_.clear();
        QTemporaryDir work;
        loginAs(QLatin1String(role));
        Backup b(DumpLogin::fromConnection(), QDir(work.path()));
        const Backup::Outcome outcome = b.Button10Click();
        if (role == QLatin1String("admin")) {
            EXPECT_NE(outcome, Backup::Failed) << dialogs_.messages().join('\n').toStdString();
            EXPECT_TRUE(QFile::exists(b.savedFile()));
        } else {
            EXPECT_EQ(outcome, Backup::Failed);
            ASSERT_EQ(dialogs_.messages().size(), 1);
            EXPECT_TRUE(dialogs_.messages()[0].contains(QStringLiteral("LOCK TABLES"))) << dialogs_.messages()[0].toStdString();
        }
    }
}

TEST_F(RoleClientPathsTest, TheDailyChargeRunsWithItsOwnAccountAndLeavesOneSummaryRow) {
    exec(QStringLiteral("update config set autospisanie=0, use_coef=0, use_auto_backup=0, use_auto_null=0, billing_interval=1"), root_);
    exec(QStringLiteral("update spisanie set date = CURDATE() - INTERVAL 1 DAY"), root_);
    exec(QStringLiteral("insert into kanals (NStream, kod_0, cena_0) values (1, 1, 300)"), root_);
    exec(QStringLiteral("update abons set `64_1` = 1 where Id = 7"), root_);
    exec(QStringLiteral("delete from audit"), root_);
    const QString charge = loginFile(QStringLiteral("charge"));
    EXPECT_EQ(runAdmin(charge, {QStringLiteral("charge"), QStringLiteral("--yes")}), admin::kOk);
    const int after = scalar(QStringLiteral("select money from abons where Id = 7"), root_).toInt();
    EXPECT_LT(after, 1000);
    EXPECT_EQ(scalar(QStringLiteral("select group_concat(concat(substring_index(account, '@', 1), ':', action)) from audit"), root_)
                  .toString(),
              testAccount(QStringLiteral("charge")) + QStringLiteral(":CHARGE"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from audit_bulk"), root_).toInt(), 0);
    // The same command with a cashier's login is refused and charges nothing.
    exec(QStringLiteral("update spisanie set date = CURDATE() - INTERVAL 1 DAY"), root_);
    EXPECT_EQ(runAdmin(loginFile(QStringLiteral("cashier")), {QStringLiteral("charge"), QStringLiteral("--yes")}), admin::kFailed);
    EXPECT_EQ(scalar(QStringLiteral("select money from abons where Id = 7"), root_).toInt(), after);
}

TEST_F(RoleClientPathsTest, AccountsAreKeptByTheAdministratorThroughKavrinAdmin) {
    const QString name = QStringLiteral("kvtest24_new");
    exec(QStringLiteral("DROP USER IF EXISTS '%1'@'%'").arg(name), root_);
    EXPECT_EQ(runAdmin(loginFile(QStringLiteral("cashier")), {QStringLiteral("user"), QStringLiteral("list")}), admin::kFailed);

    loginAs(QStringLiteral("admin"));
    access::addAccount(name, QStringLiteral("cashier"), QStringLiteral("first pw"));
    access::setAccountRole(name, QStringLiteral("operator"));
    access::setAccountLocked(name, true);
    std::vector<access::Account> accounts = access::listAccounts();
    const auto it = std::find_if(accounts.begin(), accounts.end(), [&](const access::Account& a) { return a.name == name; });
    ASSERT_NE(it, accounts.end());
    EXPECT_EQ(it->role, QStringLiteral("operator"));
    EXPECT_TRUE(it->locked);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from mysql.roles_mapping where User='%1'").arg(name), root_).toInt(), 1);
    EXPECT_EQ(scalar(QStringLiteral("select JSON_VALUE(Priv, '$.default_role') from mysql.global_priv where User='%1'").arg(name), root_)
                  .toString(),
              QStringLiteral("kavrin_operator"));
    // A name that could carry SQL never reaches the server.
    const QString badName =
        refusal([] { access::addAccount(QStringLiteral("x'@'%' IDENTIFIED BY 'y"), QStringLiteral("admin"), QStringLiteral("p")); });
    EXPECT_TRUE(badName.startsWith(QStringLiteral("Ошибка! Имя пользователя «x'@'%' IDENTIFIED BY 'y» недопустимо"))) << badName.toStdString();
    // Nor may the administrator touch an account that is not one of the people's: the superuser's least of all.
    const DbParams p = testDbParams();
    EXPECT_EQ(refusal([&] { access::setAccountPassword(p.user, QStringLiteral("mine now")); }),
              QStringLiteral("Ошибка! Имя «root» занято сервером базы данных или самой Kavrin: выберите другое."));
    EXPECT_EQ(refusal([&] { access::addAccount(name, QStringLiteral("cashier"), QStringLiteral("again")); }),
              QStringLiteral("Ошибка! Пользователь «kvtest24_new» уже есть."));
    EXPECT_TRUE(refusal([&] { execSql(QStringLiteral("ALTER USER '%1'@'127.0.0.1' IDENTIFIED BY 'x'").arg(p.user)); })
                    .startsWith(QStringLiteral("Ошибка! Вашей учётной записи не разрешено")));
    // The trail stays closed to rewriting even for the administrator.
    EXPECT_TRUE(refusal([] { execSql(QStringLiteral("DELETE FROM audit")); })
                    .startsWith(QStringLiteral("Ошибка! Вашей учётной записи не разрешено удалять записи из раздела «Журнал изменений»")));
    exec(QStringLiteral("DROP USER IF EXISTS '%1'@'%'").arg(name), root_);
}

}  // namespace
}  // namespace kavrin::test
