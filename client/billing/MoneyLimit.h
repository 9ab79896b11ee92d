#pragma once
// The amount above which the money dialog asks for a confirmation before booking (config.confirm_limit, in
// kopecks; 1 000 units unless the settings say otherwise), so that a slip of the keyboard is not booked at once.
#include <QtGlobal>

namespace kavrin::money_limit {

constexpr qint64 kDefault = 100000;

// The stored limit; the default when the installation has none yet.
qint64 read();
void save(qint64 kopecks);

}  // namespace kavrin::money_limit
