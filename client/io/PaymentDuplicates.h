#pragma once
// Lines of a payments file that look booked already: equal in subscriber, amount and date to a payment booked
// from a file in the last 90 days. They are listed before anything is booked, for the operator to skip or book.
#include <QDate>
#include <QList>
#include <QString>
#include <vector>

namespace kavrin {

struct PaymentKey {
    int lineIndex = 0;  // 0-based line of the file
    qint32 subscriberId = 0;
    qint64 amount = 0;  // kopecks, negative for money out
    QDate date;
};

constexpr int kDuplicateDays = 90;

// The line indexes of `lines` that match such a payment, in file order.
QList<int> alreadyBookedLines(const std::vector<PaymentKey>& lines, QDate today);

// The question listing them (the first few by number and text).
QString duplicatesQuestion(const QList<int>& lineIndexes, const QStringList& fileLines);

}  // namespace kavrin
