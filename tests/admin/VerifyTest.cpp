// kavrin-admin verify against the user.bin that the task server writes in file mode: a planted difference is
// found and named by subscriber, and --fix queues what the server's next pass needs to repair it.
#include "AdminFixture.h"
#include "../server/ServerTestSupport.h"
#include "TaskFiles.h"
#include "operations/SlotFileCheck.h"

#include <QFile>
#include <fstream>

using namespace ostrel;
using namespace ostrel::test;

namespace kavrin::test {
namespace {

// Fixture for verify. It runs the task server's TaskWorker in file mode beside kavrin-admin, so
// both work on one user file in folder().
class VerifyTest : public ServerDatabaseTest {
protected:
    void SetUp() override {
        ServerDatabaseTest::SetUp();
        loginFile_ = writeTestLoginFile(dir_.path());
        // userBin_ is the path of the file the worker writes and that verify and compare read.
        userBin_ = QString::fromStdString((folder() / kUserFileName).string());
        const auto sender = folder() / "Quorlin";
        // A shell script that exits 0 is placed under that name in the folder, with every owner
        // permission set.
        std::ofstream(sender) << "#!/bin/sh\nexit 0\n";
        std::filesystem::permissions(sender, std::filesystem::perms::owner_all);
    }
    // Closes all shared datasets so the next test opens them afresh.
    void TearDown() override { Datasets::shared().closeAll(); }

    std::unique_ptr<TaskWorker> startWorker() {
        // noPorts() together with folder() keeps the worker on the file and nothing else. begin
        // must succeed before drain can work.
        auto w = std::make_unique<TaskWorker>(fileModeConfig(), state_, odbc_, host_,
                                              noPorts(), folder());
        EXPECT_TRUE(w->begin());
        return w;
    }
    // Returns kavrin-admin's exit code. Only with fix set is --fix added, letting the same helper
    // check both modes.
    int verify(bool fix = false) {
        QStringList args{QStringLiteral("verify"), QStringLiteral("--user-bin"), userBin_};
        if (fix) args << QStringLiteral("--fix");
        return runAdmin(loginFile_, args);
    }
    QByteArray userBin() const {
        QFile f(userBin_);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }
    // ReadWrite does not truncate, so the bytes are overwritten in place and the file keeps its
    // length.
    void plant(int offset, const QByteArray& bytes) {
        QFile f(userBin_);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.seek(offset);
        f.write(bytes);
    }

    QString loginFile_;
    QString userBin_;
};

TEST_F(VerifyTest, FindsAPlantedDifferenceAndTheNextServerPassRepairsIt) {
    addStream(1, {{0, true, 300}});
    addPackage(7, 1000, {{1, 0x3}, {5, 0x10}});
    addSubscriber({.id = 11, .money = 900, .words = {{1, 0x1}, {62, 0x4000}}});
    addSubscriber({.id = 12, .money = 50, .lock = 0, .words = {{1, 0x1}}});  // its slot holds no channels
    addSubscriber({.id = 13, .money = 700, .packagePriority = 1, .packageId = 7});
    // reload queues one task per subscriber; the three drained tasks write the file verify starts
    // from.
    ASSERT_EQ(runAdmin(loginFile_, {QStringLiteral("reload")}), admin::kOk);
    auto worker = startWorker();
    EXPECT_EQ(drain(*worker), 3);
    EXPECT_EQ(verify(), admin::kOk);

    // Slot 1 (subscriber 11) loses money; slot 3 (subscriber 13, under its package) gains a channel.
    plant(4 + 128, QByteArray("\x01\x00\x00\x00", 4));
    plant(4 + 2 * 132 + 4 + 2 * 1, QByteArray("\x07\x00", 2));
    // compare works from the file's bytes alone. The differences come back in slot order, so
    // subscriber 11 comes before 13.
    const std::vector<SlotDifference> found = SlotFileCheck::compare(userBin());
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ((std::vector<int>{found[0].subscriberId, found[1].subscriberId}), (std::vector<int>{11, 13}));
    EXPECT_EQ(found[0].what, QStringLiteral("баланс 1 вместо 900"));
    EXPECT_EQ(found[1].what, QStringLiteral("каналы потоков 2"));
    // Without --fix the differences give kDifferences and nothing is queued.
    EXPECT_EQ(verify(), admin::kDifferences);
    EXPECT_EQ(queuedTaskCount(), 0) << "without --fix nothing is queued";

    // --fix exits kOk and queues one task per difference. Once the worker drains them, the file
    // matches the database again.
    EXPECT_EQ(verify(true), admin::kOk);
    EXPECT_EQ(queuedTaskCount(), 2);
    EXPECT_EQ(drain(*worker), 2);
    EXPECT_TRUE(SlotFileCheck::compare(userBin()).empty());
    EXPECT_EQ(verify(), admin::kOk);
}

TEST_F(VerifyTest, AFreedSlotMustBeEmptyAndTheHeaderCountTheSlots) {
    addSubscriber({.id = 21, .money = 100, .words = {{1, 0x1}}});
    addSubscriber({.id = 22, .money = 100, .words = {{1, 0x1}}});
    ASSERT_EQ(runAdmin(loginFile_, {QStringLiteral("reload")}), admin::kOk);
    auto worker = startWorker();
    EXPECT_EQ(drain(*worker), 2);
    // Freeing the slot only in the database leaves its old contents in the file.
    exec(QStringLiteral("update svobodnie_mesta set zanyat=0 where Id_mesta=2"));  // freed without its delete task
    plant(0, QByteArray("\x05\x00\x00\x00", 4));

    const std::vector<SlotDifference> found = SlotFileCheck::compare(userBin());
    ASSERT_EQ(found.size(), 2u);
    // Slot 0 stands for the header's slot count, which now reads 5 where the register has 2.
    EXPECT_EQ(found[0].slot, 0);
    EXPECT_EQ(found[0].what, QStringLiteral("в заголовке 5 мест вместо 2"));
    EXPECT_EQ(found[1].slot, 2);
    // Slot 2 is reported as not occupied, because a freed slot must be empty.
    EXPECT_FALSE(found[1].occupied);

    EXPECT_EQ(verify(true), admin::kOk);
    // One queued task is enough to clear both the header and the freed slot.
    EXPECT_EQ(drain(*worker), 1);
    EXPECT_TRUE(SlotFileCheck::compare(userBin()).empty());
}

}  // namespace
}  // namespace kavrin::test
