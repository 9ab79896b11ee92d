/*
 * Assembles a subscriber card from several queries: the subscriber row joined with its street and
 * package, its first occupied head-end slot with the number of tasks waiting for it, the channel
 * names and charge terms, and the last money operations. The row also fills a ChargeSubject, which
 * drives both the channel list and the cost: the words shown are those the package priority
 * selects, and the period cost comes from a one-period call to snyat_dengi_abona. fullName and
 * address join only the filled-in parts.
 */
#include "operations/SubscriberCard.h"

#include "billing/BillingError.h"
#include "billing/ChargePass.h"
#include "billing/Settings.h"
#include "data/Sql.h"
#include "rights/EntitlementWords.h"

#include <QSqlQuery>
#include <QStringList>

namespace kavrin {
namespace {

// The 20 fixed columns come first, so the stream words start at index 20 (kFirstWord);
// word_columns' names are prefixed with a. so they come from abons, not from the joined pakets.
QString subscriberSelect() {
    return QStringLiteral(
               "select a.Id, a.Name1, a.Name2, a.Name3, s.Name_Street, a.Dom, a.Drob, a.Kvartira, a.Tel, a.Mob, "
               "a.Data_Create, a.selected_paket, a.`lock`, a.money, a.flag_for_abonplata, a.abonplata, "
               "a.flag_packet_prioritet, a.id_selected_packet, p.Name_Paket, p.paket_cost, ") +
           word_columns(1, kStreamsInUse, u", ", true).replace(QStringLiteral("`64_"), QStringLiteral("a.`64_")) +
           QStringLiteral(" from abons a left join street s on s.Id = a.N_Street left join pakets p on "
                          "p.Id = a.id_selected_packet where a.Id = ?");
}
constexpr int kFirstWord = 20;

// Only the lowest occupied slot is taken when a subscriber holds several; the subquery counts
// every task for that slot.
const QString kSlotAndQueue = QStringLiteral(
    "select m.Id_mesta, (select count(*) from zadaniya z where z.n_mesta = m.Id_mesta) from svobodnie_mesta m "
    "where m.zanyat = 1 and m.id_abona = ? order by m.Id_mesta limit 1");
const QString kChannelNames = QStringLiteral("select NStream, %1 from kanals");
const QString kLastOperations = QStringLiteral(
    "select r.date, coalesce(t.name_operacii, r.tip_operacii), r.summa, r.posle_oplati from prihod_rashod r "
    "left join tip_operaciy_money t on t.Id_operacii = r.tip_operacii where r.id_abona = ? "
    "order by r.nomer_operacii desc limit %1");

// Trims each part and drops empty ones, so gaps leave no doubled separators: "Садовая", "" and
// "кв. 7" give "Садовая, кв. 7".
QString joined(const QStringList& parts, const QString& separator) {
    QStringList filled;
    for (const QString& p : parts)
        if (!p.trimmed().isEmpty()) filled << p.trimmed();
    return filled.join(separator);
}

// Names of every position of every stream (the first row of a stream counts, as in the charge).
QHash<int, QStringList> channelNames() {
    QStringList columns;
    // 16 positions per stream, kan_0 to kan_15.
    for (int j = 0; j < 16; ++j) columns << QStringLiteral("kan_%1").arg(j);
    QHash<int, QStringList> names;
    QSqlQuery q = execSql(kChannelNames.arg(columns.join(QStringLiteral(", "))));
    while (q.next()) {
        const int stream = q.value(0).toInt();
        if (names.contains(stream)) continue;
        QStringList row;
        for (int j = 0; j < 16; ++j) row << q.value(1 + j).toString().trimmed();
        names.insert(stream, row);
    }
    return names;
}

}  // namespace

QString SubscriberCard::fullName() const { return joined({surname, name, patronymic}, QStringLiteral(" ")); }

QString SubscriberCard::address() const {
    QString house = dom.trimmed();
    if (!drob.trimmed().isEmpty()) house += u'/' + drob.trimmed();
    // The no-break space keeps "д." and "кв." on one line with their numbers.
    return joined({street, house.isEmpty() ? QString() : QStringLiteral("д.\u00A0") + house,
                   kvartira.trimmed().isEmpty() ? QString() : QStringLiteral("кв.\u00A0") + kvartira.trimmed()},
                  QStringLiteral(", "));
}

std::optional<SubscriberCard> readSubscriberCard(int id, const QDate& today) {
    QSqlQuery q = execSql(subscriberSelect(), {id});
    // No row: no such subscriber, so nullopt.
    if (!q.next()) return std::nullopt;
    SubscriberCard c;
    c.id = q.value(0).toInt();
    c.surname = q.value(1).toString();
    c.name = q.value(2).toString();
    c.patronymic = q.value(3).toString();
    c.street = q.value(4).toString();
    c.dom = q.value(5).toString();
    c.drob = q.value(6).toString();
    c.kvartira = q.value(7).toString();
    c.tel = q.value(8).toString();
    c.mob = q.value(9).toString();
    c.created = q.value(10).toDate();
    c.comment = q.value(11).toString();
    c.on = q.value(12).toInt() == 1;
    c.balance = q.value(13).toLongLong();
    ChargeSubject subject;
    subject.id = c.id;
    subject.money = c.balance;
    subject.feeFlag = q.value(14).toLongLong();
    subject.fee = q.value(15).toLongLong();
    subject.packagePriority = q.value(16).toLongLong();
    subject.packageId = q.value(17).toLongLong();
    // Only the value 1 counts as package priority; the card narrows packageId to int while the
    // subject keeps the 64-bit value.
    c.packagePriority = subject.packagePriority == 1;
    c.packageId = int(subject.packageId);
    c.packageName = q.value(18).toString();
    c.packageCost = q.value(19).toLongLong();
    // Stream s goes to index s-1 here; each value is cut to 16 bits.
    for (int s = 1; s <= kStreamsInUse; ++s) subject.words[size_t(s - 1)] = quint16(q.value(kFirstWord + s - 1).toUInt());

    // Without an occupied slot, slot and queuedTasks stay 0.
    if (QSqlQuery slot = execSql(kSlotAndQueue, {id}); slot.next()) {
        c.slot = slot.value(0).toInt();
        c.queuedTasks = slot.value(1).toInt();
    }

    // The channels received: the package's words while package priority names an existing package.
    const ChargeCatalogue catalogue = zapolnit_matr_64x16_kanals();
    const PackageCatalogue packages = readPackageTerms();
    ChannelWords words = subject.words;
    if (c.packagePriority)
        if (auto it = packages.find(subject.packageId); it != packages.end()) words = it->second.words;
    const QHash<int, QStringList> names = channelNames();
    for (int s = 1; s <= kStreamsInUse; ++s) {
        const quint16 w = words[size_t(s - 1)];
        // A stream with no bits set or no row in kanals adds no channels.
        if (!w || !names.contains(s)) continue;
        const StreamTerms& terms = catalogue.streams[size_t(s - 1)];
        for (int j = 0; j < 16; ++j) {
            if (!(w & (1u << j))) continue;
            SubscriberCard::Channel ch;
            ch.stream = s;
            ch.position = j;
            ch.name = names.value(s).value(j);
            // Only the first kPricedPositions positions can be scrambled and priced; an
            // unscrambled channel shows price 0.
            ch.scrambled = j < kPricedPositions && (terms.scrambledMask & (1u << j));
            ch.price = ch.scrambled ? terms.price[size_t(j)] : 0;
            c.channels << ch;
        }
    }

    // One billing period's charge, as the daily charge computes it, spread over a day and a month.
    qint64 period = 0;
    try {
        // summa is negated so that a charge comes out as a positive cost.
        period = -qint64(snyat_dengi_abona(subject, packages, catalogue, 1, false).summa);
    } catch (const BillingError&) {
        period = 0;  // amounts beyond what the charge takes; the charging run says so itself
    }
    // Interval 2 means monthly billing; any other value is treated as daily.
    c.monthlyBilling = Settings::current().billingInterval == 2;
    // An invalid date falls back to a 30-day month.
    const int days = today.isValid() ? today.daysInMonth() : 30;
    c.costPerMonth = c.monthlyBilling ? period : period * days;
    // Monthly: the day cost is rounded to nearest, 3000 over 31 days giving (3000+15)/31 = 97.
    // Daily: the month is the day cost times the days, 50 in a 30-day month giving 1500.
    c.costPerDay = c.monthlyBilling ? (period + days / 2) / days : period;

    // kCardOperations caps the rows; the highest operation numbers come first.
    QSqlQuery ops = execSql(kLastOperations.arg(kCardOperations), {id});
    while (ops.next())
        c.operations << SubscriberCard::Operation{ops.value(0).toDateTime(), ops.value(1).toString(),
                                                  ops.value(2).toLongLong(), ops.value(3).toLongLong()};
    return c;
}

}  // namespace kavrin
