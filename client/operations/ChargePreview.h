#pragma once
// The manual charge shown before it is made: the dry run's days, subscribers, total and who would be switched
// off, then the question; the real run afterwards with the answers given to the dry run (the same questions are
// not asked twice), and its result in the same words.
#include "billing/ChargingRun.h"
#include "operations/DryRunCharge.h"
#include "register/SubscriberRegister.h"

#include <functional>

namespace kavrin {

struct ChargeFigures {
    int passes = 0;
    int subscribers = 0;
    qint64 total = 0;  // kopecks taken
    QStringList switchedOff;  // "Id ФИО"
};

// The figures of a dry run's lines.
ChargeFigures figuresOf(int passes, const std::vector<DryRunLine>& lines);
// "Будет списано: дней ..." or, after the run, "Списано: ...".
QString chargeFiguresText(const ChargeFigures& f, bool done);

// Runs the dry run over the register; with something to charge shows the figures and asks, then does
// `realRun` (the caller's wired run) with the dry run's answers and shows what it did. Without anything to
// charge (or when the dry run stops) `realRun` is done as it always was, so that it says why.
void chargeWithPreview(SubscriberRegister& reg, const std::function<ChargingRun::Result()>& realRun);

}  // namespace kavrin
