// The system on a three-node Galera cluster that the test run starts (scripts/cluster, on ports of its own):
// programs working on different nodes at once, and a node killed under a charging pass or an import. Each
// time every payment is booked once, every balance equals its journal, each day is charged once, and the
// three nodes end up holding the same data.
#include "admin/AdminCommands.h"
#include "data/BoundWrite.h"
#include "data/Retry.h"
#include "startup/DatabaseConnection.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QTemporaryDir>
#include <QThread>
#include <future>
#include <thread>

namespace kavrin::test {
namespace {

const QString kProvider = QStringLiteral("/usr/lib/galera/libgalera_smm.so");

int basePort() { return qEnvironmentVariableIntValue("KAVRIN_TEST_CLUSTER_PORT") ?: 4311; }
int galeraPort() { return qEnvironmentVariableIntValue("KAVRIN_TEST_CLUSTER_GALERA_PORT") ?: 4321; }
int port(int node) { return basePort() + node - 1; }
QString address(int node) { return QStringLiteral("127.0.0.1:%1").arg(port(node)); }

QProcessEnvironment clusterEnvironment() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString dir = qEnvironmentVariable("KAVRIN_TEST_CLUSTER_DIR");
    env.insert(QStringLiteral("KAVRIN_CLUSTER_DIR"),
               dir.isEmpty() ? QDir::current().absoluteFilePath(QStringLiteral("cluster-test")) : dir);
    env.insert(QStringLiteral("KAVRIN_CLUSTER_PORT"), QString::number(basePort()));
    env.insert(QStringLiteral("KAVRIN_CLUSTER_GALERA_PORT"), QString::number(galeraPort()));
    env.insert(QStringLiteral("KAVRIN_CLUSTER_SAMPLE"), QStringLiteral("0"));
    env.insert(QStringLiteral("KAVRIN_DB_PASSWORD"), QStringLiteral("kavrin"));
    return env;
}

// scripts/cluster with the given arguments; its exit code.
int cluster(const QStringList& args) {
    QProcess p;
    p.setProcessEnvironment(clusterEnvironment());
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(sourcePath(QStringLiteral("scripts/cluster")), args);
    if (!p.waitForFinished(300000)) return -1;
    return p.exitCode();
}

// A connection named `name` to node n, opened (made when missing).
QSqlDatabase openNode(const QString& name, int n) {
    QSqlDatabase db = QSqlDatabase::contains(name) ? QSqlDatabase::database(name, false)
                                                   : QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), name);
    if (db.isOpen()) return db;
    db.setHostName(QStringLiteral("127.0.0.1"));
    db.setPort(port(n));
    db.setUserName(QStringLiteral("root"));
    db.setPassword(QStringLiteral("kavrin"));
    db.setDatabaseName(QStringLiteral("kavrin"));
    EXPECT_TRUE(db.open()) << db.lastError().text().toStdString();
    return db;
}

// The test's own connection to a node; its reads wait for the cluster's latest commits.
QSqlDatabase node(int n) {
    const QString name = QStringLiteral("node%1").arg(n);
    const bool fresh = !QSqlDatabase::contains(name) || !QSqlDatabase::database(name, false).isOpen();
    QSqlDatabase db = openNode(name, n);
    if (fresh) exec(QStringLiteral("SET SESSION wsrep_sync_wait = 1"), db);
    return db;
}

void closeNodes() {
    for (int n = 1; n <= 3; ++n)
        if (QSqlDatabase::contains(QStringLiteral("node%1").arg(n))) QSqlDatabase::database(QStringLiteral("node%1").arg(n), false).close();
}

int intOf(const QString& sql, int n = 1) { return scalar(sql, node(n)).toInt(); }

struct ProgramRun {
    int exitCode = -1;
    QString err;
};

// kavrin-admin against the given servers, as the scheduler starts it.
void startAdmin(QProcess& p, const QString& folder, const QString& hosts, const QStringList& args) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KAVRIN_USER"), QStringLiteral("root"));
    env.insert(QStringLiteral("KAVRIN_PASSWORD"), QStringLiteral("kavrin"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("ru_RU.UTF-8"));  // the import files' dates
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(folder);
    p.start(QStringLiteral(KAVRIN_ADMIN_PROGRAM), QStringList{QStringLiteral("--host"), hosts} + args);
}
ProgramRun finishAdmin(QProcess& p) {
    EXPECT_TRUE(p.waitForFinished(240000));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    if (!err.isEmpty()) std::cout << err.toStdString() << std::endl;  // the retries it reported
    return {p.exitCode(), err};
}

class ClusterTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (QFile::exists(kProvider)) ASSERT_EQ(cluster({QStringLiteral("up")}), 0);
    }
    static void TearDownTestSuite() {
        closeNodes();
        if (QFile::exists(kProvider)) cluster({QStringLiteral("down")});
    }

    void SetUp() override {
        if (!QFile::exists(kProvider)) GTEST_SKIP() << "Galera is not installed";
        ASSERT_EQ(cluster({QStringLiteral("up")}), 0);  // a node an earlier test left stopped comes back
        closeNodes();
        {
            QSqlDatabase admin = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), QStringLiteral("cluster-admin"));
            admin.setHostName(QStringLiteral("127.0.0.1"));
            admin.setPort(port(1));
            admin.setUserName(QStringLiteral("root"));
            admin.setPassword(QStringLiteral("kavrin"));
            ASSERT_TRUE(admin.open()) << admin.lastError().text().toStdString();
            exec(QStringLiteral("DROP DATABASE IF EXISTS kavrin"), admin);
            exec(QStringLiteral("CREATE DATABASE kavrin CHARACTER SET utf8mb4"), admin);
            admin.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("cluster-admin"));
        runSqlFile(node(1), sourcePath(QStringLiteral("sql/schema.sql")));
        ASSERT_TRUE(dir_.isValid());
    }

    // n subscribers on stream 1, switched on, with balances from 500 kopecks up; their starting balances are
    // kept aside for the journal check. Daily charging, last charged `days` days ago, nothing cut at zero.
    void subscribers(int n, int days) {
        QSqlDatabase db = node(1);
        exec(QStringLiteral("insert into kanals (NStream, kod_0, cena_0, kod_1, cena_1) values (1, 1, 300, 1, 200)"), db);
        for (int from = 1; from <= n; from += 5000) {
            QStringList values;
            for (int id = from; id < from + 5000 && id <= n; ++id)
                values << QStringLiteral("(%1,'A%1',1,%2,%3)").arg(id).arg(500 + 7 * id).arg(id % 3 + 1);
            exec(QStringLiteral("insert into abons (Id, Name1, `lock`, money, `64_1`) values ") + values.join(u','), db);
        }
        exec(QStringLiteral("insert into svobodnie_mesta (Id_mesta, zanyat, id_abona) select Id, 1, Id from abons"), db);
        exec(QStringLiteral("create table start_balance (id INT PRIMARY KEY, money INT) select Id as id, money from abons"), db);
        exec(QStringLiteral("update config set autospisanie=0, use_coef=0, use_auto_backup=0, use_auto_null=0, "
                            "billing_interval=1"), db);
        exec(QStringLiteral("update spisanie set date=CURDATE() - INTERVAL %1 DAY").arg(days), db);
    }

    QString writeFile(const QString& name, const QStringList& lines) {
        QFile f(dir_.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write((lines.join(u'\n') + u'\n').toUtf8());
        return f.fileName();
    }
    // `count` payments of 1,50 to subscribers spread over 1..n.
    QString paymentsFile(int count, int n) {
        QStringList lines;
        for (int i = 0; i < count; ++i) lines << QStringLiteral("%1;1,50;01.03.2024").arg(i * 7 % n + 1);
        return writeFile(QStringLiteral("payments.txt"), lines);
    }

    // Every balance equals its starting balance plus its journal; every payment booked once; one mark per day.
    void expectBooksBalance(int payments, int days, int n = 1) {
        EXPECT_EQ(intOf(QStringLiteral("select count(*) from abons a join start_balance b on b.id = a.Id left join "
                                       "(select id_abona, sum(summa) s from prihod_rashod group by id_abona) j on "
                                       "j.id_abona = a.Id where a.money <> b.money + coalesce(j.s, 0)"), n), 0);
        EXPECT_EQ(intOf(QStringLiteral("select count(*) from prihod_rashod where tip_operacii = 1"), n), payments);
        EXPECT_EQ(intOf(QStringLiteral("select count(*) from spisanie"), n), days + 1);
        EXPECT_EQ(intOf(QStringLiteral("select count(distinct date) from spisanie"), n), days + 1);
        EXPECT_EQ(intOf(QStringLiteral("select max(date) = CURDATE() from spisanie"), n), 1);
    }

    // The three nodes hold the same rows.
    void expectNodesAgree() {
        const QString tables = QStringLiteral("abons, prihod_rashod, spisanie, zadaniya, svobodnie_mesta, tmp_ot4et");
        QStringList sums;
        for (int n = 1; n <= 3; ++n) {
            QSqlDatabase db = node(n);
            scalar(QStringLiteral("select count(*) from abons"), db);  // waits for the node to apply all commits
            QStringList one;
            for (QSqlQuery q = exec(QStringLiteral("CHECKSUM TABLE ") + tables, db); q.next();) one << q.value(1).toString();
            sums << one.join(u',');
        }
        EXPECT_EQ(sums[1], sums[0]);
        EXPECT_EQ(sums[2], sums[0]);
    }

    // Waits until the query on node 1 gives a positive number (some work committed); false after two minutes.
    static bool committed(const QString& sql) {
        for (int i = 0; i < 2400; ++i) {
            if (intOf(sql) > 0) return true;
            QThread::msleep(50);
        }
        return false;
    }

    QTemporaryDir dir_;
};

