#pragma once
// The receipt for a payment: subscriber, address, the amount in figures and in words, the balance after it,
// the operator, the date and the number (the journal row's), as a PDF to print or hand over.
#include <QDateTime>
#include <QString>
#include <optional>

namespace kavrin {

struct ReceiptData {
    int number = 0;  // nomer_operacii
    QDateTime at;
    qint32 subscriberId = 0;
    QString name;
    QString address;
    qint64 amount = 0;  // kopecks
    qint64 balanceAfter = 0;
    QString operatorName;
};

// nullopt when there is no such journal row.
std::optional<ReceiptData> receiptFor(int journalRow);
QString receiptHtml(const ReceiptData& r);
// Writes the receipt into the export folder and returns its path; throws ExportError.
QString saveReceipt(const ReceiptData& r);

}  // namespace kavrin
