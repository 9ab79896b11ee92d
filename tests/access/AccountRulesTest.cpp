// Accounts as an administrator's own login changes them on a bare connection: only accounts whose only right is
// a Kavrin role other than the administrator's; never the superuser's, another administrator's, an account with
// rights of its own, nor a reserved name. Every change is an audit row naming who made it.
#include "RoleAccounts.h"

#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace kavrin::test {
namespace {

// The server's accounts, their roles and the trail: a refused change leaves all three as they were.
QString accountsSnapshot() {
    // Each table's server checksum goes into one space-separated string, with "?" when the
    // statement returns no row, so two snapshots compare as plain text.
    QStringList parts;
    for (const char* table : {"mysql.global_priv", "mysql.roles_mapping", "mysql.db", "kavrin.audit"}) {
        QSqlQuery q = exec(QStringLiteral("checksum table %1").arg(QLatin1String(table)));
        parts << (q.next() ? q.value(1).toString() : QStringLiteral("?"));
    }
    return parts.join(u' ');
}

// The account that cases set up themselves; dropOther removes it, with kvtest24_new, at both
// hosts.
const QString kOther = QStringLiteral("kvtest24_other");

// SetUp and TearDown both clear kvtest24_other and kvtest24_new, so leftovers from an earlier run
// cannot change the outcome of the first case.
class AccountRulesTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        addTestAccounts();
        dropOther();
    }
    void TearDown() override {
        dropOther();
        dropTestAccounts();
    }
    // IF EXISTS makes this a no-op for absent names, so it can run before every case as well as at
    // setup and teardown.
    static void dropOther() {
        for (const QString& name : {kOther, QStringLiteral("kvtest24_new")})
            exec(QStringLiteral("DROP USER IF EXISTS '%1'@'%', '%1'@'localhost'").arg(name));
    }
    // The server's PASSWORD() of a fixed text, so the procedure always receives a hash and never a
    // plain password; that hash begins with '*', which the final audit check relies on.
    static QString hash() { return scalar(QStringLiteral("select PASSWORD('Ne3-parol')")).toString(); }
};

