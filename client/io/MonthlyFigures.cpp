/*
 * Gathers the charts' journal figures month by month. A map is first seeded with the first day of
 * every month in the range. One grouped query then fills the map, so a month without rows still
 * comes out, zeroed, and the map's key order returns the months oldest first.
 */
#include "io/MonthlyFigures.h"

#include "billing/OperationCodes.h"
#include "data/Sql.h"

#include <map>

namespace kavrin {
namespace {

// A row switched its subscriber on when the balance before it (posle_oplati - summa) was not positive and
// after it is, and off the other way round.
const QString kMonthly = QStringLiteral(
    "select year(date), month(date), sum(if(tip_operacii = ?, summa, 0)), -sum(if(tip_operacii = ?, summa, 0)), "
    "count(distinct if(posle_oplati > 0 and posle_oplati - summa <= 0, id_abona, null)), "
    "count(distinct if(posle_oplati <= 0 and posle_oplati - summa > 0, id_abona, null)) "
    "from prihod_rashod where date >= ? and date < ? group by year(date), month(date)");

}  // namespace

std::vector<MonthFigures> monthlyFigures(const QDate& from, const QDate& to) {
    const QDate first(from.year(), from.month(), 1);
    const QDate last(to.year(), to.month(), 1);
    std::map<QDate, MonthFigures> months;
    // Steps from the first month to the last inclusive: 15.01 to 3.03 seeds 1.01, 1.02 and 1.03.
    for (QDate m = first; m <= last; m = m.addMonths(1)) months[m].month = m;
    // The window runs from midnight of the first month up to, but not including, midnight of the
    // month after the last, so the whole last month counts. The payment code feeds the first sum
    // and the charge code the negated second.
    QSqlQuery q = execSql(kMonthly, {operation_code::kPayment, operation_code::kCharge, QDateTime(first, QTime(0, 0)),
                                     QDateTime(last.addMonths(1), QTime(0, 0))});
    while (q.next()) {
        // The key is the month's first day, the same as the seeded keys, so each result row lands
        // on its month.
        MonthFigures& f = months[QDate(q.value(0).toInt(), q.value(1).toInt(), 1)];
        f.payments = q.value(2).toLongLong();
        f.charges = q.value(3).toLongLong();
        f.switchedOn = q.value(4).toInt();
        f.switchedOff = q.value(5).toInt();
    }
    std::vector<MonthFigures> out;
    for (const auto& [m, f] : months) out.push_back(f);
    return out;
}

}  // namespace kavrin
