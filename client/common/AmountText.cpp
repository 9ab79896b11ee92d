/*
 * Splits amount text into sign, units and kopecks. splitAmount checks the whole string and refuses
 * bad input, while splitTypedUnits only divides raw input for the money dialog. Both cut where
 * separatorAt finds the earlier of the first "," and the first ".", so any second separator ends
 * up in the kopecks part.
 */
#include "common/AmountText.h"

namespace kavrin {
namespace {

bool digitsOnly(const QString& s) {
    for (QChar c : s)
        if (c < u'0' || c > u'9') return false;
    return true;
}

qsizetype separatorAt(const QString& s) {
    const qsizetype comma = s.indexOf(u',');
    const qsizetype point = s.indexOf(u'.');
    if (comma < 0) return point;
    if (point < 0) return comma;
    return std::min(comma, point);
}

}  // namespace

std::optional<AmountParts> splitAmount(const QString& text) {
    QString t = text.trimmed();
    AmountParts parts;
    if (t.startsWith(u'-') || t.startsWith(u'+')) {
        parts.negative = t.startsWith(u'-');
        t.remove(0, 1);
    }
    const qsizetype at = separatorAt(t);
    parts.units = at < 0 ? t : t.left(at);
    QString decimals = at < 0 ? QString() : t.mid(at + 1);
    if (!digitsOnly(parts.units) || !digitsOnly(decimals) || decimals.size() > 2) return std::nullopt;
    // A bare sign, a bare separator or an empty string ends here with nothing.
    if (parts.units.isEmpty() && decimals.isEmpty()) return std::nullopt;
    if (decimals.size() == 1) decimals += u'0';
    parts.kopecks = decimals;
    return parts;
}

TypedAmount splitTypedUnits(const QString& text) {
    const qsizetype at = separatorAt(text);
    if (at < 0) return {text, {}, false};
    QString kopecks;
    for (QChar c : text.mid(at + 1))
        if (c >= u'0' && c <= u'9') kopecks += c;
    if (kopecks.size() == 1) kopecks += u'0';
    return {text.left(at), kopecks, true};
}

}  // namespace kavrin
