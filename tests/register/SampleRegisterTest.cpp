// The sample register a fresh installation starts with is consistent: every sample subscriber's first edit
// reaches the head-end as exactly one task, without a database-fault message.
#include "RegisterFixture.h"

#include <QProcess>
#include <QProcessEnvironment>

using namespace kavrin;
using namespace kavrin::test;

namespace {

// `scripts/db reset --sample` on the test run's server, as a new operator's installation is made.
void resetWithSample() {
    QProcess db;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KAVRIN_DB_PORT"), QString::number(testDbParams().port));
    db.setProcessEnvironment(env);
    db.start(sourcePath(QStringLiteral("scripts/db")), {QStringLiteral("reset"), QStringLiteral("--sample")});
    ASSERT_TRUE(db.waitForFinished(120000));
    ASSERT_EQ(db.exitCode(), 0) << db.readAllStandardError().toStdString();
    QSqlQuery(QSqlDatabase::database()).exec(QStringLiteral("USE kavrin"));
}

}  // namespace

TEST_F(RegisterTest, EverySampleSubscribersFirstEditQueuesOneTask) {
    resetWithSample();
    openRegister();
    std::vector<std::pair<int, int>> slotOf;  // subscriber, slot
    for (const auto& [slot, occupied, id] : slotMap()) slotOf.emplace_back(id, slot);
    ASSERT_EQ(static_cast<int>(slotOf.size()), scalar(QStringLiteral("select count(*) from abons")).toInt());

    for (const auto& [id, slot] : slotOf) {
        ASSERT_TRUE(ds->abons.locate(QStringLiteral("Id"), id));
        const bool on = ds->abons.value(QStringLiteral("lock")).toInt() == 1;
        // A switched-off subscriber's edit reaches the head-end once it is switched on.
        if (on) ds->abons.setValue(QStringLiteral("Tel"), QStringLiteral("112233"));
        else ds->abons.setValue(QStringLiteral("lock"), 1);
        ds->abons.post();
        EXPECT_TRUE(dialogs.messages().isEmpty()) << "subscriber " << id << ": " << dialogs.messages().join('\n').toStdString();
        const std::vector<TaskRow> tasks = queuedTasks();
        ASSERT_EQ(tasks.size(), 1u) << "subscriber " << id;
        EXPECT_EQ(tasks[0][0], slot);
        EXPECT_EQ(tasks[0][1], id);
        EXPECT_EQ(tasks[0][2], 1);
        EXPECT_EQ(tasks[0][3], static_cast<qint64>(slotOf.size()));
        exec(QStringLiteral("delete from zadaniya"));
    }
}
