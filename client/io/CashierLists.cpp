/*
 * Reads the debtors list and the per-cashier daily cash, each with one grouped query, and turns
 * the rows into Debtor and CashLine values. debtors() puts its rows in order on the client, by
 * street and then by numeric house and flat. daysCash() appends a totals row that it sums on the
 * client. The two layouts describe these vectors for a workbook. Their column callbacks capture
 * the vector by reference, so the vector must outlive any use of the layout.
 */
#include "io/CashierLists.h"

#include "billing/OperationCodes.h"
#include "data/Sql.h"
#include "io/SheetExport.h"

#include <algorithm>

namespace kavrin {
namespace {

// The days in debt count from the last row that left the balance at or above the threshold, else from the
// first row of the subscriber's journal, else from the day the subscriber was added. The journal is read once,
// for the debtors only, through the key that holds what is read (each subscriber's columns are one value, taken
// with min() so that no server mode can refuse the grouping). The list is put in order here: the server's sort of
// such wide rows would cost more than the query itself.
const QString kDebtors = QStringLiteral(
    "select a.Id, min(concat_ws(' ', a.Name1, a.Name2, a.Name3)), min(s.Name_Street), min(a.Dom), min(a.Drob), "
    "min(a.Kvartira), min(concat_ws(', ', nullif(a.Tel, ''), nullif(a.Mob, ''))), min(a.money), "
    "coalesce(max(if(p.posle_oplati >= ?, p.date, null)), min(p.date), min(a.Data_Create)), "
    "max(if(p.tip_operacii = ?, p.date, null)) from abons a left join street s on s.Id = a.N_Street "
    "left join prihod_rashod p force index (journal_by_subscriber) on p.id_abona = a.Id where a.money < ? "
    "group by a.Id");

// The binds, in order: the payment, debit and reversal codes for the three sums, then the start
// and the end of a half-open time range, then the same three codes for the `in` list.
const QString kDaysCash = QStringLiteral(
    "select coalesce(operator, ''), date(date) as day, count(*), "
    "sum(if(tip_operacii = ?, summa, 0)), sum(if(tip_operacii = ?, summa, 0)), sum(if(tip_operacii = ?, summa, 0)) "
    "from prihod_rashod where date >= ? and date < ? and tip_operacii in (?, ?, ?) "
    "group by operator, day order by day, operator");

// House and fraction are joined with no separator, and a flat gets the "кв. " prefix. For example
// "12", "а", "5" gives "12а, кв. 5", and a row with only flat "5" gives "кв. 5".
QString address(const QString& house, const QString& fraction, const QString& flat) {
    QString s = house + fraction;
    if (!flat.isEmpty()) s += (s.isEmpty() ? QString() : QStringLiteral(", ")) + QStringLiteral("кв. ") + flat;
    return s;
}

}  // namespace

std::vector<Debtor> debtors(qint64 threshold, const QDate& today) {
    // The sort keys, kept parallel to `out` by index. `house` is the numeric value of the house
    // text, and QString::toInt gives 0 for "12а", so the full houseText breaks such ties.
    struct Place {
        int house;
        QString houseText, flat;
    };
    std::vector<Debtor> out;
    std::vector<Place> places;
    // The threshold is bound twice: once to find the last row that left the balance at or above
    // it, and once in the filter a.money < threshold. The payment code picks out the last-payment
    // date.
    QSqlQuery q = execSql(kDebtors, {threshold, operation_code::kPayment, threshold});
    while (q.next()) {
        Debtor d;
        d.id = q.value(0).toInt();
        d.name = q.value(1).toString();
        d.street = q.value(2).toString();
        d.address = address(q.value(3).toString(), q.value(4).toString(), q.value(5).toString());
        d.phones = q.value(6).toString();
        d.balance = q.value(7).toLongLong();
        const QDate since = q.value(8).toDate();
        // A null date gives 0 days, and so does a start date after `today`, because of the clamp.
        d.daysInDebt = since.isValid() ? int(std::max<qint64>(0, since.daysTo(today))) : 0;
        d.lastPayment = q.value(9).toDateTime();
        out.push_back(d);
        places.push_back({q.value(3).toString().toInt(), q.value(3).toString() + q.value(4).toString(), q.value(5).toString()});
    }
    // By street, then house and flat as numbers (so 9 comes before 10), then the number.
    std::vector<size_t> order(out.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](size_t x, size_t y) {
        const Debtor &a = out[x], &b = out[y];
        // QString::compare with no locale argument compares code units, not the collation of the
        // user's language.
        if (const int c = a.street.compare(b.street)) return c < 0;
        const Place &pa = places[x], &pb = places[y];
        if (pa.house != pb.house) return pa.house < pb.house;
        if (const int c = pa.houseText.compare(pb.houseText)) return c < 0;
        // A flat such as "5а" counts as 0 here, because toInt gives 0 for text that is not a whole
        // number.
        if (pa.flat.toInt() != pb.flat.toInt()) return pa.flat.toInt() < pb.flat.toInt();
        // The id makes the order total, so two debtors at the same address always come out in the
        // same order.
        return a.id < b.id;
    });
    std::vector<Debtor> sorted;
    sorted.reserve(out.size());
    for (size_t i : order) sorted.push_back(std::move(out[i]));
    return sorted;
}

