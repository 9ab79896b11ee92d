/*
 * Builds the status-line texts shown after head-end, charging and money actions. counted is the
 * shared helper that joins a number with the noun form matching its last digits. The other texts
 * add that count or the money text to a fixed sentence.
 */
#include "common/StatusTexts.h"

#include "common/MoneyText.h"

#include <QLocale>

namespace kavrin::status_text {

QString counted(qint64 n, const QString& one, const QString& few, const QString& many) {
    // The form is chosen from the absolute value while the number keeps its sign: 22 gives few,
    // 112 many and -1 one.
    const qint64 tens = (n < 0 ? -n : n) % 100, units = tens % 10;
    const QString& noun = (tens >= 11 && tens <= 14) ? many : units == 1 ? one : (units >= 2 && units <= 4) ? few : many;
    return QString::number(n) + QLatin1Char(' ') + noun;
}

QString scramblingSent(int streams) {
    return QStringLiteral("Задание на кодирование отправлено: ") +
           counted(streams, QStringLiteral("ствол"), QStringLiteral("ствола"), QStringLiteral("стволов"));
}

QString unscramblingSent() {
    return QStringLiteral("Задание на раскодирование отправлено: кодирование всех каналов отключено");
}

QString reloadDone(int subscribers) {
    return QStringLiteral("Перезагрузка базы выполнена: отправлены записи ") +
           counted(subscribers, QStringLiteral("абонента"), QStringLiteral("абонентов"), QStringLiteral("абонентов"));
}

QString moneyDone(int subscriber, qint64 kopecks, bool switchedOn, bool switchedOff) {
    // The sign picks payment or charge, and the amount is always shown positive.
    QString text = kopecks >= 0 ? QStringLiteral("Оплата %1 проведена").arg(money_text(kopecks))
                                : QStringLiteral("Списание %1 проведено").arg(money_text(-kopecks));
    // A switch-on wins over a switch-off when both flags are set.
    if (switchedOn) text += QStringLiteral(", абонент %1 включён").arg(subscriber);
    else if (switchedOff) text += QStringLiteral(", абонент %1 выключен").arg(subscriber);
    else text += QStringLiteral(", абонент %1").arg(subscriber);
    return text;
}

QString chargedUpTo(const QDate& day) {
    // The date follows the application's default locale in its short format.
    return QStringLiteral("Списание средств за ") + QLocale().toString(day, QLocale::ShortFormat) +
           QStringLiteral(" выполнено");
}

QString alreadyChargedToday() { return QStringLiteral("Списание за сегодня уже выполнено"); }
QString alreadyChargedThisMonth() { return QStringLiteral("Списание за этот месяц уже выполнено"); }
QString chargingOff() { return QStringLiteral("Списание средств отключено в настройках"); }

}  // namespace kavrin::status_text
