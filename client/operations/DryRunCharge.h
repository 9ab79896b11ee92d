#pragma once
// The charging run without writing: the same date rules, questions and passes as the real run, each pass
// worked out in memory over the switched-on subscribers as read at its start, with the balances and states
// an earlier pass of the same run would have left. What each subscriber would pay is collected for a
// listing and a workbook.
#include "billing/ChargeRules.h"
#include "billing/ChargingRun.h"

#include <QString>
#include <map>
#include <vector>

namespace kavrin {

struct DryRunLine {
    qint32 id = 0;
    QString name;          // Name1 Name2 Name3
    int passes = 0;        // passes that charged this subscriber
    qint64 total = 0;      // kopecks taken (positive)
    qint64 balanceAfter = 0;
    bool switchedOff = false;
};

class DryRunCharge {
public:
    // Makes `run` a dry run whose passes land here.
    void attach(ChargingRun& run);

    int passCount() const { return passes_; }
    // The subscribers charged, by Id.
    std::vector<DryRunLine> lines() const;

    // "Id  ФИО  Проходов  Списано  Баланс после  Отключение" as text lines for the console.
    static QStringList listing(const std::vector<DryRunLine>& lines);
    // The same as a workbook; throws ExportError.
    static void writeWorkbook(const std::vector<DryRunLine>& lines, const QString& path);

private:
    void pass(const ChargePass& pass);

    bool read_ = false;
    ChargeCatalogue catalogue_;
    PackageCatalogue packages_;
    std::vector<ChargeSubject> on_;  // still switched on, in charging order
    std::map<qint32, DryRunLine> charged_;
    int passes_ = 0;
};

}  // namespace kavrin
