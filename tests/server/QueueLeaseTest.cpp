// The queue's lease (table ostrel_lease), which keeps a second Ostrel waiting on another node of a cluster where
// the named lock cannot see it: whom a lease row lets take the queue, a lease taken over under a working server,
// renewals refused (the fence), the release at a stop, and a database without the table.
#include "ServerTestSupport.h"

#include <QThread>

using namespace ostrel;
using namespace ostrel::test;
using kavrin::test::exec;
using kavrin::test::scalar;

namespace {

class OstrelQueueLease : public ServerDatabaseTest {
protected:
    std::unique_ptr<TaskWorker> startLeasedWorker(int leaseS = 30) {
        ServerConfig config = fileModeConfig();
        config.LeaseS = leaseS;
        config.FirstPauseMs = 50;
        host_.unattended_ = true;
        return startWorker(config);
    }
    // The row as another server left it: `node` is where it took it (this server: its named lock is gone).
    static void leaseHeldBy(const QString& holder, const QString& node, int secondsAgo) {
        exec(QStringLiteral("update ostrel_lease set holder = '%1', node = %2, renewed_at = NOW(6) - INTERVAL %3 SECOND "
                            "where id = 1")
                 .arg(holder, node)
                 .arg(secondsAgo));
    }
    static QString holder() { return scalar(QStringLiteral("select holder from ostrel_lease where id = 1")).toString(); }
    QString log() const { return host_.logLines().join(u'\n'); }
};

const QString kThisServer = QStringLiteral("CONCAT(@@hostname, ':', @@port)");
const QString kOtherNode = QStringLiteral("'node2:3306'");

}  // namespace

TEST_F(OstrelQueueLease, WhomTheRowLetsTakeTheQueue) {
    const struct {
        const char* name;
        QString holder, node;
        int secondsAgo;
        bool takes;
    } cases[] = {
        {"free", QString(), QStringLiteral("''"), 0, true},
        {"renewed on another node", QStringLiteral("other:1:a"), kOtherNode, 5, false},
        {"run out on another node", QStringLiteral("other:1:a"), kOtherNode, 31, true},
        {"taken on this server, whose lock is gone", QStringLiteral("other:1:a"), kThisServer, 5, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        leaseHeldBy(c.holder, c.node, c.secondsAgo);
        queueTask({.nMesta = 1, .nRec = 1, .type = 1, .countMest = 1});
        {
            auto worker = startLeasedWorker();
            EXPECT_EQ(worker->pass(), c.takes ? TaskWorker::Pass::Task : TaskWorker::Pass::Failed);
            EXPECT_EQ(queuedTaskCount(), c.takes ? 0 : 1);
            if (!c.takes) {
                EXPECT_TRUE(log().contains(QStringLiteral(
                    "Очередь заданий обслуживает другой Ostrel на этой базе данных (other:1:a); ожидание")))
                    << log().toStdString();
                EXPECT_EQ(holder(), c.holder);
            }
            worker->end();
        }
        // A stop gives the queue up at once; a row it never held stays as it was.
        EXPECT_EQ(holder(), c.takes ? QString() : c.holder);
        exec(QStringLiteral("delete from zadaniya"));
    }
}

// Another server took the queue over while this one was held up (its lease ran out): this one notices at its
// next renewal and sends nothing more.
TEST_F(OstrelQueueLease, ALeaseTakenOverStopsTheServer) {
    auto worker = startLeasedWorker(/*leaseS=*/3);
    queueTask({.id = 1, .nMesta = 1, .nRec = 1, .type = 1, .countMest = 2});
    ASSERT_EQ(worker->pass(), TaskWorker::Pass::Task);
    const QString mine = holder();
    EXPECT_FALSE(mine.isEmpty());

    leaseHeldBy(QStringLiteral("other:2:b"), kOtherNode, 0);
    queueTask({.id = 2, .nMesta = 2, .nRec = 2, .type = 1, .countMest = 2});
    QThread::msleep(600);  // a renewal is due
    EXPECT_EQ(worker->pass(), TaskWorker::Pass::Failed);
    EXPECT_EQ(worker->pass(), TaskWorker::Pass::Failed);
    EXPECT_EQ(queuedTaskIds(), std::vector<int>{2});
    EXPECT_TRUE(log().contains(QStringLiteral("Очередь заданий перешла к другому Ostrel (other:2:b): задания не отправляются")))
        << log().toStdString();
    worker->end();
    EXPECT_EQ(holder(), QStringLiteral("other:2:b"));
}

// Renewals refused (as a cluster refuses a conflicting commit): once the last renewal is older than half the
// lease, no task goes out, though the row still names this server; renewed again, the server carries on.
TEST_F(OstrelQueueLease, NoTaskGoesOutOnALeaseThatMayHaveRunOut) {
    auto worker = startLeasedWorker(/*leaseS=*/2);
    exec(QStringLiteral("create trigger refuse_renewal before update on ostrel_lease for each row "
                        "signal sqlstate '40001' set mysql_errno = 1213, message_text = 'Deadlock found'"));
    for (int i = 1; i <= 3; ++i) queueTask({.id = i, .nMesta = unsigned(i), .nRec = 1, .type = 1, .countMest = 3});
    QThread::msleep(1100);  // more than half the lease since it was taken
    for (int i = 0; i < 3; ++i) EXPECT_EQ(worker->pass(), TaskWorker::Pass::Failed);
    EXPECT_EQ(queuedTaskCount(), 3);
    EXPECT_EQ(host_.logLines().filter(QStringLiteral("Право на очередь заданий не продлено вовремя")).size(), 1)
        << log().toStdString();

    exec(QStringLiteral("drop trigger refuse_renewal"));
    EXPECT_EQ(drain(*worker), 3);
    worker->end();
}

// A database from before the table: the named lock alone guards the queue, which is said once.
TEST_F(OstrelQueueLease, WithoutTheTableTheNamedLockAloneGuards) {
    exec(QStringLiteral("drop table ostrel_lease"));
    auto worker = startLeasedWorker();
    for (int i = 1; i <= 3; ++i) queueTask({.nMesta = unsigned(i), .nRec = unsigned(i), .type = 1, .countMest = 3});
    EXPECT_EQ(drain(*worker), 3);
    worker->end();
    EXPECT_EQ(host_.logLines().filter(QStringLiteral("ostrel_lease недоступна")).size(), 1) << log().toStdString();
}
