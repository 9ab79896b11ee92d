#include "io/PaymentImportRecord.h"

#include "billing/Settings.h"
#include "common/MoneyText.h"
#include "data/Sql.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

namespace kavrin {

std::optional<ImportedFile> identifyFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&f)) return std::nullopt;
    return ImportedFile{QFileInfo(path).fileName(), f.size(), QString::fromLatin1(hash.result().toHex())};
}

namespace payment_imports {
namespace {

const QString kSelectEarlier = QStringLiteral(
    "select imported_at, operator, lines_booked, total from payment_imports where sha256=? and lines_booked > 0 "
    "order by id limit 1");
const QString kInsertImport = QStringLiteral(
    "INSERT INTO payment_imports (file_name, file_size, sha256, operator, forced) "
    "VALUES (?, ?, ?, SUBSTRING_INDEX(USER(), '@', 1), ?)");
const QString kAddBooked =
    QStringLiteral("UPDATE payment_imports SET lines_booked = lines_booked + ?, total = total + ? WHERE id=?");
const QString kBookedLines = QStringLiteral("select lines_booked from payment_imports where id=?");
const QString kInsertUnmatchedHead =
    QStringLiteral("INSERT INTO unmatched_payments (import_id, line_no, line_text, amount, pay_date) VALUES ");

}  // namespace

std::optional<EarlierImport> earlier(const QString& sha256) {
    QSqlQuery q = execSql(kSelectEarlier, {sha256});
    if (!q.next()) return std::nullopt;
    return EarlierImport{q.value(0).toDateTime(), q.value(1).toString(), q.value(2).toInt(), q.value(3).toLongLong()};
}

QString refusalText(const EarlierImport& e) {
    return QStringLiteral("Ошибка! Этот файл уже загружен %1, оператор %2: проведено платежей %3 на сумму %4 %5; "
                          "повторная загрузка не выполнена.")
        .arg(e.at.toString(QStringLiteral("dd.MM.yyyy hh:mm")), e.operatorName)
        .arg(e.lines)
        .arg(money_text(e.total), Settings::current().currencyName());
}

int start(const ImportedFile& file, bool forced) {
    return execSql(kInsertImport, {file.name, file.size, file.sha256, forced ? 1 : 0}).lastInsertId().toInt();
}

void addBooked(int importId, int lines, qint64 total) { execSql(kAddBooked, {lines, total, importId}); }

int bookedLines(int importId) { return scalarSql(kBookedLines, {importId}).toInt(); }

void addUnmatched(int importId, const std::vector<UnmatchedLine>& lines) {
    if (lines.empty()) return;
    QString sql = kInsertUnmatchedHead;
    QVariantList binds;
    for (size_t i = 0; i < lines.size(); ++i) {
        sql += i ? QStringLiteral(",(?, ?, ?, ?, ?)") : QStringLiteral("(?, ?, ?, ?, ?)");
        const UnmatchedLine& l = lines[i];
        binds << importId << l.lineNumber << l.text.left(1000) << l.amount
              << (l.date.isValid() ? QVariant(l.date) : QVariant(QMetaType::fromType<QDate>()));
    }
    execSql(sql, binds);
}

}  // namespace payment_imports
}  // namespace kavrin
