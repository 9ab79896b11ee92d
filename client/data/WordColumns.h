#pragma once
// The 64 entitlement words of a subscriber, a package or a task row live in columns "64_1" .. "64_64".
#include <QStringList>

namespace kavrin {

// "64_1" .. "64_64", in word order (index 0 is word 1).
const QStringList& wordColumns();

}  // namespace kavrin
