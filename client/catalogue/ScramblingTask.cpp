/*
 * Turns the channel table into a scrambling task row. readStreamCodes reads each stream's kod_
 * columns, then buildScramblingMap or clearScramblingMap shapes the map, and queueScramblingMap
 * inserts one task row. That row holds a word for each stream, with the highest stream as its last
 * word. The SQL texts are built once, at static initialisation, from the shared column names.
 */
#include "catalogue/ScramblingTask.h"

#include "TaskRowLayout.h"
#include "data/Sql.h"
#include "register/SlotMap.h"
#include "rights/EntitlementWords.h"

#include <QStringList>

namespace kavrin {
namespace {

const QString kReadCodes = [] {
    QStringList columns{QStringLiteral("NStream")};
    for (int j = 0; j < kCodedChannels; ++j) columns << QStringLiteral("kod_%1").arg(j);
    return QStringLiteral("select %1 from kanals").arg(columns.join(QLatin1Char(',')));
}();

// Streams outside 1..62 have no word in the map, so they do not count as its highest stream either.
const QString kHighestStream = QStringLiteral("select max(NStream) from kanals where NStream between 1 and 62");

const QString kInsertMapTask = [] {
    QStringList columns = QString::fromLatin1(taskrow::kHeadColumns).split(QLatin1Char(','));
    // The head columns get two literal zeros, the scrambling task type and one bound value, which
    // queueScramblingMap fills with slotmap::highest().
    QStringList values{QStringLiteral("0"), QStringLiteral("0"), QString::number(taskrow::kTaskScrambling),
                       QStringLiteral("?")};
    for (int i = 1; i <= ScramblingMap::kStreams; ++i) {
        columns << QLatin1String(word_column(i));
        values << QStringLiteral("?");
    }
    // After the stream words comes the word column kWordCount, which carries highestStream.
    columns << QLatin1String(word_column(kWordCount));
    values << QStringLiteral("?");
    return QStringLiteral("insert into %1 (%2) values (%3)")
        .arg(QLatin1String(taskrow::kTable), columns.join(QLatin1Char(',')), values.join(QLatin1Char(',')));
}();

}  // namespace

std::vector<StreamCodes> readStreamCodes() {
    std::vector<StreamCodes> rows;
    QSqlQuery q = execSql(kReadCodes);
    while (q.next()) {
        StreamCodes row;
        row.stream = q.value(0).toInt();
        // Only a stored 1 marks a position as scrambled; any other value clears it.
        for (int j = 0; j < kCodedChannels; ++j) row.scrambled[j] = q.value(1 + j).toInt() == 1 ? 1 : 0;
        rows.push_back(row);
    }
    return rows;
}

void queueScramblingMap(const ScramblingMap& map) {
    QVariantList binds{slotmap::highest()};
    // The words bind in stream order, matching the columns word_column(1..kStreams) in the insert.
    for (quint16 w : map.words) binds << int(w);
    binds << map.highestStream;
    execSql(kInsertMapTask, binds);
}

}  // namespace kavrin

namespace kavrin {

void queueEncodedMap() { queueScramblingMap(buildScramblingMap(readStreamCodes())); }

// max() over no matching rows gives NULL, which converts to 0 here.
void queueClearedMap() { queueScramblingMap(clearScramblingMap(scalarSql(kHighestStream).toInt())); }

}  // namespace kavrin
