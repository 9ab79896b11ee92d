// Splitting and converting import lines: the rules every import shares.
#include "io/ImportLine.h"
#include "io/ImportText.h"
#include "common/AmountText.h"
#include "common/Clock.h"
#include "io/PaymentLine.h"
#include "io/SubscriberLine.h"

#include <gtest/gtest.h>

namespace kavrin {
namespace {

// Builds an ImportLine, calls take() fields-1 times and appends rest() as the last field, so
// "17;Иванов;;5" with 4 gives three taken fields "17", "Иванов", "" and the rest "5".
QStringList takeAll(const QString& line, int fields) {
    ImportLine l(line);
    QStringList out;
    for (int i = 1; i < fields; ++i) out << l.take();
    out << l.rest();
    return out;
}

// The field count passed to takeAll decides where splitting stops, so the same text splits
// differently when the count does not match the line's separators.
TEST(ImportLine, FieldsAreTakenFromTheFrontAndTheLastIsTheRest) {
    EXPECT_EQ(takeAll(QStringLiteral("17;Иванов;;5"), 4),
              (QStringList{"17", "Иванов", "", "5"}));
    // One field short: the missing separator makes an empty field and eats a character of the rest.
    EXPECT_EQ(takeAll(QStringLiteral("17;abc"), 3), (QStringList{"17", "", "bc"}));
    // One field too many: the last field keeps the separator and so fails its conversion.
    EXPECT_EQ(takeAll(QStringLiteral("1;2;3;"), 3).last(), QStringLiteral("3;"));
}

// A line with no separator, one that starts with a separator, and a null string are all malformed;
// "17;" is not, because its first field is present and its empty last field is left to its own
// conversion.
TEST(ImportLine, MalformedLines) {
    EXPECT_TRUE(ImportLine::malformed(QStringLiteral("17")));
    EXPECT_TRUE(ImportLine::malformed(QStringLiteral(";17;5")));
    EXPECT_TRUE(ImportLine::malformed(QString()));
    EXPECT_FALSE(ImportLine::malformed(QStringLiteral("17;")));
}

// Half-to-even on the written decimal digits: "0,125" → 12 and "0,135" → 14 (even kopeck),
// "0,1251" → 13 (past the half), "0,145" → 14 and "1,005" → 100. Negatives mirror ("-0,375" →
// -38). "21474836,47" is 2147483647 kopecks, the int maximum, and one kopeck more is nullopt.
// Under the Russian locale "12.5" is refused, as are a lone "-", two commas and empty text.
TEST(ImportText, MoneyIsRoundedHalfToEvenOnTheDigits) {
    const QLocale ru(QLocale::Russian, QLocale::Russia);
    const struct {
        const char* text;
        std::optional<int> kopecks;
    } cases[] = {
        {"0,125", 12}, {"0,375", 38}, {"0,135", 14}, {"0,1251", 13}, {"-0,125", -12}, {"-0,375", -38},
        {"12,5", 1250}, {"12", 1200}, {"-7,05", -705}, {",5", 50}, {"0,145", 14}, {"1,005", 100},
        {"21474836,47", 2147483647}, {"21474836,48", std::nullopt}, {"12.5", std::nullopt},
        {"", std::nullopt}, {"abc", std::nullopt}, {"1,2,3", std::nullopt}, {"-", std::nullopt},
    };
    // The failing text is streamed into the message so a broken case can be found in the table.
    for (const auto& c : cases) EXPECT_EQ(parseMoneyKopecks(QString::fromUtf8(c.text), ru), c.kopecks) << c.text;
}

// "," and "." are both the decimal separator of a payment, whatever the locale, and never a thousands mark.
TEST(ImportText, PaymentAmountsTakeEitherSeparatorInAnyLocale) {
    // Units and kopecks stay text: "12,5" gives kopecks "50" (padded to two digits), "12" gives
    // empty kopecks, ",5" empty units. A second separator, as in "1,000" or "1.000,50", refuses
    // the line instead of reading a thousands mark.
    const struct {
        const char* text;
        bool ok;
        const char* units;
        const char* kopecks;
    } cases[] = {
        {"10,50", true, "10", "50"}, {"10.50", true, "10", "50"}, {"12,5", true, "12", "50"}, {"12", true, "12", ""},
        {",5", true, "", "50"},      {"200.05", true, "200", "05"}, {"1,000", false, "", ""}, {"1.000,50", false, "", ""},
        {"1,2,3", false, "", ""},    {"", false, "", ""},          {",", false, "", ""},      {"5a", false, "", ""},
    };
    // Each locale becomes the process-wide default in turn, and the same table must hold under all
    // three.
    for (const QLocale& locale : {QLocale(QLocale::Russian, QLocale::Russia), QLocale(QLocale::English, QLocale::UnitedStates), QLocale::c()}) {
        QLocale::setDefault(locale);
        for (const auto& c : cases) {
            // The amount under test is wrapped as the middle field of a payment line for
            // subscriber 17 with a fixed date.
            const auto p = PaymentLine::parse(QStringLiteral("17;") + QString::fromUtf8(c.text) + QStringLiteral(";01.02.2013"));
            ASSERT_EQ(p.has_value(), c.ok) << c.text << " " << locale.name().toStdString();
            if (!p) continue;
            EXPECT_EQ(p->units, QString::fromUtf8(c.units)) << c.text;
            EXPECT_EQ(p->kopecks, QString::fromUtf8(c.kopecks)) << c.text;
        }
    }
    // QLocale::setDefault is process-wide, so without this the C locale set by the loop's last
    // pass would stay for the tests run after this one.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
}

// What the money dialog does with "," or "." typed or pasted into its units box.
TEST(ImportText, TypedSeparatorMovesTheRestToTheKopecks) {
    // The text after the first "," or "." goes to kopecks whole ("1,234" keeps "234"), the
    // separator itself is dropped, and moved reports whether a separator was found: "200," moves
    // with empty kopecks, "200" does not move.
    const struct {
        const char* typed;
        const char* units;
        const char* kopecks;
        bool moved;
    } cases[] = {
        {"200,50", "200", "50", true}, {"200.5", "200", "50", true}, {"200,", "200", "", true},
        {"200", "200", "", false},     {"1,234", "1", "234", true},   {",07", "", "07", true},
    };
    for (const auto& c : cases) {
        const TypedAmount t = splitTypedUnits(QString::fromUtf8(c.typed));
        EXPECT_EQ(t.units, QString::fromUtf8(c.units)) << c.typed;
        EXPECT_EQ(t.kopecks, QString::fromUtf8(c.kopecks)) << c.typed;
        EXPECT_EQ(t.moved, c.moved) << c.typed;
    }
}

// Switches are 0 or 1 and a fixed fee is never negative: anything else is a bad field of its line.
TEST(ImportText, SubscriberFieldsNoOperatorMeansAreBad) {
    // Subscriber 101 with empty middle fields and the date in the eleventh field; each case
    // appends the last four fields.
    const QString head = QStringLiteral("101;Иванов;;;;;;;;;01.02.2013;");
    const struct {
        const char* tail;  // lock;money;fee;fee flag
        bool ok;
    } cases[] = {
        {"1;0;0;0", true}, {"0;5;300;1", true}, {"2;0;0;0", false}, {"-1;0;0;0", false},
        {"1;0;-300;1", false}, {"1;0;0;2", false},
    };
    // A refused value refuses the whole line: parse returns no value rather than a line with that
    // field defaulted.
    for (const auto& c : cases)
        EXPECT_EQ(SubscriberLine::parse(head + QString::fromUtf8(c.tail)).has_value(), c.ok) << c.tail;
}

// Only plain decimal with an optional minus: 2147483647 is accepted, 2147483648 overflows to
// nullopt, and "1.5", "0x10" and empty text are refused.
TEST(ImportText, Integers) {
    EXPECT_EQ(parseInt32(QStringLiteral("17")), 17);
    EXPECT_EQ(parseInt32(QStringLiteral("-3")), -3);
    EXPECT_EQ(parseInt32(QStringLiteral("2147483647")), 2147483647);
    EXPECT_EQ(parseInt32(QStringLiteral("2147483648")), std::nullopt);
    EXPECT_EQ(parseInt32(QStringLiteral("1.5")), std::nullopt);
    EXPECT_EQ(parseInt32(QStringLiteral("")), std::nullopt);
    EXPECT_EQ(parseInt32(QStringLiteral("0x10")), std::nullopt);
}

// With the clock at 1 June 2026, two-digit years up to 27 are this century ("31.12.27" → 2027) and
// 28 upward the last ("01.01.28" → 1928, "99" → 1999). Separators must all be the same, a
// three-digit year and year 0999 are refused, surrounding spaces are trimmed, and impossible days
// such as 31 February give nullopt.
TEST(ImportText, DatesAreDayFirstWithAnyOfThreeSeparators) {
    // A two-digit year more than a year ahead of today is the last century's.
    ManualClock clock(QDateTime(QDate(2026, 6, 1), QTime(12, 0)));
    // The century window reads the installed clock, so the cases do not depend on the real date.
    Clock::install(&clock);
    const struct {
        const char* text;
        QDate date;
    } cases[] = {
        {"01.02.2013", QDate(2013, 2, 1)}, {"1.2.2013", QDate(2013, 2, 1)}, {"01.02.13", QDate(2013, 2, 1)},
        {"01,02,2013", QDate(2013, 2, 1)}, {"01/02/99", QDate(1999, 2, 1)}, {"01.02.95", QDate(1995, 2, 1)},
        {"31.12.27", QDate(2027, 12, 31)}, {"01.01.28", QDate(1928, 1, 1)}, {"01.02.2099", QDate(2099, 2, 1)}, {" 29.02.2012 ", QDate(2012, 2, 29)},
        {"31.02.2013", {}}, {"01.02/2013", {}}, {"2013-02-01", {}}, {"01.02.013", {}}, {"01.02.0999", {}},
        {"01.13.2013", {}}, {"", {}}, {"01.02.2013x", {}},
    };
    // An invalid QDate in the table stands for a refused text, so it is compared with nullopt.
    for (const auto& c : cases)
        EXPECT_EQ(parseImportDate(QString::fromUtf8(c.text)),
                  c.date.isValid() ? std::optional<QDate>(c.date) : std::nullopt)
            << c.text;
    // Removes the manual clock, which lives on this test's stack, before the test returns.
    Clock::install(nullptr);
}

// The encoding named is the one the file's opening lines are in; the first line (counted from 1)
// in another encoding is returned as strayLine and the file is refused, so no first line is read.
// A BOM is dropped and makes the file UTF-8, and pure ASCII is reported as UTF-8.
TEST(ImportText, OneEncodingPerFileAndAStrayLineIsNamed) {
    const QString line = QStringLiteral("17;Иванов;Пётр;ул. Садовая");
    const QByteArray utf8 = line.toUtf8();
    // The same text in Windows-1251: Ё/ё and the letters of both halves of the alphabet.
    const QByteArray cp1251("17;\xC8\xE2\xE0\xED\xEE\xE2;\xCF\xB8\xF2\xF0;\xF3\xEB. \xD1\xE0\xE4\xEE\xE2\xE0\xFF");
    const struct {
        QByteArray bytes;
        const char* encoding;
        int strayLine;
        QString firstLine;  // as read, when the file is not refused
    } cases[] = {
        {utf8 + "\n1;a\n" + utf8, "UTF-8", 0, line},
        {"\xEF\xBB\xBF" + utf8, "UTF-8", 0, line},
        {"1;a\n2;b", "UTF-8", 0, "1;a"},
        {cp1251 + "\r\n" + cp1251, "Windows-1251", 0, line},
        {utf8 + "\n" + utf8 + "\n1;a\n" + cp1251, "UTF-8", 4, {}},
        {cp1251 + "\n" + cp1251 + "\n" + utf8, "Windows-1251", 3, {}},
        {"\xEF\xBB\xBF" + cp1251, "UTF-8", 1, {}},
    };
    for (const auto& c : cases) {
        // Prints the raw bytes with any failure, since the cases differ only in their bytes.
        SCOPED_TRACE(c.bytes.toStdString());
        const DecodedText d = decodeImportText(c.bytes);
        EXPECT_EQ(d.encoding, QString::fromLatin1(c.encoding));
        EXPECT_EQ(d.strayLine, c.strayLine);
        // value(0) yields an empty string when there are no lines, which is what the refused cases
        // expect.
        EXPECT_EQ(importLines(d.text).value(0), c.firstLine);
    }
}

// Both "\r\n" and "\n" end a line, a break at the very end adds no empty line, an empty line in
// the middle is kept, and a null string gives no lines.
TEST(ImportText, LinesEndWithEitherBreakAndTheLastBreakAddsNoLine) {
    EXPECT_EQ(importLines(QStringLiteral("a;1\r\nb;2\r\n")), (QStringList{"a;1", "b;2"}));
    EXPECT_EQ(importLines(QStringLiteral("a;1\nb;2")), (QStringList{"a;1", "b;2"}));
    EXPECT_EQ(importLines(QStringLiteral("a;1\n\nb;2\n")), (QStringList{"a;1", "", "b;2"}));
    EXPECT_TRUE(importLines(QString()).isEmpty());
}

}  // namespace
}  // namespace kavrin