TEST_F(ClusterTest, TwoChargesOnTwoNodesChargeOnce) {
    subscribers(3000, 1);
    QProcess first, second;
    startAdmin(first, dir_.path(), address(1), {QStringLiteral("charge")});
    startAdmin(second, dir_.path(), address(2), {QStringLiteral("charge")});
    const ProgramRun a = finishAdmin(first);
    const ProgramRun b = finishAdmin(second);
    for (const ProgramRun& r : {a, b})
        EXPECT_TRUE(r.exitCode == admin::kOk || r.exitCode == admin::kChargeBusy) << r.err.toStdString();
    EXPECT_EQ(intOf(QStringLiteral("select count(*) from prihod_rashod where tip_operacii = 2")), 3000);
    EXPECT_EQ(intOf(QStringLiteral("select count(distinct id_abona) from prihod_rashod")), 3000);
    expectBooksBalance(0, 1);
    expectNodesAgree();
}

// A charge of two days on node 1, payments imported on node 2 and subscribers' details changed on node 3,
// started together and a little apart: the programs cancel each other's transactions (retries in their logs),
// and still every payment, charge and change is stored once and whole.
TEST_F(ClusterTest, ChargePaymentsAndEditsOnThreeNodesAtOnce) {
    for (int offsetMs : {0, 400}) {
        SCOPED_TRACE(offsetMs);
        if (offsetMs) SetUp();
        const int n = 3000;
        subscribers(n, 2);
        const QString payments = paymentsFile(2000, n);
        QStringList edits;
        for (int id = 1; id <= n; id += 9) edits << QStringLiteral("%1;Изменён %1;;;;;;;;555%1;;;;;").arg(id);
        const QString changes = writeFile(QStringLiteral("changes.txt"), edits);

        QProcess charge, import, edit;
        startAdmin(charge, dir_.path(), address(1), {QStringLiteral("charge")});
        QThread::msleep(offsetMs);
        startAdmin(import, dir_.path(), address(2), {QStringLiteral("import"), QStringLiteral("payments"), payments});
        startAdmin(edit, dir_.path(), address(3), {QStringLiteral("import"), QStringLiteral("modify"), changes});
        for (QProcess* p : {&charge, &import, &edit}) {
            const ProgramRun r = finishAdmin(*p);
            EXPECT_EQ(r.exitCode, admin::kOk) << r.err.toStdString();
        }
        expectBooksBalance(2000, 2);
        EXPECT_EQ(intOf(QStringLiteral("select count(*) from abons where Name1 like 'Изменён %'")), int(edits.size()));
        expectNodesAgree();
    }
}

