// The server's state row for the operators' status bars (table ostrel_state): written at start, after tasks,
// on a fault and at the stop; only by the server that holds the queue; and a database without the table does
// not stop the work.
#include "ServerTestSupport.h"
#include "TaskFiles.h"

#include <fstream>

using namespace ostrel;
using namespace ostrel::test;
using kavrin::test::exec;
using kavrin::test::scalar;

namespace {

class OstrelStateRow : public ServerDatabaseTest {
protected:
    static QVariant column(const char* name) {
        return scalar(QStringLiteral("select %1 from ostrel_state where id = 1").arg(QLatin1String(name)));
    }
    static int rows() { return scalar(QStringLiteral("select count(*) from ostrel_state")).toInt(); }
    // True when the row was written at or after `since` (a NOW() of the database, read earlier).
    static bool writtenSince(const QString& since) {
        return scalar(QStringLiteral("select updated_at >= '%1' from ostrel_state where id = 1").arg(since)).toInt() == 1;
    }
    static QString now() { return scalar(QStringLiteral("select now()")).toDateTime().toString(Qt::ISODate); }
};

}  // namespace

TEST_F(OstrelStateRow, WrittenAtStartAfterTheTasksAndAtTheStop) {
    const QString before = now();
    auto worker = startWorker();
    ASSERT_EQ(rows(), 1);
    EXPECT_TRUE(writtenSince(before));
    EXPECT_EQ(column("running").toInt(), 1);
    EXPECT_EQ(column("mode").toString(), QStringLiteral("files"));
    EXPECT_TRUE(column("port").isNull());
    EXPECT_EQ(column("folder").toString(), QString::fromStdString(folder().string()));
    EXPECT_EQ(column("database_up").toInt(), 1);
    EXPECT_EQ(column("fault").toInt(), 0);
    EXPECT_TRUE(column("last_task_id").isNull());

    queueTask({.id = 7, .nMesta = 1, .nRec = 1, .type = 1, .countMest = 2});
    queueTask({.id = 8, .nMesta = 2, .nRec = 2, .type = 1, .countMest = 2});
    EXPECT_EQ(worker->pass(), TaskWorker::Pass::Task);
    EXPECT_EQ(worker->pass(), TaskWorker::Pass::Task);
    EXPECT_EQ(worker->pass(), TaskWorker::Pass::Idle);  // an empty queue brings the row up to date at once
    EXPECT_EQ(column("last_task_id").toInt(), 8);
    EXPECT_EQ(column("waiting").toInt(), 0);
    EXPECT_EQ(scalar(QStringLiteral("select last_task_at between '%1' and now() from ostrel_state").arg(before)).toInt(), 1);

    worker->end();
    EXPECT_EQ(column("running").toInt(), 0);
    EXPECT_EQ(column("last_task_id").toInt(), 8);

    // The next start says it runs again and keeps the last task done until it does one of its own.
    ServerState state;
    TaskWorker again(fileModeConfig(), state, odbc_, host_, noPorts(), folder());
    ASSERT_TRUE(again.begin());
    EXPECT_EQ(column("running").toInt(), 1);
    EXPECT_EQ(column("last_task_id").toInt(), 8);
    EXPECT_FALSE(column("last_task_at").isNull());
    EXPECT_EQ(rows(), 1);
}

// A fault the service waits out is in the row while it lasts; its text stays as the last error afterwards.
TEST_F(OstrelStateRow, AFaultIsShownWhileItLasts) {
    host_.unattended_ = true;
    const auto sender = folder() / "Quorlin";  // one that delivers, so that the file error stays the last one
    std::ofstream(sender) << "#!/bin/sh\nexit 0\n";
    std::filesystem::permissions(sender, std::filesystem::perms::owner_all);
    auto worker = startWorker();
    EXPECT_EQ(worker->pass(), TaskWorker::Pass::Idle);
    std::filesystem::remove(folder() / kProgFileName);
    std::filesystem::create_directory(folder() / kProgFileName);
    queueTask({.type = 3, .words = {{64, 1}}});
    EXPECT_EQ(worker->pass(), TaskWorker::Pass::Failed);
    EXPECT_EQ(column("fault").toInt(), 1);
    EXPECT_EQ(column("running").toInt(), 1);
    const QString error = column("last_error").toString();
    EXPECT_TRUE(error.startsWith(QStringLiteral("Ошибка записи в файл prog.bin"))) << error.toStdString();
    EXPECT_FALSE(column("last_error_at").isNull());

    std::filesystem::remove(folder() / kProgFileName);
    EXPECT_EQ(worker->pass(), TaskWorker::Pass::Task);
    EXPECT_EQ(worker->pass(), TaskWorker::Pass::Idle);
    EXPECT_EQ(column("fault").toInt(), 0);
    EXPECT_EQ(column("last_error").toString(), error);
}

// While another Ostrel holds the queue, this one leaves the row alone: the row is the working server's.
TEST_F(OstrelStateRow, OnlyTheServerHoldingTheQueueWritesIt) {
    QSqlDatabase other = kavrin::test::openTestConnection(QStringLiteral("other_ostrel"));
    ASSERT_EQ(scalar(QStringLiteral("select get_lock('ostrel_zadaniya', 0)"), other).toInt(), 1);
    host_.unattended_ = true;
    auto worker = startWorker();
    EXPECT_EQ(worker->pass(), TaskWorker::Pass::Failed);
    EXPECT_EQ(rows(), 0);

    scalar(QStringLiteral("select release_lock('ostrel_zadaniya')"), other);
    EXPECT_EQ(worker->pass(), TaskWorker::Pass::Idle);
    EXPECT_EQ(column("running").toInt(), 1);
}

// A database from before the table: the tasks are carried out as ever and the missing table is logged once.
TEST_F(OstrelStateRow, WithoutTheTableTheWorkGoesOn) {
    exec(QStringLiteral("drop table ostrel_state"));
    auto worker = startWorker();
    for (int i = 1; i <= 3; ++i) queueTask({.nMesta = unsigned(i), .nRec = unsigned(i), .type = 1, .countMest = 3});
    EXPECT_EQ(drain(*worker), 3);
    worker->end();
    EXPECT_EQ(queuedTaskCount(), 0);
    EXPECT_TRUE(host_.messages().isEmpty());
    EXPECT_EQ(host_.logLines().filter(QStringLiteral("нет таблицы ostrel_state")).size(), 1)
        << host_.logLines().join(QLatin1Char('\n')).toStdString();
}
