#pragma once
// What the status line of the main window (and of the channel table) says after an action, so the operator
// sees that it was done. Amounts are kopecks and are written as the money text.
#include <QDate>
#include <QString>

namespace kavrin::status_text {

// "1 ствол", "3 ствола", "12 стволов": a count with the Russian form of its noun.
QString counted(qint64 n, const QString& one, const QString& few, const QString& many);

QString scramblingSent(int streams);  // "Задание на кодирование отправлено: 12 стволов"
QString unscramblingSent();
QString reloadDone(int subscribers);  // "Перезагрузка базы выполнена: заданий для головной станции — 12"
// A money operation that changed the balance by `kopecks`; `switchedOn` / `switchedOff` when it changed the state.
QString moneyDone(int subscriber, qint64 kopecks, bool switchedOn, bool switchedOff);
QString chargedUpTo(const QDate& day);
QString alreadyChargedToday();
QString alreadyChargedThisMonth();
QString chargingOff();

}  // namespace kavrin::status_text