std::vector<CashLine> daysCash(const QDate& from, const QDate& to) {
    using namespace operation_code;
    std::vector<CashLine> out;
    CashLine totals;
    totals.cashier = QStringLiteral("Итого");
    // Both times fall at midnight, and the end is the day after `to`, so `to` is included. For
    // example, from 1 March to 3 March queries [1 March 00:00, 4 March 00:00).
    QSqlQuery q = execSql(kDaysCash, {kPayment, kDebit, kReversal, QDateTime(from, QTime(0, 0)),
                                      QDateTime(to.addDays(1), QTime(0, 0)), kPayment, kDebit, kReversal});
    while (q.next()) {
        CashLine l;
        l.cashier = q.value(0).toString();
        l.day = q.value(1).toDate();
        l.operations = q.value(2).toInt();
        l.payments = q.value(3).toLongLong();
        l.debits = q.value(4).toLongLong();
        l.reversals = q.value(5).toLongLong();
        totals.operations += l.operations;
        totals.payments += l.payments;
        totals.debits += l.debits;
        totals.reversals += l.reversals;
        out.push_back(l);
    }
    // Appended even when the query returns nothing, so the list always has at least this one row,
    // with zeros and an invalid day.
    out.push_back(totals);
    return out;
}

namespace {

// Whole amounts stay integers and others become doubles: 15000 gives 150, 1250 gives 12.5, and
// -1250 gives -12.5, because the remainder -50 is not zero.
QVariant units(qint64 kopecks) {
    return kopecks % 100 == 0 ? QVariant(kopecks / 100) : QVariant(static_cast<double>(kopecks) / 100.0);
}

}  // namespace

ExportLayout debtorsLayout(const std::vector<Debtor>& list) {
    ExportLayout l;
    l.sheetName = QStringLiteral("Должники");
    l.rowCount = int(list.size());
    l.columns = {
        {QStringLiteral("ID"), 7, [&list](int r) { return QVariant(list[size_t(r)].id); }},
        {QStringLiteral("ФИО"), 30, [&list](int r) { return QVariant(list[size_t(r)].name); }},
        {QStringLiteral("Улица"), 18, [&list](int r) { return QVariant(list[size_t(r)].street); }},
        {QStringLiteral("Адрес"), 14, [&list](int r) { return QVariant(list[size_t(r)].address); }},
        {QStringLiteral("Телефоны"), 24, [&list](int r) { return QVariant(list[size_t(r)].phones); }},
        {QStringLiteral("Баланс"), 10, [&list](int r) { return units(list[size_t(r)].balance); }},
        {QStringLiteral("Дней в долгу"), 12, [&list](int r) { return QVariant(list[size_t(r)].daysInDebt); }},
        {QStringLiteral("Последний платёж"), 17, [&list](int r) {
             const QDateTime& t = list[size_t(r)].lastPayment;
             return t.isValid() ? QVariant(t) : QVariant();
         }},
    };
    // Counting from zero, index 5 is the balance column.
    l.totalColumns = {5};
    return l;
}

// No total columns are set here, because the list already ends with its own totals row.
ExportLayout daysCashLayout(const std::vector<CashLine>& list) {
    ExportLayout l;
    l.sheetName = QStringLiteral("Касса");
    l.rowCount = int(list.size());
    l.columns = {
        {QStringLiteral("Кассир"), 16, [&list](int r) { return QVariant(list[size_t(r)].cashier); }},
        {QStringLiteral("День"), 11, [&list](int r) {
             const QDate& d = list[size_t(r)].day;
             return d.isValid() ? QVariant(d) : QVariant();
         }},
        {QStringLiteral("Операций"), 10, [&list](int r) { return QVariant(list[size_t(r)].operations); }},
        {QStringLiteral("Платежи"), 12, [&list](int r) { return units(list[size_t(r)].payments); }},
        {QStringLiteral("Снятия"), 12, [&list](int r) { return units(list[size_t(r)].debits); }},
        {QStringLiteral("Сторно"), 12, [&list](int r) { return units(list[size_t(r)].reversals); }},
        {QStringLiteral("Итого"), 12, [&list](int r) { return units(list[size_t(r)].total()); }},
    };
    return l;
}

}  // namespace kavrin
