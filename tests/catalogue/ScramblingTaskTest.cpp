// The scrambling map as the task server finds it in the queue.
#include "catalogue/ScramblingTask.h"
#include "support/TestDatabase.h"

#include <QSqlRecord>
#include <vector>

using namespace kavrin;
using namespace kavrin::test;

namespace {

// Rows go in through plain SQL, and each test then queues maps and reads the zadaniya rows back.
class ScramblingTaskTest : public DatabaseTest {
protected:
    // A channel table row; `kods` lists the scrambled positions.
    static void addStream(int stream, std::initializer_list<int> kods) {
        // Only the listed kod_ columns are set to 1; every other column keeps the table's default.
        QString columns = QStringLiteral("NStream"), values = QString::number(stream);
        for (int j : kods) {
            columns += QStringLiteral(",kod_%1").arg(j);
            values += QStringLiteral(",1");
        }
        exec(QStringLiteral("insert into kanals (%1) values (%2)").arg(columns, values));
    }

    static void addSlots(int count) {
        // Each slot row gets 1 in its second column and 100 + i in its third. The number of rows
        // is what count_mest later reports.
        for (int i = 1; i <= count; ++i)
            exec(QStringLiteral("insert into svobodnie_mesta values (%1, 1, %2)").arg(i).arg(100 + i));
    }

    // The only queued task, by column name.
    static QSqlRecord onlyTask() {
        // The count is checked before reading, so a test that queued a second task fails here.
        EXPECT_EQ(scalar("select count(*) from zadaniya").toInt(), 1);
        QSqlQuery q = exec("select * from zadaniya");
        q.next();
        return q.record();
    }

    static int word(const QSqlRecord& task, int i) { return task.value(QStringLiteral("64_%1").arg(i)).toInt(); }
};

}  // namespace

TEST_F(ScramblingTaskTest, EncodedMapOfStreamsOneTwoAndFive) {
    addStream(1, {0, 2});
    addStream(2, {14});
    addStream(5, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14});
    exec("update kanals set kod_15 = 1, kod_3 = 2 where NStream = 1");  // only the value 1 counts as scrambled
    addSlots(7);

    queueEncodedMap();

    const QSqlRecord task = onlyTask();
    EXPECT_EQ(task.value("n_mesta").toInt(), 0);
    EXPECT_EQ(task.value("n_Rec").toInt(), 0);
    EXPECT_EQ(task.value("n_zadaniya").toInt(), 3);
    // count_mest equals the 7 slot rows added above.
    EXPECT_EQ(task.value("count_mest").toInt(), 7);
    // Stream 1 sets bits 0 and 2 (1 + 4 = 5), stream 2 sets bit 14 (0x4000), and stream 5 sets all
    // of bits 0 to 14 (0x7FFF). kod_15 and the value 2 add nothing.
    EXPECT_EQ(word(task, 1), 0x0005);
    EXPECT_EQ(word(task, 2), 0x4000);
    EXPECT_EQ(word(task, 5), 0x7FFF);
    for (int s : {3, 4}) EXPECT_EQ(word(task, s), 0) << s;
    for (int s = 6; s <= 62; ++s) EXPECT_EQ(word(task, s), 0) << s;
    EXPECT_EQ(word(task, 63), 0);
    // Word 64 holds the highest stream, 5.
    EXPECT_EQ(word(task, 64), 5);
    EXPECT_EQ(task.value("balans").toInt(), 0);
}

TEST_F(ScramblingTaskTest, ClearedMapLeavesTheFlagsInTheTable) {
    addStream(1, {0});
    addStream(9, {3, 4});

    queueClearedMap();

    const QSqlRecord task = onlyTask();
    // The cleared map zeroes all 62 words but still names stream 9 as the highest.
    for (int s = 1; s <= 62; ++s) EXPECT_EQ(word(task, s), 0) << s;
    EXPECT_EQ(word(task, 64), 9);
    EXPECT_EQ(task.value("count_mest").toInt(), 0);
    // kod_3 + kod_4 = 2 shows that both flags of stream 9 are still 1 after the cleared map was
    // queued.
    EXPECT_EQ(scalar("select kod_3 + kod_4 from kanals where NStream = 9").toInt(), 2);
}

TEST_F(ScramblingTaskTest, StreamAboveTheMapWritesNoWordBeyondSixtyTwo) {
    addStream(62, {1});
    addStream(63, {0, 1, 2});

    queueEncodedMap();

    const QSqlRecord task = onlyTask();
    EXPECT_EQ(word(task, 62), 0x0002);
    // Stream 63 lies above the 62 words, so word 63 stays 0 and word 64 stops at 62.
    EXPECT_EQ(word(task, 63), 0);
    EXPECT_EQ(word(task, 64), 62);
}

// Both maps count as streams only those that have a word: 256 and 300 would reach the head-end as 0 and 44.
TEST_F(ScramblingTaskTest, StreamsOutsideOneToSixtyTwoAreNotCountedInWordSixtyFour) {
    addStream(5, {1});
    addStream(256, {0});
    addStream(300, {0, 1});
    addStream(0, {2});

    queueEncodedMap();
    queueClearedMap();

    QStringList maps;
    for (QSqlQuery q = exec("select concat_ws(',', `64_5`, `64_63`, `64_64`) from zadaniya order by id"); q.next();)
        maps << q.value(0).toString();
    // In both tasks only stream 5 counts. The encoded map has word 5 = 2 (bit 1) and word 64 = 5;
    // the cleared map has word 5 = 0 and the same 5.
    EXPECT_EQ(maps, (QStringList{"2,0,5", "0,0,5"}));
}

// Decoding everything names the highest stream that has a word: 62 counts, 63 (one above the map) does not.
TEST_F(ScramblingTaskTest, ClearedMapCountsStreamSixtyTwoButNotSixtyThree) {
    struct Case {
        std::vector<int> streams;
        int highest;
    } cases[] = {{{5, 62, 63}, 62}, {{5, 61, 63}, 61}, {{5, 63}, 5}};
    for (const Case& c : cases) {
        // Both tables are emptied for each case so that onlyTask finds a single task.
        exec("delete from kanals");
        exec("delete from zadaniya");
        for (int stream : c.streams) addStream(stream, {0});

        queueClearedMap();

        EXPECT_EQ(word(onlyTask(), 64), c.highest) << c.streams.size() << " streams up to " << c.streams.back();
    }
}

TEST_F(ScramblingTaskTest, EmptyTableQueuesAZeroMap) {
    queueEncodedMap();
    queueClearedMap();

    // Both calls queue a task with n_zadaniya 3 even with no rows, and the sum of count_mest and
    // all 64 words over both tasks is 0.
    EXPECT_EQ(scalar("select count(*) from zadaniya where n_zadaniya = 3").toInt(), 2);
    QString sum = QStringLiteral("count_mest");
    for (int i = 1; i <= 64; ++i) sum += QStringLiteral(" + `64_%1`").arg(i);
    EXPECT_EQ(scalar(QStringLiteral("select sum(%1) from zadaniya").arg(sum)).toInt(), 0);
}
