// Ostrel on the cluster: one server carries out the queue however many are started on its nodes, and a node
// killed under a server that drains the queue through it, into files or to a head-end, loses and repeats nothing.
#include "CTaskLink.h"
#include "ClusterFixture.h"
#include "HeadendSimulator.h"
#include "ServerTestSupport.h"

#include <QDir>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <future>
#include <map>

namespace kavrin::test {
namespace {

using ostrel::test::WorkerOnThread;

class OstrelClusterTest : public ClusterTest {
protected:
    void SetUp() override {
        ClusterTest::SetUp();
        if (IsSkipped()) return;
        // Each server's data source leads to the node named first and then to the others, in the order given.
        std::vector<ostrel::test::DataSource> sources;
        for (const auto& [name, nodes] : std::map<std::string, std::vector<int>>{{"Node1", {1}}, {"Node2", {2}},
                                                                                   {"Node231", {2, 3, 1}}})
            for (std::size_t i = 0; i < nodes.size(); ++i)
                sources.push_back({i ? name + "_" + std::to_string(i + 1) : name, QStringLiteral("127.0.0.1"),
                                   port(nodes[i])});
        // One folder for the whole run: the driver manager keeps what it read of odbc.ini.
        ostrel::test::useDataSources(QDir::tempPath() + QStringLiteral("/ostrel-cluster-odbc-%1").arg(basePort()),
                                     sources);
    }

    // `count` tasks for 100 slots, queued through node 1 in one statement: slot 1 + i % 100, record i.
    static void queueTasks(int count) {
        QStringList values;
        for (int i = 1; i <= count; ++i) values << QStringLiteral("(%1,%2,1,100)").arg(1 + i % 100).arg(i);
        exec(QStringLiteral("insert into zadaniya (n_mesta,n_Rec,n_zadaniya,count_mest) values ") + values.join(u','),
             node(1));
    }
    static std::vector<int> queuedIds() {
        std::vector<int> ids;
        for (QSqlQuery q = exec(QStringLiteral("select id from zadaniya order by id"), node(1)); q.next();)
            ids.push_back(q.value(0).toInt());
        return ids;
    }
    static bool waitForQueue(const std::function<bool(int)>& done, int timeoutMs) {
        for (int waited = 0; waited < timeoutMs; waited += 100) {
            if (done(intOf(QStringLiteral("select count(*) from zadaniya")))) return true;
            QThread::msleep(100);
        }
        return false;
    }
    static WorkerOnThread* server(const std::string& dataSource) {
        return new WorkerOnThread(dataSource, QStringLiteral("root"), QStringLiteral("kavrin"));
    }

    // Drains `tasks` tasks through `server`, whose data source leads to node 2 first; node 2 is killed after
    // `killAfter` of them and started again at the end.
    void drainThroughKilledNode(std::unique_ptr<WorkerOnThread> server, int tasks, int killAfter) {
        queueTasks(tasks);
        const std::vector<int> queued = queuedIds();
        server->start();
        ASSERT_TRUE(waitForQueue([&](int left) { return left <= tasks - killAfter; }, 120000))
            << "the server did not start";
        ASSERT_EQ(cluster({QStringLiteral("kill"), QStringLiteral("2")}), 0);
        EXPECT_TRUE(waitForQueue([](int left) { return left == 0; }, 240000));
        server->stop();

        const std::vector<std::pair<int, int>> done = server->done();
        std::vector<int> ids;
        std::map<int, int> lastOfSlot;
        for (const auto& [id, slot] : done) {
            ids.push_back(id);
            EXPECT_LT(lastOfSlot[slot], id) << "slot " << slot << " out of order";
            lastOfSlot[slot] = id;
        }
        std::sort(ids.begin(), ids.end());
        EXPECT_EQ(ids, queued) << "each task carried out once";
        const QStringList log = server->host.logLines();
        EXPECT_FALSE(log.filter(QStringLiteral("Потеряна связь с базой данных")).isEmpty()) << log.join(u'\n').toStdString();
        EXPECT_FALSE(log.filter(QStringLiteral("Связь с базой данных восстановлена")).isEmpty()) << log.join(u'\n').toStdString();

        ASSERT_EQ(cluster({QStringLiteral("start"), QStringLiteral("2")}), 0);
        closeNodes();
        expectNodesAgree();
    }
};

// Two servers started at the same moment on two nodes: the named lock of each node is its own and both
// claim the queue at once, yet only one of them carries it out, and each task once.
TEST_F(OstrelClusterTest, TwoServersOnTwoNodesCarryOutEachTaskOnce) {
    constexpr int kTasks = 1000;
    queueTasks(kTasks);
    const auto starting = [](const char* dataSource) {
        return std::async(std::launch::async, [dataSource] { return std::unique_ptr<WorkerOnThread>(server(dataSource)); });
    };
    auto onNode1 = starting("Node1"), onNode2 = starting("Node2");
    std::unique_ptr<WorkerOnThread> servers[] = {onNode1.get(), onNode2.get()};
    for (auto& s : servers) s->start();
    EXPECT_TRUE(waitForQueue([](int left) { return left == 0; }, 240000));
    for (auto& s : servers) s->stop();
    const std::size_t first = servers[0]->done().size(), second = servers[1]->done().size();
    EXPECT_EQ(first + second, std::size_t(kTasks));
    EXPECT_TRUE(first == 0 || second == 0) << first << " and " << second;
    const QString waiting = QStringLiteral("Очередь заданий обслуживает другой Ostrel");
    EXPECT_EQ(servers[0]->host.logLines().filter(waiting).size() + servers[1]->host.logLines().filter(waiting).size(), 1);
    expectNodesAgree();
}

// The node a server drains the queue through is killed: the server carries on through the next node of its
// data sources, every task is carried out once and those of one slot in their order, and the node, started
// again, holds what the others hold.
TEST_F(OstrelClusterTest, NodeKilledUnderTheServerLosesAndRepeatsNothing) {
    drainThroughKilledNode(std::unique_ptr<WorkerOnThread>(server("Node231")), 2000, 300);
}

// The same with a head-end on the line at its real speed, where the next frame goes out before the task before
// it is deleted: the device receives each task once.
TEST_F(OstrelClusterTest, NodeKilledUnderTheServerSendsNoTaskTwiceToTheDevice) {
    QTemporaryDir line;
    ASSERT_TRUE(line.isValid());
    headend::Simulator::Options options;
    options.directory = line.path().toStdString();
    options.paced = true;
    headend::DeviceConfig device;
    device.capacity = 100;
    options.devices = {device};
    headend::Simulator sim(options);
    ASSERT_TRUE(sim.start());
    // The port library finds COM1 in the working directory.
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(line.path().toStdString());
    const auto back = qScopeGuard([&previous] { std::filesystem::current_path(previous); });
    constexpr int kTasks = 400;
    drainThroughKilledNode(std::make_unique<WorkerOnThread>("Node231", QStringLiteral("root"), QStringLiteral("kavrin"),
                                                            ostrel::test::deviceModeConfig(sim.portIndex(), device.address),
                                                            ostrel::serialLinkFactory()),
                           kTasks, 100);
    std::map<int, int> framesOfRecord;
    for (const auto& packet : sim.state().taskPackets) ++framesOfRecord[packet[9] | packet[10] << 8];
    EXPECT_EQ(framesOfRecord.size(), std::size_t(kTasks));
    for (const auto& [record, frames] : framesOfRecord) EXPECT_EQ(frames, 1) << "record " << record;
}

}  // namespace
}  // namespace kavrin::test
