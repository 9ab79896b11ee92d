/*
 * Builds the billing SELECT statements whose column lists depend on kPricedPositions and
 * kBilledStreams, by filling each index into a column-name pattern. The subscriber select locks
 * the switched-on rows in Id order, so its caller needs an open transaction to hold those locks.
 */
#include "billing/BillingSql.h"

#include "billing/ChargeRules.h"
#include "rights/EntitlementWords.h"

#include <QStringList>

namespace kavrin::billing_sql {
namespace {

// The range is inclusive: "kod_%1", 0, 2 gives "kod_0, kod_1, kod_2".
QString columns(const QString& prefix, int from, int to) {
    QStringList list;
    for (int i = from; i <= to; ++i) list << prefix.arg(i);
    return list.join(QLatin1String(", "));
}

QString wordColumns() { return word_columns(1, kBilledStreams, u", ", true); }

}  // namespace

QString selectChannelTerms() {
    // All kod columns come before all cena columns, which is why zapolnit_matr_64x16_kanals reads
    // a flag at 1+j and its price at 1+kPricedPositions+j.
    return QStringLiteral("select NStream, ") + columns(QStringLiteral("kod_%1"), 0, kPricedPositions - 1) +
           QStringLiteral(", ") + columns(QStringLiteral("cena_%1"), 0, kPricedPositions - 1) +
           QStringLiteral(" from kanals");
}

QString selectPackageTerms() { return QStringLiteral("select Id, paket_cost, ") + wordColumns() + QStringLiteral(" from pakets"); }

QString selectSwitchedOnSubscribers() {
    return QStringLiteral("select Id, money, flag_for_abonplata, abonplata, flag_packet_prioritet, id_selected_packet, ") +
           wordColumns() + QStringLiteral(" from abons where `lock`=1 order by Id FOR UPDATE");
}

}  // namespace kavrin::billing_sql
