/*
 * Converts between an entitlement word and its 15 channel flags, and builds word column names.
 */
#include "rights/EntitlementWords.h"

namespace kavrin {

ChannelFlags int_to_bit(int word) {
    ChannelFlags flags{};
    // Bit j becomes flag j; word 5 sets flags 0 and 2.
    for (int j = 0; j < kCodedChannels; ++j) flags[j] = (word >> j) & 1;
    return flags;
}

int bit_to_int(const ChannelFlags& flags) {
    int word = 0;
    for (int j = 0; j < kCodedChannels; ++j)
        if (flags[j] != 0) word |= 1 << j;
    return word;
}

const char* word_column(int stream) {
    // Built once; the zeroed 8-byte buffers hold "64_64" and its terminator, and index 0 stays
    // empty.
    static const auto names = [] {
        std::array<std::array<char, 8>, kWordCount + 1> n{};
        for (int i = 1; i <= kWordCount; ++i) {
            char* p = n[i].data();
            *p++ = '6';
            *p++ = '4';
            *p++ = '_';
            if (i >= 10) *p++ = char('0' + i / 10);
            *p++ = char('0' + i % 10);
        }
        return n;
    }();
    // Any stream outside 1..kWordCount yields an empty name.
    return (stream >= 1 && stream <= kWordCount) ? names[stream].data() : "";
}

QString word_columns(int from, int to, QStringView separator, bool quoted) {
    QString s;
    for (int i = from; i <= to; ++i) {
        if (i > from) s += separator;
        if (quoted) s += u'`';
        s += QLatin1String(word_column(i));
        if (quoted) s += u'`';
    }
    return s;
}

}  // namespace kavrin
