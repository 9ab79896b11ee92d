/*
 * Splits one payments line into the subscriber field, an optionally signed amount and a date, and
 * turns the subscriber field into a number.
 */
#include "io/PaymentLine.h"

#include "common/AmountText.h"
#include "io/ImportLine.h"
#include "io/ImportText.h"


namespace kavrin {

std::optional<PaymentLine> PaymentLine::parse(const QString& line) {
    ImportLine fields(line);
    PaymentLine p;
    p.idText = fields.take();
    QString rest = fields.rest();
    // Only the first sign is removed. A second one stays in rest and fails the parse: "--5"
    // reaches splitAmount as negative, and "+-5" or "-+5" still starts with "+".
    if (rest.startsWith(u'-') || rest.startsWith(u'+')) {
        p.credit = rest.startsWith(u'+');
        rest.remove(0, 1);
    }
    const qsizetype separator = rest.indexOf(u';');
    // The date is whatever follows the first ";"; the amount is whatever comes before it.
    if (separator < 0) return std::nullopt;  // no date
    const auto date = parseImportDate(rest.mid(separator + 1));
    // The money operation takes digit strings: no second sign, no more than two decimals.
    const auto amount = splitAmount(rest.left(separator));
    if (!date || !amount || amount->negative || rest.startsWith(u'+')) return std::nullopt;
    p.date = *date;
    p.units = amount->units;
    p.kopecks = amount->kopecks;
    return p;
}

std::optional<int> PaymentLine::subscriberId(const QString& idText) {
    const QString t = idText.trimmed();
    const qsizetype point = t.indexOf(u'.');
    if (point < 0) return parseInt32(t);
    const QString decimals = t.mid(point + 1);
    // Only all-zero decimals pass: "17.00" gives 17, while "17.5" and "17." give nullopt.
    if (decimals.isEmpty() || decimals.count(u'0') != decimals.size()) return std::nullopt;
    return parseInt32(t.left(point));
}

}  // namespace kavrin
