#pragma once
// The figures of the charts, per month from the journal: the money paid in and charged, and how many
// subscribers a balance change switched on and off.
#include <QDate>
#include <vector>

namespace kavrin {

struct MonthFigures {
    QDate month;  // its first day
    qint64 payments = 0;  // kopecks paid in
    qint64 charges = 0;   // kopecks charged (positive)
    int switchedOn = 0;   // subscribers whose balance became positive during the month
    int switchedOff = 0;  // subscribers whose balance stopped being positive
};

// The months from `from` to `to` (any days inside them), each present even without rows.
std::vector<MonthFigures> monthlyFigures(const QDate& from, const QDate& to);

}  // namespace kavrin