// For each case, the setup runs as the superuser, then the administrator calls kavrin_account. The
// call must fail with "kavrin_account: <code>" in its error, and the account, role and audit
// checksums must be unchanged.
TEST_F(AccountRulesTest, AnAdministratorIsRefusedEveryAccountBeyondTheKavrinRoles) {
    const QString admin = testAccount(QStringLiteral("admin"));
    const struct {
        const char* what;
        QStringList setUp;  // as the superuser; a role is given as the account procedure gives it (a GRANT of the
                            // role would need its admin option, which only its creator holds)
        QString action, account, role;
        const char* code;
    } cases[] = {
        {"the superuser", {}, "password", "root", "", "reserved"},
        {"a system account", {}, "password", "mariadb.sys", "", "reserved"},
        {"the name of a role", {}, "add", "PUBLIC", "kavrin_cashier", "reserved"},
        {"a name with a quote", {}, "add", "x'y", "kavrin_cashier", "invalid"},
        {"a name with @", {}, "add", "x@y", "kavrin_cashier", "invalid"},
        {"a name with %", {}, "add", "x%", "kavrin_cashier", "invalid"},
        {"another administrator", {}, "password", admin, "", "admin"},
        {"making an administrator", {}, "add", "kvtest24_new", "kavrin_admin", "admin"},
        {"promoting to administrator", {}, "role", testAccount(QStringLiteral("cashier")), "kavrin_admin", "admin"},
        {"a cashier who is also a superuser",
         {"CREATE USER 'kvtest24_other'@'%' IDENTIFIED BY 'x'", "GRANT ALL ON *.* TO 'kvtest24_other'@'%'",
          "INSERT INTO mysql.roles_mapping (Host, User, Role, Admin_option) VALUES ('%', 'kvtest24_other', 'kavrin_cashier', 'N')",
          "FLUSH PRIVILEGES"},
         "password", kOther, "", "protected"},
        {"a cashier with rights on another database",
         {"CREATE USER 'kvtest24_other'@'%' IDENTIFIED BY 'x'", "GRANT SELECT ON mysql.* TO 'kvtest24_other'@'%'",
          "INSERT INTO mysql.roles_mapping (Host, User, Role, Admin_option) VALUES ('%', 'kvtest24_other', 'kavrin_cashier', 'N')",
          "FLUSH PRIVILEGES"},
         "lock", kOther, "", "protected"},
        {"a cashier with a second login at another host",
         {"CREATE USER 'kvtest24_other'@'%' IDENTIFIED BY 'x'", "CREATE USER 'kvtest24_other'@'localhost' IDENTIFIED BY 'x'",
          "INSERT INTO mysql.roles_mapping (Host, User, Role, Admin_option) VALUES ('%', 'kvtest24_other', 'kavrin_cashier', 'N')",
          "FLUSH PRIVILEGES"},
         "password", kOther, "", "protected"},
        {"an account without a Kavrin role", {"CREATE USER 'kvtest24_other'@'%' IDENTIFIED BY 'x'"}, "lock", kOther, "",
         "unknown"},
        {"an existing name", {"CREATE USER 'kvtest24_other'@'localhost' IDENTIFIED BY 'x'"}, "add", kOther,
         "kavrin_cashier", "exists"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clear the previous case's kvtest24_other first, since several cases create it with
        // different rights or hosts.
        dropOther();
        for (const QString& sql : c.setUp) exec(sql);
        QSqlDatabase db = connectAs(QStringLiteral("admin"));
        // The snapshot is taken after setup and connecting, so only the refused call itself is
        // compared.
        const QString before = accountsSnapshot();
        QSqlQuery q(db);
        q.prepare(QStringLiteral("CALL kavrin_account(?, ?, ?, ?)"));
        q.addBindValue(c.action);
        q.addBindValue(c.account);
        // An empty role is bound as a typed NULL string rather than '', so the procedure sees no
        // role at all.
        q.addBindValue(c.role.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(c.role));
        // Only "add" and "password" carry a hash; every other action passes NULL.
        q.addBindValue(c.action == QLatin1String("add") || c.action == QLatin1String("password") ? QVariant(hash())
                                                                                               : QVariant(QMetaType::fromType<QString>()));
        EXPECT_FALSE(q.exec());
        EXPECT_TRUE(q.lastError().text().contains(QStringLiteral("kavrin_account: ") + QLatin1String(c.code)))
            << q.lastError().text().toStdString();
        EXPECT_EQ(accountsSnapshot(), before);
    }
}

// The five steps act in turn on one account, kvtest24_new, so each step's expected old_values is
// the state the previous step left. For example, "lock" finds locked=0 and writes locked=1, and
// "unlock" then finds locked=1.
TEST_F(AccountRulesTest, EachChangeOfAPersonsAccountIsAnAuditRowNamingWhoMadeIt) {
    QSqlDatabase db = connectAs(QStringLiteral("admin"));
    const QString admin = testAccount(QStringLiteral("admin"));
    // The audit table is emptied first, so the newest row after each call is that call's own.
    exec(QStringLiteral("delete from audit"));
    const struct {
        const char* action;
        const char* role;
        bool withHash;
        const char* oldValues;
        const char* newValues;
    } steps[] = {
        {"add", "kavrin_cashier", true, "", "role=kavrin_cashier"},
        {"password", nullptr, true, "role=kavrin_cashier; locked=0", "password=changed"},
        {"role", "kavrin_operator", false, "role=kavrin_cashier; locked=0", "role=kavrin_operator"},
        {"lock", nullptr, false, "role=kavrin_operator; locked=0", "locked=1"},
        {"unlock", nullptr, false, "role=kavrin_operator; locked=1", "locked=0"},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.action);
        QSqlQuery q(db);
        // The account name is fixed in the statement; only the action, role and hash vary per
        // step.
        q.prepare(QStringLiteral("CALL kavrin_account(?, 'kvtest24_new', ?, ?)"));
        q.addBindValue(QLatin1String(s.action));
        q.addBindValue(s.role ? QVariant(QLatin1String(s.role)) : QVariant(QMetaType::fromType<QString>()));
        q.addBindValue(s.withHash ? QVariant(hash()) : QVariant(QMetaType::fromType<QString>()));
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
        // The newest audit row is compared field by field: the account with its host cut at '@',
        // the table "accounts", the action in upper case, and a NULL old_values as ''. "add"
        // expects an empty old_values.
        EXPECT_EQ(scalar(QStringLiteral("select concat_ws('|', substring_index(account, '@', 1), table_name, row_key, action, "
                                        "ifnull(old_values, ''), new_values) from audit order by id desc limit 1"))
                      .toString(),
                  QStringList({admin, QStringLiteral("accounts"), QStringLiteral("kvtest24_new"),
                               QString::fromLatin1(s.action).toUpper(), QLatin1String(s.oldValues), QLatin1String(s.newValues)})
                      .join(u'|'));
    }
    // A hash starts with '*', so no '*' in any new_values shows that no password hash reached the
    // trail; a password step records only "password=changed".
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from audit where new_values like '%*%'")).toInt(), 0);  // no hash
}

}  // namespace
}  // namespace kavrin::test
