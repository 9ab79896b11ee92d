/*
 * Builds the confirmation texts shown before irreversible head-end and deletion steps. Counts go
 * through status_text::counted for the Russian noun form and money goes through money_text. reload
 * combines the record count with the transfer estimate from lineTime.
 */
#include "common/QuestionTexts.h"

#include "common/MoneyText.h"
#include "common/StatusTexts.h"

namespace kavrin::question_text {
namespace {

using status_text::counted;

QString streams(int n) {
    return counted(n, QStringLiteral("ствол"), QStringLiteral("ствола"), QStringLiteral("стволов"));
}

}  // namespace

QString lineTime(int records) {
    // A task record is 145 bytes out and 3 bytes of answer, 10 bits a byte on an 8N1 line at 38,400 bit/s.
    constexpr double kSecondsPerRecord = 148.0 * 10.0 / 38400.0;
    // Adding 0.999 before truncation rounds up to whole seconds: 1 000 records take about 38.5 s
    // and show as 39, and zero records still read as 1 second.
    const qint64 seconds = qint64(records * kSecondsPerRecord + 0.999);
    if (seconds < 60) return QStringLiteral("около ") + counted(std::max<qint64>(seconds, 1), QStringLiteral("секунды"),
                                                                QStringLiteral("секунд"), QStringLiteral("секунд"));
    // Minutes also round up: 10 000 records are 386 s, which gives 7 minutes.
    const qint64 minutes = (seconds + 59) / 60;
    if (minutes < 120)
        return QStringLiteral("около ") +
               counted(minutes, QStringLiteral("минуты"), QStringLiteral("минут"), QStringLiteral("минут"));
    // From two hours on, the text switches to hours and minutes: 200 000 records are 7 709 s, or
    // 129 minutes, shown as "около 2 ч 9 мин".
    return QStringLiteral("около %1 ч %2 мин").arg(minutes / 60).arg(minutes % 60);
}

QString unscramble(int scrambledStreams) {
    return QStringLiteral("Раскодировать все каналы?\n\n"
                          "Головная станция перестанет кодировать каналы: %1 с кодированными каналами станут "
                          "открыты для всех, в том числе для отключённых абонентов и должников, пока вы не нажмёте "
                          "\"Закодировать\".")
        .arg(streams(scrambledStreams));
}

QString scramble(int n) {
    return QStringLiteral("Закодировать помеченные каналы?\n\n"
                          "Головная станция начнёт кодировать помеченные каналы (%1); абоненты, у которых этих "
                          "каналов нет, перестанут их видеть.")
        .arg(streams(n));
}

QString reload(int records) {
    return QStringLiteral("Перезагрузить базу головной станции?\n\n"
                          "Все места и все задания в очереди будут удалены и построены заново по списку абонентов: "
                          "головной станции будет отправлено записей — %1, это займёт %2 на скорости линии "
                          "38\u00A0400 бит/с. Пока передача не закончится, часть абонентов может видеть чужие каналы "
                          "или не видеть своих.")
        .arg(records)
        .arg(lineTime(records));
}

QString deleteSubscriber(const SubscriberShown& s) {
    QString text = QStringLiteral("Удалить абонента № %1").arg(s.id);
    // Name and address appear only when filled in, each with its own separator, so a bare number
    // still reads as a sentence.
    if (!s.name.isEmpty()) text += u' ' + s.name;
    if (!s.address.isEmpty()) text += QStringLiteral(", ") + s.address;
    text += QStringLiteral("?\n\nБаланс: %1 %2").arg(money_text(s.balance), s.currency);
    // A debt is restated as a positive amount so that the warning says how much is owed.
    if (s.balance < 0)
        text += QStringLiteral("\n\nВнимание! Абонент должен %1 %2; после удаления долг нигде не будет виден.")
                    .arg(money_text(-s.balance), s.currency);
    return text;
}

QString deletePackage(const QString& name, int choosing) {
    QString text = QStringLiteral("Вы действительно хотите удалить пакет \"%1\" из базы данных?").arg(name);
    // The line with the holder count is left out when nobody has the package chosen.
    if (choosing > 0)
        text += QStringLiteral("\n\nПакет выбран у абонентов: %1.")
                    .arg(choosing);
    return text;
}

}  // namespace kavrin::question_text
