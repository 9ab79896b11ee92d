/*
 * Builds the SQL text the register sends: task inserts, the selects of subscriber and package
 * words, and the change-mark queries. Task inserts share one column list: the head columns, the
 * word columns, then the balance. The change queries return rows of three integers. The first is a
 * kind: 0 carries the server's current moment and the bound as the server took it, 1 a written
 * row's Id and stamp, 2 a departed number's. Moments are microseconds since the epoch, cast to
 * integers on the server.
 */
#include "register/RegisterSql.h"

#include "TaskRowLayout.h"
#include "rights/EntitlementWords.h"

#include <QStringList>

namespace kavrin::sql {

namespace {

// "64_<from>,64_<from+1>,...,64_<to>," — the word columns, comma after each.
QString words(int from, int to) { return word_columns(from, to, u",") + u','; }

QString taskTable() { return QLatin1String(taskrow::kTable); }
QString type(taskrow::TaskType t) { return QString::number(t); }

// "insert into zadaniya (n_mesta,n_Rec,n_zadaniya,count_mest"
QString insertInto() {
    // Leaves the column list open: deleteRecord closes it straight after the head columns, and
    // insertHead adds the words and the balance first.
    return QStringLiteral("insert into ") + taskTable() + QStringLiteral(" (") + QLatin1String(taskrow::kHeadColumns);
}

// The column list of a task insert, over two lines.
QString insertHead() {
    // Each word column already carries its trailing comma, so the balance column follows without a
    // separator. The split at 25/26 only breaks the line.
    return insertInto() + QLatin1Char(',') + words(1, 25) + QLatin1Char('\n') + words(26, taskrow::kWordCount) +
           QLatin1String(taskrow::kBalanceColumnName) + QStringLiteral(")\n");
}

// The values of a full record read from `table`, the balance being `balance`.
QString fullRecordFrom(const QString& balance, const QString& table) {
    // Placeholders bind, in order, the first two head columns and the fourth (the third is the
    // task type, fixed). The package form then takes the balance, and the last placeholder is the
    // source row's Id.
    return insertHead() + QStringLiteral("select ?,?,") + type(taskrow::kTaskSubscriber) + QStringLiteral(",?,") +
           words(1, 30) + QLatin1Char('\n') + words(31, taskrow::kWordCount) + balance + QStringLiteral(" from ") +
           table + QStringLiteral(" where id=?");
}

}  // namespace

// Has the same columns as insertHead, without the table name or the line breaks.
QString taskColumns() {
    return QLatin1String(taskrow::kHeadColumns) + QLatin1Char(',') + words(1, taskrow::kWordCount) +
           QLatin1String(taskrow::kBalanceColumnName);
}

QString fullRecordFromSubscriber() { return fullRecordFrom(QStringLiteral("money"), QStringLiteral("abons")); }

QString fullRecordFromPackage() { return fullRecordFrom(QStringLiteral("?"), QStringLiteral("pakets")); }

QString allChannelsOffRecord() {
    // Writes kWordCount zero literals, each with its leading comma, then the balance placeholder.
    return insertHead() + QStringLiteral("values (?,?,") + type(taskrow::kTaskSubscriber) + QStringLiteral(",?") +
           QStringLiteral(",0").repeated(taskrow::kWordCount) + QStringLiteral(",?)");
}

QString deleteRecord() {
    // A delete-slot task fills only the head columns; its words and balance are not written.
    return insertInto() + QStringLiteral(")\nvalues (?,?,") + type(taskrow::kTaskDeleteSlot) + QStringLiteral(",?)");
}

QString emptyTasks() { return QStringLiteral("delete from ") + taskTable(); }

QString subscriberRecord() {
    QString w = words(1, 64);
    // Drops the trailing comma so the list can end the select, for example "…,64_64," becoming
    // "…,64_64".
    w.chop(1);
    return QStringLiteral("select flag_packet_prioritet, id_selected_packet, money, ") + w +
           QStringLiteral(" from abons where Id=?");
}

QString registerForReload() {
    QString w = words(1, 64);
    w.chop(1);
    // The shared lock holds these rows until the reload's transaction ends. Columns 0–4 and the
    // words from 5 on match what readRegister reads.
    return QStringLiteral("select Id, `lock`, flag_packet_prioritet, id_selected_packet, money, ") + w +
           QStringLiteral(" from abons order by Id LOCK IN SHARE MODE");
}

QString storedRecordsForUpdate(const QString& idList) {
    QString w = words(1, 64);
    w.chop(1);
    // idList goes in as given, so the caller passes the Ids already joined by commas.
    return QStringLiteral("select Id, `lock`, flag_packet_prioritet, id_selected_packet, money, ") + w +
           QStringLiteral(" from abons where Id in (") + idList + QStringLiteral(") FOR UPDATE");
}

bool isStoredRecordColumn(const QString& column) {
    return column == QLatin1String("lock") || column == QLatin1String("flag_packet_prioritet") ||
           column == QLatin1String("id_selected_packet") || column == QLatin1String("money") ||
           column.startsWith(QLatin1String("64_"));
}

QString packageWords() {
    QString w = words(1, 64);
    w.chop(1);
    return QStringLiteral("select Id,") + w + QStringLiteral(" from pakets");
}

namespace {

// A moment in microseconds as the decimal seconds FROM_UNIXTIME takes, exactly.
QString seconds(qint64 micros) {
    // The microsecond part is padded to six digits: 1234567 gives "1.234567", and 5 gives
    // "0.000005", not "0.5".
    return QStringLiteral("%1.%2").arg(micros / 1000000).arg(micros % 1000000, 6, 10, QLatin1Char('0'));
}

QString micros(const QString& expression) {
    // UNIX_TIMESTAMP of a value with fractional seconds keeps the fraction; times 1000000 and
    // cast, it gives whole microseconds.
    return QStringLiteral("CAST(UNIX_TIMESTAMP(") + expression + QStringLiteral(") * 1000000 AS SIGNED)");
}

}  // namespace

QString changedSince(const QString& bound) {
    // Stamps equal to the bound are included (>=), so a row stamped exactly at the bound is not
    // lost between two looks.
    return QStringLiteral("select 0, ") + micros(QStringLiteral("NOW(6)")) + QStringLiteral(", ") + micros(bound) +
           QStringLiteral("\nunion all select 1, Id, ") + micros(QStringLiteral("changed_at")) +
           QStringLiteral(" from abons where changed_at >= ") + bound +
           QStringLiteral("\nunion all select 2, Id, ") + micros(QStringLiteral("deleted_at")) +
           QStringLiteral(" from abons_deleted where deleted_at >= ") + bound;
}

QString changedSince(qint64 boundMicros) {
    // The bound goes to local time through FROM_UNIXTIME and comes back through UNIX_TIMESTAMP in
    // the kind-0 row. In a repeated hour it reads back as another number.
    return changedSince(QStringLiteral("FROM_UNIXTIME(") + seconds(boundMicros) + QLatin1Char(')'));
}

QString changedWithin(int seconds) {
    // The window is measured on the server's own clock, so the client's clock plays no part.
    return changedSince(QStringLiteral("NOW(6) - INTERVAL %1 SECOND").arg(seconds));
}

QString allStamps() {
    // The kind-0 row has no bound, so its third column is 0. No departures are listed; a sweep
    // finds gone numbers by their absence.
    return QStringLiteral("select 0, ") + micros(QStringLiteral("NOW(6)")) + QStringLiteral(", 0") +
           QStringLiteral("\nunion all select 1, Id, ") + micros(QStringLiteral("changed_at")) +
           QStringLiteral(" from abons");
}

QString forgetDeparturesBefore(qint64 momentMicros) {
    // Only departures strictly older than the moment are deleted.
    return QStringLiteral("delete from abons_deleted where deleted_at < FROM_UNIXTIME(") + seconds(momentMicros) +
           QLatin1Char(')');
}

QString longestChannelNames() {
    QStringList parts;
    // Sixteen columns, kan_0 to kan_15, each aliased c_j. CHAR_LENGTH counts characters, not
    // bytes.
    for (int j = 0; j < 16; ++j) parts << QStringLiteral("max(CHAR_LENGTH(kan_%1)) c_%1").arg(j);
    return QStringLiteral("select ") + parts.join(QStringLiteral(", ")) + QStringLiteral(" from kanals");
}

}  // namespace kavrin::sql
