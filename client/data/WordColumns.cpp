/*
 * Builds the 64 word column names once, on the first call, and returns that same list every time.
 */
#include "data/WordColumns.h"

namespace kavrin {

const QStringList& wordColumns() {
    static const QStringList names = [] {
        QStringList n;
        for (int i = 1; i <= 64; ++i) n << QStringLiteral("64_%1").arg(i);
        return n;
    }();
    return names;
}

}  // namespace kavrin
