// An import's send whose connection went while it committed (a cluster node going down): the import asks the
// database, on the new connection, whether the send went through, and neither books those lines again nor stops
// when it did; when it cannot tell, it stops and names the lines to check.
#include "data/Retry.h"
#include "data/Sql.h"
#include "io/ImportRun.h"

#include <gtest/gtest.h>

namespace kavrin::test {
namespace {

struct Case {
    const char* name;
    bool committed;              // what the database says of the lost commit
    bool askable;                // the import can ask it
    QStringList sent;            // lines committed, in order
    int written;
    const char* ended;
};

TEST(ImportRunTest, ASendLostAtItsCommitIsAskedAboutNotSentTwice) {
    setRetryNotice([](const QString&) {});
    setReconnect([] {});
    const Case cases[] = {
        {"committed", true, true, {"a", "b", "c", "d", "e"}, 5, ""},
        {"not committed", false, true, {"a", "b", "c", "d", "e"}, 5, ""},
        {"cannot tell", true, false, {"a", "b", "c", "d"}, 2,
         "Ошибка! Связь с базой данных прервалась при записи строк 3-4: они могли быть записаны. Проверьте их в базе "
         "данных, прежде чем загружать их снова. Строки до них уже в базе данных, записано строк: 2. Операция "
         "прервана."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList planned, sent;
        bool lost = false;
        ImportRun::Hooks hooks;
        hooks.step = [&](const QString& line) {
            planned << line;
            return ImportStep{ImportStep::Written, {}};
        };
        hooks.send = [&] {
            const QStringList batch = std::exchange(planned, {});
            if (!lost && batch.contains(QStringLiteral("c"))) {
                lost = true;
                if (c.committed) sent << batch;
                throw DatabaseError(QStringLiteral("Lost connection to server during query"), 2013, true);
            }
            sent << batch;
        };
        hooks.drop = [&] { planned.clear(); };
        if (c.askable) hooks.sentAlready = [&] { return c.committed; };
        ImportRun run(hooks, 2);
        EXPECT_EQ(run.run({"a", "b", "c", "d", "e"}), QString::fromUtf8(c.ended));
        EXPECT_EQ(sent, c.sent);
        EXPECT_EQ(run.written(), c.written);
    }
    setReconnect({});
    setRetryNotice({});
}

}  // namespace
}  // namespace kavrin::test
