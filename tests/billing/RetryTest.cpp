// A writing transaction the database refuses for a passing reason is done again from its reads: a money
// operation that waited too long on another desk's lock goes through once that desk lets go, and one whose
// connection was killed goes through on a new connection to the next server of the list.
#include "BillingFixture.h"
#include "billing/MoneyOperation.h"
#include "data/Retry.h"
#include "startup/DatabaseConnection.h"
#include "support/TestDatabase.h"

#include <QSqlError>
#include <atomic>
#include <thread>

namespace kavrin::test {
namespace {

class RetryTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        addSubscriber({.id = 1, .money = 1000, .lock = 1});
        setRetryNotice([this](const QString& text) { notices_ << text; });
    }
    void TearDown() override {
        setRetryNotice({[](const QString&) {}});
        setReconnect({});
    }

    static MoneyResult payIn(const QString& units) {
        MoneyOperation operation;
        return operation.perform(MoneyRequest{.subscriberId = 1, .units = units, .kopecks = {}, .credit = true});
    }

    QStringList notices_;
};

TEST_F(RetryTest, LockWaitTimeOutIsRetriedUntilTheOtherDeskLetsGo) {
    exec(QStringLiteral("SET SESSION innodb_lock_wait_timeout = 1"));
    std::atomic<bool> locked = false;
    // Another desk holds the subscriber's row for about two lock waits.
    std::thread desk([&locked] {
        {
            QSqlDatabase other = openTestConnection(QStringLiteral("other-desk"));
            exec(QStringLiteral("START TRANSACTION"), other);
            exec(QStringLiteral("select money from abons where Id = 1 FOR UPDATE"), other);
            locked = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            exec(QStringLiteral("COMMIT"), other);
            other.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("other-desk"));
    });
    while (!locked) std::this_thread::yield();

    const MoneyResult result = payIn(QStringLiteral("5"));
    desk.join();

    EXPECT_EQ(result.status, MoneyResult::Done);
    EXPECT_EQ(intOf(QStringLiteral("select money from abons where Id = 1")), 1500);
    EXPECT_EQ(intOf(QStringLiteral("select count(*) from prihod_rashod where id_abona = 1")), 1);
    ASSERT_FALSE(notices_.isEmpty());
    EXPECT_TRUE(notices_.first().contains(QStringLiteral("повтор"))) << notices_.first().toStdString();
}

TEST_F(RetryTest, KilledConnectionIsMadeAgainToTheNextServerAndTheOperationDoneOnce) {
    // The program's own connection over a list whose first server does not exist.
    const DbParams p = testDbParams();
    DatabaseConnection& c = DatabaseConnection::shared();
    c.setHostName(QStringLiteral("127.0.0.1:1, %1:%2").arg(p.host).arg(p.port));
    c.setLogin(p.user, p.password);
    c.open();
    const int id = intOf(QStringLiteral("select CONNECTION_ID()"));

    QSqlDatabase other = openTestConnection(QStringLiteral("admin-desk"));
    exec(QStringLiteral("KILL CONNECTION %1").arg(id), other);
    const MoneyResult result = payIn(QStringLiteral("2"));

    EXPECT_EQ(result.status, MoneyResult::Done);
    EXPECT_NE(intOf(QStringLiteral("select CONNECTION_ID()")), id);
    EXPECT_EQ(scalar(QStringLiteral("select money from abons where Id = 1"), other).toInt(), 1200);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from prihod_rashod where id_abona = 1"), other).toInt(), 1);
    EXPECT_EQ(notices_.size(), 1);
}

TEST(ServerListTest, AddressesWithAndWithoutPorts) {
    const std::vector<std::pair<QString, QList<ServerEndpoint>>> cases{
        {QStringLiteral("10.0.0.5"), {{QStringLiteral("10.0.0.5"), 3306}}},
        {QStringLiteral("10.0.0.5:3307"), {{QStringLiteral("10.0.0.5"), 3307}}},
        {QStringLiteral(" a:1 , b ,c:70000,"),
         {{QStringLiteral("a"), 1}, {QStringLiteral("b"), 3306}, {QStringLiteral("c:70000"), 3306}}},
        {QStringLiteral("::1"), {{QStringLiteral("::1"), 3306}}},
        {QString(), {{QString(), 3306}}},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(parseServerList(text, 3306), expected) << text.toStdString();
}

}  // namespace
}  // namespace kavrin::test
