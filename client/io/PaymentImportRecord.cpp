/*
 * Identifies an import file by its name, size and the SHA-256 of its content. It also drives the
 * database record of a payments import through stored procedures. earlier() and refusalText()
 * cover a file already booked. start() opens the record and returns the id that bookedLines(),
 * addUnmatched() and finish() take.
 */
#include "io/PaymentImportRecord.h"

#include "billing/MoneyCalls.h"
#include "billing/Settings.h"
#include "common/MoneyText.h"
#include "data/Sql.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>

namespace kavrin {

std::optional<ImportedFile> identifyFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Hashes the file by streaming it from the open device; a failed read gives nullopt, just as a
    // file that cannot be opened does.
    if (!hash.addData(&f)) return std::nullopt;
    return ImportedFile{QFileInfo(path).fileName(), f.size(), QString::fromLatin1(hash.result().toHex())};
}

namespace payment_imports {
namespace {

// Only imports that booked at least one line count, and the lowest id among them is taken as the
// first.
const QString kSelectEarlier = QStringLiteral(
    "select imported_at, operator, lines_booked, total from payment_imports where sha256=? and lines_booked > 0 "
    "order by id limit 1");
// The procedure leaves the new import id in the session variable @kavrin_import, which
// kSelectImport reads back after the call.
const QString kStartImport =
    QStringLiteral("CALL kavrin_start_payment_import(?, ?, ?, ?, @kavrin_import)");
const QString kSelectImport = QStringLiteral("select @kavrin_import");
const QString kBookedLines = QStringLiteral("select lines_booked from payment_imports where id=?");
const QString kAddUnmatched = QStringLiteral("CALL kavrin_add_unmatched_payments(?, ?)");
const QString kFinish = QStringLiteral("CALL kavrin_finish_payment_import(?)");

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

int start(const ImportedFile& file, bool force) {
    execMoneyCall(kStartImport, {file.name, file.size, file.sha256, force ? 1 : 0});
    // The id is read only after the call has succeeded, since the call comes first.
    return scalarSql(kSelectImport).toInt();
}

int bookedLines(int importId) { return scalarSql(kBookedLines, {importId}).toInt(); }

void addUnmatched(int importId, const std::vector<UnmatchedLine>& lines) {
    // An empty list makes no database call.
    if (lines.empty()) return;
    QJsonArray rows;
    for (const UnmatchedLine& l : lines)
        rows.append(QJsonArray{l.lineNumber, l.text.left(1000), l.amount, l.date.toString(Qt::ISODate)});
    execMoneyCall(kAddUnmatched, {importId, jsonArgument(rows)});
}

void finish(int importId) { execMoneyCall(kFinish, {importId}); }

}  // namespace payment_imports
}  // namespace kavrin
