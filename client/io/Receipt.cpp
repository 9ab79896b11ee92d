/*
 * Loads one journal row with the subscriber's name and street address and lays it out as an HTML
 * receipt table. The receipt is saved as a PDF in the export folder. receiptFor supplies the data,
 * and saveReceipt passes receiptHtml's output to writePdf.
 */
#include "io/Receipt.h"

#include "billing/Settings.h"
#include "common/AmountWords.h"
#include "common/MoneyText.h"
#include "data/Sql.h"
#include "io/ExportFiles.h"
#include "io/PdfDocument.h"

#include <QLocale>

namespace kavrin {
namespace {

// The left joins keep the row even without a subscriber or street. concat_ws skips nulls, so a
// blank flat adds no "кв." part: street Lenina, house 12, fraction "A" and no flat give "Lenina
// 12A".
const QString kSelectReceipt = QStringLiteral(
    "select p.nomer_operacii, p.date, p.id_abona, concat_ws(' ', a.Name1, a.Name2, a.Name3), "
    "concat_ws(' ', s.Name_Street, concat(coalesce(a.Dom, ''), coalesce(a.Drob, '')), "
    "if(coalesce(a.Kvartira, '') = '', null, concat('кв. ', a.Kvartira))), p.summa, p.posle_oplati, "
    "coalesce(p.operator, '') from prihod_rashod p left join abons a on a.Id = p.id_abona "
    "left join street s on s.Id = a.N_Street where p.nomer_operacii = ?");

QString withCurrency(qint64 kopecks) { return money_text(kopecks) + u' ' + Settings::current().currencyName(); }

}  // namespace

std::optional<ReceiptData> receiptFor(int journalRow) {
    QSqlQuery q = execSql(kSelectReceipt, {journalRow});
    if (!q.next()) return std::nullopt;
    // The fields follow the select's columns one for one.
    return ReceiptData{q.value(0).toInt(),        q.value(1).toDateTime(), q.value(2).toInt(),
                       q.value(3).toString(),     q.value(4).toString(),   q.value(5).toLongLong(),
                       q.value(6).toLongLong(),   q.value(7).toString()};
}

QString receiptHtml(const ReceiptData& r) {
    const QLocale locale;
    const auto row = [](const QString& what, const QString& value) {
        // Only the value is HTML-escaped; the labels are fixed text.
        return QStringLiteral("<tr><td>%1</td><td><b>%2</b></td></tr>").arg(what, value.toHtmlEscaped());
    };
    return QStringLiteral("<h2>Квитанция № %1</h2><table cellpadding=4>").arg(r.number) +
           row(QStringLiteral("Дата"), locale.toString(r.at.date(), QLocale::ShortFormat) + r.at.time().toString(QStringLiteral(" HH:mm"))) +
           row(QStringLiteral("Абонент"), QStringLiteral("%1, %2").arg(r.subscriberId).arg(r.name)) +
           row(QStringLiteral("Адрес"), r.address) + row(QStringLiteral("Сумма"), withCurrency(r.amount)) +
           row(QStringLiteral("Сумма прописью"), amountInWords(r.amount, Settings::current().currency)) +
           row(QStringLiteral("Баланс после оплаты"), withCurrency(r.balanceAfter)) +
           row(QStringLiteral("Оператор"), r.operatorName) + QStringLiteral("</table><p>Подпись: ____________</p>");
}

QString saveReceipt(const ReceiptData& r) {
    QString path = exportFilePath(QStringLiteral("Квитанция %1").arg(r.number), r.at);
    // Any ".xlsx" in the path from exportFilePath becomes ".pdf".
    path.replace(QStringLiteral(".xlsx"), QStringLiteral(".pdf"));
    writePdf(receiptHtml(r), path);
    return path;
}

}  // namespace kavrin
