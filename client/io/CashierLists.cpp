#include "io/CashierLists.h"

#include "billing/OperationCodes.h"
#include "data/Sql.h"
#include "io/SheetExport.h"

namespace kavrin {
namespace {

// The days in debt count from the last row that left the balance at or above the threshold, else from the
// first row of the subscriber's journal, else from the day the subscriber was added. The journal is read once,
// for the debtors only, through the key that holds what is read.
const QString kDebtors = QStringLiteral(
    "select a.Id, concat_ws(' ', a.Name1, a.Name2, a.Name3), s.Name_Street, a.Dom, a.Drob, a.Kvartira, "
    "concat_ws(', ', nullif(a.Tel, ''), nullif(a.Mob, '')), a.money, coalesce(j.last_ok, j.first_row, a.Data_Create), "
    "j.last_payment from abons a left join street s on s.Id = a.N_Street left join ("
    "select p.id_abona, max(if(p.posle_oplati >= ?, p.date, null)) as last_ok, min(p.date) as first_row, "
    "max(if(p.tip_operacii = ?, p.date, null)) as last_payment from abons d "
    "join prihod_rashod p force index (journal_by_subscriber) on p.id_abona = d.Id where d.money < ? "
    "group by p.id_abona) j on j.id_abona = a.Id where a.money < ? "
    "order by s.Name_Street, a.Dom + 0, a.Dom, a.Drob, a.Kvartira + 0, a.Id");

const QString kDaysCash = QStringLiteral(
    "select coalesce(operator, ''), date(date) as day, count(*), "
    "sum(if(tip_operacii = ?, summa, 0)), sum(if(tip_operacii = ?, summa, 0)), sum(if(tip_operacii = ?, summa, 0)) "
    "from prihod_rashod where date >= ? and date < ? and tip_operacii in (?, ?, ?) "
    "group by operator, day order by day, operator");

QString address(const QString& house, const QString& fraction, const QString& flat) {
    QString s = house + fraction;
    if (!flat.isEmpty()) s += (s.isEmpty() ? QString() : QStringLiteral(", ")) + QStringLiteral("кв. ") + flat;
    return s;
}

}  // namespace

std::vector<Debtor> debtors(qint64 threshold, const QDate& today) {
    std::vector<Debtor> out;
    QSqlQuery q = execSql(kDebtors, {threshold, operation_code::kPayment, threshold, threshold});
    while (q.next()) {
        Debtor d;
        d.id = q.value(0).toInt();
        d.name = q.value(1).toString();
        d.street = q.value(2).toString();
        d.address = address(q.value(3).toString(), q.value(4).toString(), q.value(5).toString());
        d.phones = q.value(6).toString();
        d.balance = q.value(7).toLongLong();
        const QDate since = q.value(8).toDate();
        d.daysInDebt = since.isValid() ? int(std::max<qint64>(0, since.daysTo(today))) : 0;
        d.lastPayment = q.value(9).toDateTime();
        out.push_back(d);
    }
    return out;
}

std::vector<CashLine> daysCash(const QDate& from, const QDate& to) {
    using namespace operation_code;
    std::vector<CashLine> out;
    CashLine totals;
    totals.cashier = QStringLiteral("Итого");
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
    out.push_back(totals);
    return out;
}

namespace {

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
    l.totalColumns = {5};
    return l;
}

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
