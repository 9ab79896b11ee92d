/*
 * Reads an import file's bytes and turns them into lines, plus the strict text parsers each import
 * line goes through. Decoding chooses UTF-8 or Windows-1251 by classifying every line. When the
 * lines disagree, it refuses the file and names the first line that does not match. readImportFile
 * puts the decoding and the splitting into lines together. The integer, money and date parsers
 * return nullopt for any text that is not fully well formed.
 */
#include "io/ImportText.h"

#include "common/Clock.h"

#include <QFile>
#include <QRegularExpression>
#include <array>

namespace kavrin {

namespace {

// Windows-1251, bytes 0x80..0xFF (the lower half is ASCII). Kept here so that reading old files does not
// depend on which converters the Qt build carries.
constexpr std::array<char16_t, 128> kCp1251 = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A,
    0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0xFFFD, 0x2122,
    0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6,
    0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456,
    0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, 0x0410,
    0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D,
    0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429, 0x042A,
    0x042B, 0x042C, 0x042D, 0x042E, 0x042F, 0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F, 0x0440, 0x0441, 0x0442, 0x0443, 0x0444,
    0x0445, 0x0446, 0x0447, 0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F};

QString fromCp1251(const QByteArray& bytes) {
    QString out;
    out.reserve(bytes.size());
    // Each byte yields exactly one character, so the output is as long as the input.
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        out.append(b < 0x80 ? QChar(b) : QChar(kCp1251[b - 0x80]));
    }
    return out;
}

}  // namespace

namespace {

enum class LineKind { Ascii, Utf8, NotUtf8 };

// A line with no byte at 0x80 or above is valid in both encodings, so it casts no vote either way.
LineKind kindOf(QByteArrayView line) {
    bool ascii = true;
    for (char c : line)
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii) return LineKind::Ascii;
    return line.isValidUtf8() ? LineKind::Utf8 : LineKind::NotUtf8;
}

}  // namespace

DecodedText decodeImportText(const QByteArray& bytes) {
    static const QByteArray bom("\xEF\xBB\xBF");
    const bool marked = bytes.startsWith(bom);
    // The byte order mark is left out of the line counts and out of the UTF-8 text.
    const QByteArrayView body = QByteArrayView(bytes).sliced(marked ? bom.size() : 0);
    // Lines are told apart on the bytes: neither encoding uses the byte of "\n" inside a character.
    int utf8Lines = 0, otherLines = 0, firstUtf8 = 0, firstOther = 0, number = 0;
    // Using `<=` gives the slice after a final newline its own turn. That slice is empty, so it
    // counts as ASCII and changes nothing. Line numbers are 1-based.
    for (qsizetype from = 0; from <= body.size();) {
        qsizetype end = body.indexOf('\n', from);
        if (end < 0) end = body.size();
        ++number;
        switch (kindOf(body.sliced(from, end - from))) {
        case LineKind::Utf8:
            if (utf8Lines++ == 0) firstUtf8 = number;
            break;
        case LineKind::NotUtf8:
            if (otherLines++ == 0) firstOther = number;
            break;
        case LineKind::Ascii:
            break;
        }
        from = end + 1;
    }
    DecodedText d;
    // A byte order mark or a UTF-8 majority wins; ties go to UTF-8. For example, 3 UTF-8 lines and
    // 1 other line give UTF-8.
    const bool utf8 = otherLines == 0 || marked || utf8Lines >= otherLines;
    d.encoding = utf8 ? QStringLiteral("UTF-8") : QStringLiteral("Windows-1251");
    // A file that mixes both kinds is refused rather than decoded: strayLine is the first line of
    // the losing kind (the other line in the example above), and the text stays empty.
    if (otherLines > 0 && (utf8Lines > 0 || marked)) {
        d.strayLine = utf8 ? firstOther : firstUtf8;
        return d;
    }
    // When UTF-8 loses, the file has no byte order mark, so decoding all of `bytes` is the same as
    // decoding `body`.
    d.text = utf8 ? QString::fromUtf8(body) : fromCp1251(bytes);
    return d;
}

QStringList importLines(const QString& text) {
    QStringList lines = text.split(u'\n');
    // Only the one empty piece left by a final newline is dropped. Empty lines elsewhere in the
    // file are kept.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    for (QString& line : lines)
        if (line.endsWith(u'\r')) line.chop(1);
    return lines;
}

ImportFile readImportFile(const QString& path) {
    ImportFile f;
    QFile file(path);
    // The encoding stays empty on this path; when a stray line is found, it is still reported
    // alongside the error.
    if (!file.open(QIODevice::ReadOnly)) {
        f.error = QStringLiteral("Ошибка! Не удалось прочитать файл \"%1\" Операция прервана.").arg(path);
        return f;
    }
    const DecodedText d = decodeImportText(file.readAll());
    f.encoding = d.encoding;
    if (d.strayLine > 0)
        f.error = QStringLiteral("Ошибка! Строка %1 файла не в кодировке %2, как остальные его строки. Операция прервана.")
                      .arg(d.strayLine)
                      .arg(d.encoding);
    else
        f.lines = importLines(d.text);
    return f;
}

