#pragma once
// What the balance box of the filter row asks for: one amount ("12,5"), a comparison ("<0", "<=-100", ">50",
// ">=10", "=5") or a range with both ends included ("10..50"). Amounts are currency units with "," or "." as the
// decimal separator; the conditions compare kopecks.
#include "data/FilterProxyModel.h"

#include <QString>
#include <QVector>
#include <optional>

namespace kavrin {

// The conditions on `money` (none for an empty box); nullopt for a text that is none of the forms above.
std::optional<QVector<FilterCondition>> balanceConditions(const QString& text);

// The status line's words for a balance text that cannot be read.
QString unreadableBalanceText(const QString& text);

}  // namespace kavrin
