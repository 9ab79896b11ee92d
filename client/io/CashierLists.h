#pragma once
// The cashier's lists, read straight from the database: the debtors (balance below a threshold) and the day's
// cash (payments, debits and reversals per cashier and per day). Each is one query, so that it stays quick
// over a large register and journal.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <vector>

namespace kavrin {

struct Debtor {
    qint32 id = 0;
    QString name;     // Name1 Name2 Name3
    QString street;
    QString address;  // house, fraction and flat, as written on a door: "12а, кв. 5"
    QString phones;   // Tel, Mob
    qint64 balance = 0;  // kopecks
    int daysInDebt = 0;  // since the last journal row that left the balance at or above the threshold
    QDateTime lastPayment;  // invalid: none
};

// By street, house and flat. `threshold` in kopecks (0: every negative balance).
std::vector<Debtor> debtors(qint64 threshold, const QDate& today);

struct CashLine {
    QString cashier;
    QDate day;
    int operations = 0;
    qint64 payments = 0;   // kopecks in (money in by hand or from files)
    qint64 debits = 0;     // kopecks out by hand (negative)
    qint64 reversals = 0;  // the reversals' amounts (either sign)
    qint64 total() const { return payments + debits + reversals; }
};

// Per cashier and day over [from, to], both days included; the last element is the totals row (cashier
// "Итого", no day).
std::vector<CashLine> daysCash(const QDate& from, const QDate& to);

// The two lists as workbooks: the debtors with a row "Итого" (their count and debt), the day's cash with its
// totals row as the list has it. Dates are written as dates.
struct ExportLayout;
ExportLayout debtorsLayout(const std::vector<Debtor>& list);
ExportLayout daysCashLayout(const std::vector<CashLine>& list);

}  // namespace kavrin
