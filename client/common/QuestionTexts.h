#pragma once
// The questions asked before steps that cannot be undone: each says what will happen and to whom.
// Amounts are kopecks.
#include <QString>

namespace kavrin::question_text {

// "Раскодировать": every stream with a scrambled channel goes open to everybody.
QString unscramble(int scrambledStreams);
// "Закодировать": the marked channels of these streams are scrambled; who has no right to them loses them.
QString scramble(int streams);
// The reload: what it does, how many records go to the head-end and how long that takes on the line.
QString reload(int records);
// Deleting a subscriber: number, name, address and balance, with a warning when the subscriber owes money.
struct SubscriberShown {
    int id = 0;
    QString name;     // surname, name, patronymic as far as filled in
    QString address;  // street, house, flat as far as filled in
    qint64 balance = 0;
    QString currency = QStringLiteral("руб.");
};
QString deleteSubscriber(const SubscriberShown& s);
// Deleting a package that `choosing` subscribers still have selected (without it being bound to them).
QString deletePackage(const QString& name, int choosing);

// The time the line needs for this many task records at 38,400 bit/s, in words ("около 3 мин").
QString lineTime(int records);

}  // namespace kavrin::question_text