std::optional<int> parseInt32(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return std::nullopt;
    // Only a single leading sign is allowed, and a sign with nothing after it is refused.
    qsizetype i = (t[0] == u'-' || t[0] == u'+') ? 1 : 0;
    if (i == t.size()) return std::nullopt;
    for (qsizetype k = i; k < t.size(); ++k)
        if (t[k] < u'0' || t[k] > u'9') return std::nullopt;
    bool ok = false;
    // Out-of-range values make toInt report failure, which becomes nullopt.
    const int value = t.toInt(&ok, 10);
    return ok ? std::optional<int>(value) : std::nullopt;
}

namespace {

struct Decimal {
    bool negative = false;
    QString whole;     // digits before the separator
    QString fraction;  // digits after it
};

std::optional<Decimal> splitDecimal(const QString& text, const QLocale& locale) {
    const QString t = text.trimmed();
    const QString separator = locale.decimalPoint();
    Decimal d;
    qsizetype i = 0;
    if (!t.isEmpty() && (t[0] == u'-' || t[0] == u'+')) {
        d.negative = t[0] == u'-';
        i = 1;
    }
    // The separator comes from the locale, and only its first occurrence splits the text. A second
    // separator lands in the fraction and fails the digit check.
    const qsizetype sep = t.indexOf(separator, i);
    d.whole = sep < 0 ? t.mid(i) : t.mid(i, sep - i);
    d.fraction = sep < 0 ? QString() : t.mid(sep + separator.size());
    auto digitsOnly = [](const QString& s) {
        for (QChar c : s)
            if (c < u'0' || c > u'9') return false;
        return true;
    };
    // A bare sign, a bare separator or empty text has no digits at all. ".5" and "5." are
    // accepted.
    if (d.whole.isEmpty() && d.fraction.isEmpty()) return std::nullopt;
    if (sep >= 0 && d.fraction.isEmpty() && d.whole.isEmpty()) return std::nullopt;
    if (!digitsOnly(d.whole) || !digitsOnly(d.fraction)) return std::nullopt;
    return d;
}

}  // namespace

bool isDecimalNumber(const QString& text, const QLocale& locale) { return splitDecimal(text, locale).has_value(); }

std::optional<int> parseMoneyKopecks(const QString& text, const QLocale& locale) {
    const auto d = splitDecimal(text, locale);
    if (!d) return std::nullopt;
    const QString whole = d->whole.isEmpty() ? QStringLiteral("0") : d->whole;
    // Capping the whole part at 12 digits keeps `whole * 100` well inside long long before the int
    // range check.
    if (whole.size() > 12) return std::nullopt;
    const QString cents = (d->fraction + QStringLiteral("00")).left(2);
    const QString beyond = d->fraction.mid(2);  // digits below a kopeck decide the rounding
    long long kopecks = whole.toLongLong() * 100 + cents.toLongLong();
    if (!beyond.isEmpty()) {
        const QChar first = beyond[0];
        const bool restZero = beyond.mid(1).count(u'0') == beyond.size() - 1;
        // Half-way values round to an even kopeck, applied to the magnitude before the sign. With
        // a comma locale, "1,005" gives 100 and "1,015" gives 102.
        if (first > u'5' || (first == u'5' && !restZero) || (first == u'5' && restZero && kopecks % 2 == 1))
            ++kopecks;
    }
    if (d->negative) kopecks = -kopecks;
    if (kopecks < INT32_MIN || kopecks > INT32_MAX) return std::nullopt;
    return static_cast<int>(kopecks);
}

std::optional<QDate> parseImportDate(const QString& text) {
    // Day, separator, month, the same separator again, then a two- or four-digit year. "1.2/95" is
    // refused.
    static const QRegularExpression format(QStringLiteral("^(\\d{1,2})([.,/])(\\d{1,2})\\2(\\d{2}|\\d{4})$"));
    const QRegularExpressionMatch m = format.match(text.trimmed());
    if (!m.hasMatch()) return std::nullopt;
    int year = m.captured(4).toInt();
    if (m.capturedLength(4) == 2) {
        // Nobody dates a payment or a contract years ahead: a two-digit year more than a year from now is
        // the last century's ("01.02.95" is 1995).
        year += 2000;
        // The cutoff moves with the clock's current year, so the same two digits can map to
        // different centuries over time.
        if (year > Clock::current().today().year() + 1) year -= 100;
    } else if (year < 1000)
        return std::nullopt;
    // QDate checks that the day exists in that month, so "31.02.2020" returns nullopt.
    const QDate date(year, m.captured(3).toInt(), m.captured(1).toInt());
    return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

}  // namespace kavrin