// A node cancels a local transaction whose rows another node's commit needs; while a bulk write of the
// transaction waits for a row, the server answers that write with success and no rows. The write must fail as
// the conflict it is, so that nothing after it commits on its own.
TEST_F(ClusterTest, BulkWriteOfACancelledTransactionFailsAsAConflict) {
    subscribers(2, 0);
    DatabaseConnection& client = DatabaseConnection::shared();
    client.setHostName(address(2));
    client.setLogin(QStringLiteral("root"), QStringLiteral("kavrin"));
    client.open();

    std::promise<void> held;
    std::thread otherDesks([&held] {
        // A desk on node 2 holds subscriber 2; once the client waits for it, node 1 commits a change of
        // subscriber 1, which the client has changed, and the desk lets go.
        {
            QSqlDatabase desk = openNode(QStringLiteral("desk"), 2);
            QSqlDatabase first = openNode(QStringLiteral("first"), 1);
            exec(QStringLiteral("START TRANSACTION"), desk);
            exec(QStringLiteral("update abons set Name1 = 'held' where Id = 2"), desk);
            held.set_value();
            QThread::msleep(1000);
            exec(QStringLiteral("update abons set money = money + 1000 where Id = 1"), first);
            QThread::msleep(1000);
            exec(QStringLiteral("ROLLBACK"), desk);
            desk.close();
            first.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("desk"));
        QSqlDatabase::removeDatabase(QStringLiteral("first"));
    });
    held.get_future().wait();
    try {
        Transaction transaction;
        execSql(QStringLiteral("update abons set money = money + 1 where Id = 1"));
        execWrite(QStringLiteral("update abons set money = money + ? where Id = ?"), {1, 2});
        execSql(QStringLiteral("insert into prihod_rashod (id_abona, tip_operacii, summa) values (2, 1, 1)"));
        transaction.commit();
        ADD_FAILURE() << "the cancelled transaction was taken as written";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(classifyRefusal(e), Refusal::Passing) << e.text().toStdString();
    }
    otherDesks.join();
    client.close();
    EXPECT_EQ(scalar(QStringLiteral("select group_concat(a.money - b.money order by a.Id) from abons a join "
                                    "start_balance b on b.id = a.Id"), node(1)).toString(),
              QStringLiteral("1000,0"));
    EXPECT_EQ(intOf(QStringLiteral("select count(*) from prihod_rashod")), 0);
}

// The node a charge works on is killed in the middle of a pass: the charge carries on through another node,
// and the node, started again, catches up.
TEST_F(ClusterTest, NodeKilledDuringAChargeIsLeftBehind) {
    subscribers(15000, 2);
    QProcess charge;
    startAdmin(charge, dir_.path(), address(2) + u',' + address(3) + u',' + address(1), {QStringLiteral("charge")});
    ASSERT_TRUE(committed(QStringLiteral("select count(*) > 1 from spisanie")));  // the second pass is under way
    ASSERT_EQ(cluster({QStringLiteral("kill"), QStringLiteral("2")}), 0);
    const ProgramRun r = finishAdmin(charge);
    EXPECT_EQ(r.exitCode, admin::kOk) << r.err.toStdString();
    expectBooksBalance(0, 2);
    ASSERT_EQ(cluster({QStringLiteral("start"), QStringLiteral("2")}), 0);
    closeNodes();
    expectNodesAgree();
}

TEST_F(ClusterTest, NodeKilledDuringAnImportIsLeftBehind) {
    const int n = 10000;
    subscribers(n, 0);
    const QString payments = paymentsFile(10000, n);
    QProcess import;
    startAdmin(import, dir_.path(), address(3) + u',' + address(1),
               {QStringLiteral("import"), QStringLiteral("payments"), payments});
    ASSERT_TRUE(committed(QStringLiteral("select count(*) from prihod_rashod where tip_operacii = 1")));
    ASSERT_EQ(cluster({QStringLiteral("kill"), QStringLiteral("3")}), 0);
    const ProgramRun r = finishAdmin(import);
    EXPECT_EQ(r.exitCode, admin::kOk) << r.err.toStdString();
    expectBooksBalance(10000, 0);
    ASSERT_EQ(cluster({QStringLiteral("start"), QStringLiteral("3")}), 0);
    closeNodes();
    expectNodesAgree();
}

}  // namespace
}  // namespace kavrin::test
