/*
 * Finds payment-file lines equal in subscriber, amount and day to journal rows booked from a file,
 * and words the operator's question about them. Each subscriber id is queried once, in batches.
 * The matching rows are collected into a set of keys, and each file line is then checked against
 * that set, so the result keeps file order.
 */
#include "io/PaymentDuplicates.h"

#include "data/Sql.h"

#include <QSet>
#include <QStringList>
#include <set>
#include <tuple>

namespace kavrin {
namespace {

// Caps the placeholders in one statement: 2500 distinct ids go out as three queries, of 1000, 1000
// and 500.
constexpr int kIdsPerStatement = 1000;
constexpr int kLinesShown = 10;

// The text already holds the first placeholder, so n must be at least 1; each further id adds
// ",?".
QString selectBookedFromFiles(int n) {
    QString sql = QStringLiteral(
        "select id_abona, summa, DATE(date) from prihod_rashod where import_id is not null and date >= ? "
        "and id_abona in (?");
    for (int i = 1; i < n; ++i) sql += QStringLiteral(",?");
    return sql + u')';
}

using Key = std::tuple<qint32, qint64, QDate>;

}  // namespace

QList<int> alreadyBookedLines(const std::vector<PaymentKey>& lines, QDate today) {
    QList<qint32> ids;
    // Keeps each subscriber once, in first-seen order, so no id is bound twice.
    QSet<qint32> seen;
    for (const PaymentKey& k : lines)
        if (!seen.contains(k.subscriberId)) {
            seen.insert(k.subscriberId);
            ids << k.subscriberId;
        }
    std::set<Key> booked;
    // Rows dated from midnight of 90 days before today onward count.
    const QDate since = today.addDays(-kDuplicateDays);
    for (qsizetype from = 0; from < ids.size(); from += kIdsPerStatement) {
        const QList<qint32> part = ids.mid(from, kIdsPerStatement);
        QVariantList binds{since};
        for (qint32 id : part) binds << id;
        // DATE(date) drops the time, so a row stamped 14:30 still matches a line dated that day.
        QSqlQuery q = execSql(selectBookedFromFiles(int(part.size())), binds);
        while (q.next()) booked.emplace(q.value(0).toInt(), q.value(1).toLongLong(), q.value(2).toDate());
    }
    QList<int> found;
    for (const PaymentKey& k : lines)
        if (booked.count(Key{k.subscriberId, k.amount, k.date})) found << k.lineIndex;
    return found;
}

QString duplicatesQuestion(const QList<int>& lineIndexes, const QStringList& fileLines) {
    QStringList shown;
    // At most ten lines are listed, numbered from 1 as the operator sees the file; more than ten
    // adds an ellipsis.
    for (int i = 0; i < std::min<int>(kLinesShown, int(lineIndexes.size())); ++i)
        shown << QStringLiteral("строка %1: %2").arg(lineIndexes[i] + 1).arg(fileLines.value(lineIndexes[i]));
    if (lineIndexes.size() > kLinesShown) shown << QStringLiteral("...");
    return QStringLiteral("%1 строк похожи на уже проведённые платежи (тот же абонент, сумма и дата за последние %2 "
                          "дней):\n%3\n\nДа — пропустить их, Нет — провести их тоже, Отмена — не загружать файл.")
        .arg(lineIndexes.size())
        .arg(kDuplicateDays)
        .arg(shown.join(u'\n'));
}

}  // namespace kavrin
