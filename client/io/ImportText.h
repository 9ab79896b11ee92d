#pragma once
// Reading import files and converting their fields: numbers with the system's decimal separator, dates day first.
#include <QByteArray>
#include <QDate>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <optional>

namespace kavrin {

// Files prepared on Windows come in its Cyrillic code page; newer ones in UTF-8. The encoding is decided for
// the whole file: UTF-8 (with or without a byte order mark) when every line is valid UTF-8, else Windows-1251.
// A file whose lines disagree (UTF-8 except for a few lines, or the other way round) is refused, naming the
// first line that does not fit, rather than read with some names garbled.
struct DecodedText {
    QString text;
    QString encoding;   // "UTF-8" or "Windows-1251"
    int strayLine = 0;  // 1-based line not in `encoding` (the file is refused); 0 when every line fits
};
DecodedText decodeImportText(const QByteArray& bytes);

// The lines of a file as a line-by-line reader sees them: "\r\n" or "\n" end a line, and the line break
// after the last line does not make an empty line of its own.
QStringList importLines(const QString& text);

struct ImportFile {
    QStringList lines;
    QString encoding;
    QString error;  // why the file was refused (the message to show); empty when it was read
};
// Reads and decodes a whole file.
ImportFile readImportFile(const QString& path);

// A whole number that fits a signed 32-bit integer (an optional sign, digits; spaces around are ignored).
std::optional<int> parseInt32(const QString& text);

// A decimal number of currency units (the locale's decimal separator) as kopecks, rounded to the nearest
// kopeck with halves going to the even neighbour: 0,125 gives 12, 0,375 gives 38. Worked out on the digits
// themselves, so no binary fraction can tip a half either way.
std::optional<int> parseMoneyKopecks(const QString& text, const QLocale& locale = QLocale());

// True when the text is a decimal number in the locale's format (sign, digits, decimal separator, digits).
bool isDecimalNumber(const QString& text, const QLocale& locale = QLocale());

// A date as the import files write it, day first whatever the regional settings: dd.MM.yyyy or dd.MM.yy (a
// two-digit year more than a year ahead of today is the last century's), single-digit day and month accepted, "." or "," or "/" between the
// parts (the same one twice). Years before 1000 are refused: a date column holds none.
std::optional<QDate> parseImportDate(const QString& text);

}  // namespace kavrin
