/*
 * Turns a WorkerStatus into Russian text: several lines for the dialog through describe() and one
 * for the tray tooltip through oneLine(), both sharing the database and queue wording of the two
 * helpers below.
 */
#include "WorkerStatus.h"

namespace ostrel {

namespace {

QString databaseText(const WorkerStatus& s) {
    if (s.databaseUp) return QStringLiteral("подключена");
    // A pause of 5 reads "нет связи, повтор через 5 с"; zero gives the plain text.
    if (s.retrySeconds > 0) return QStringLiteral("нет связи, повтор через %1 с").arg(s.retrySeconds);
    return QStringLiteral("нет связи");
}

QString waitingText(const WorkerStatus& s) {
    // -1 shows as unknown; 0 shows as "0".
    return s.waiting < 0 ? QStringLiteral("неизвестно") : QString::number(s.waiting);
}

}  // namespace

QString WorkerStatus::describe() const {
    QStringList lines;
    lines << QStringLiteral("Работает: %1").arg(target);
    lines << QStringLiteral("База данных: %1").arg(databaseText(*this));
    lines << QStringLiteral("Заданий в очереди: %1").arg(waitingText(*this));
    // An id of 0 means none carried out yet.
    if (lastTaskId)
        lines << QStringLiteral("Последнее задание: №%1 (тип %2) в %3")
                     .arg(lastTaskId)
                     .arg(lastTaskType)
                     .arg(lastTaskAt.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")));
    else
        lines << QStringLiteral("Последнее задание: ещё не было");
    if (!lastError.isEmpty()) lines << QStringLiteral("Последняя ошибка: %1").arg(lastError);
    return lines.join(QLatin1Char('\n'));
}

QString WorkerStatus::oneLine() const {
    return QStringLiteral("Ostrel: %1; база данных %2; в очереди %3")
        .arg(target, databaseText(*this), waitingText(*this));
}

}  // namespace ostrel
