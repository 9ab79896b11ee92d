// The system on a three-node Galera cluster that the test run starts (scripts/cluster, on ports of its own):
// programs working on different nodes at once, and a node killed under a charging pass or an import. Each
// time every payment is booked once, every balance equals its journal, each day is charged once, and the
// three nodes end up holding the same data.
#include "admin/AdminCommands.h"
#include "data/BoundWrite.h"
#include "data/Retry.h"
#include "startup/DatabaseConnection.h"
#include "ClusterFixture.h"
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
