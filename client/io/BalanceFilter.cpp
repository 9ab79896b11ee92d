/*
 * Turns the text typed in the balance box into conditions on the money field. A range is tried
 * first, then an optional comparison sign followed by one amount. Each amount must match a strict
 * form with at most two decimals before it is converted to kopecks. A text that fits neither form
 * yields nullopt, and the status-line message for such a text is built separately.
 */
#include "io/BalanceFilter.h"

#include "io/ImportText.h"

#include <QLocale>
#include <QRegularExpression>

namespace kavrin {
namespace {

const QString kMoney = QStringLiteral("money");

// An amount in currency units; more than two decimals is not an amount of money. The box turns a typed "."
// into ",", so both stand for the decimal separator whatever the locale.
std::optional<qint64> amount(QString text) {
    text = text.trimmed();
    // After this step only one separator is left for the form below and the C-locale parse to
    // handle: "12,5" becomes "12.5", which the header describes as 1250 kopecks.
    text.replace(u',', u'.');
    // Accepts "10", "-3.25", "10." and ".5", but rejects "1.234" and "1.2.3". No thousands
    // separators are allowed.
    static const QRegularExpression form(QStringLiteral("^[+-]?(\\d+(\\.\\d{0,2})?|\\.\\d{1,2})$"));
    if (!form.match(text).hasMatch()) return std::nullopt;
    const auto kopecks = parseMoneyKopecks(text, QLocale::c());
    if (!kopecks) return std::nullopt;
    return *kopecks;
}

}  // namespace

std::optional<QVector<FilterCondition>> balanceConditions(const QString& typed) {
    const QString text = typed.trimmed();
    if (text.isEmpty()) return QVector<FilterCondition>{};
    const QString shown = u'"' + text + u'"';

    // A range: "..", or ",," as the box makes of a typed "..".
    static const QRegularExpression range(QStringLiteral("^(.+?)(?:\\.\\.|,,|…)(.+)$"));
    // This test must come before the comparison form, because that form matches any text. "50..10"
    // yields nullopt because its low end is above its high end. Only the first condition carries
    // the shown text.
    if (const QRegularExpressionMatch m = range.match(text); m.hasMatch()) {
        const auto low = amount(m.captured(1)), high = amount(m.captured(2));
        if (!low || !high || *low > *high) return std::nullopt;
        return QVector<FilterCondition>{{kMoney, FilterOperator::GreaterOrEqual, *low, shown},
                                        {kMoney, FilterOperator::LessOrEqual, *high, {}}};
    }
    // Always matches. With no sign, the whole text is the amount and the condition is Equal. "<="
    // and ">=" are listed before "<" and ">" so that "<=5" is not split into "<" and the
    // unreadable amount "=5".
    static const QRegularExpression comparison(QStringLiteral("^(<=|>=|<|>|=)?(.*)$"));
    const QRegularExpressionMatch m = comparison.match(text);
    const auto value = amount(m.captured(2));
    if (!value) return std::nullopt;
    const QString op = m.captured(1);
    const FilterOperator kind = op == QLatin1String("<")    ? FilterOperator::Less
                                : op == QLatin1String("<=") ? FilterOperator::LessOrEqual
                                : op == QLatin1String(">")  ? FilterOperator::Greater
                                : op == QLatin1String(">=") ? FilterOperator::GreaterOrEqual
                                                            : FilterOperator::Equal;
    return QVector<FilterCondition>{{kMoney, kind, *value, shown}};
}

QString unreadableBalanceText(const QString& text) {
    return QStringLiteral("Баланс \"%1\" не понят, он не учтён в фильтре. Пишите сумму (12,5), сравнение (<0, "
                          "<=-100, >50) или диапазон (10..50).")
        .arg(text.trimmed());
}

}  // namespace kavrin
