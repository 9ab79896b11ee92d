/*
 * Writes a kopeck amount as Russian words for receipts. amountInWords splits the whole units into
 * millions, thousands and ones groups. triple spells each group, and form picks the noun form that
 * follows it from a Forms set. Thousands and hryvnias take the female numerals, and kopecks stay
 * as two digits followed by their noun.
 */
#include "common/AmountWords.h"

#include <QStringList>

namespace kavrin {
namespace {

const char* const kUnitsMale[] = {"", "один", "два", "три", "четыре", "пять", "шесть", "семь", "восемь", "девять"};
const char* const kUnitsFemale[] = {"", "одна", "две", "три", "четыре", "пять", "шесть", "семь", "восемь", "девять"};
const char* const kTeens[] = {"десять", "одиннадцать", "двенадцать", "тринадцать", "четырнадцать", "пятнадцать",
                              "шестнадцать", "семнадцать", "восемнадцать", "девятнадцать"};
const char* const kTens[] = {"", "", "двадцать", "тридцать", "сорок", "пятьдесят", "шестьдесят", "семьдесят",
                             "восемьдесят", "девяносто"};
const char* const kHundreds[] = {"", "сто", "двести", "триста", "четыреста", "пятьсот", "шестьсот", "семьсот",
                                 "восемьсот", "девятьсот"};

struct Forms {
    const char* one;   // 1, 21...
    const char* few;   // 2-4, 22-24...
    const char* many;  // 0, 5-20, 25-30...
    bool female;
};

// Russian noun agreement: 11 to 19 always take the many form, and otherwise the last digit
// decides, so 21 gives one, 23 few, 112 many and 0 many.
const char* form(qint64 n, const Forms& f) {
    const qint64 lastTwo = n % 100, last = n % 10;
    if (lastTwo >= 11 && lastTwo <= 19) return f.many;
    if (last == 1) return f.one;
    if (last >= 2 && last <= 4) return f.few;
    return f.many;
}

// 1..999 in words.
void triple(int n, bool female, QStringList& words) {
    if (n >= 100) words << QString::fromUtf8(kHundreds[n / 100]);
    const int rest = n % 100;
    if (rest >= 10 && rest <= 19) {
        words << QString::fromUtf8(kTeens[rest - 10]);
        return;
    }
    if (rest >= 20) words << QString::fromUtf8(kTens[rest / 10]);
    if (rest % 10) words << QString::fromUtf8((female ? kUnitsFemale : kUnitsMale)[rest % 10]);
}

const Forms kThousands{"тысяча", "тысячи", "тысяч", true};
const Forms kMillions{"миллион", "миллиона", "миллионов", false};
const Forms kHryvnias{"гривна", "гривны", "гривен", true};
const Forms kRoubles{"рубль", "рубля", "рублей", false};
const Forms kKopecks{"копейка", "копейки", "копеек", true};

}  // namespace

QString amountInWords(qint64 kopecks, int currency) {
    QStringList words;
    // The sign is taken off first so that the groups below work on a positive count.
    if (kopecks < 0) {
        words << QStringLiteral("минус");
        kopecks = -kopecks;
    }
    const qint64 units = kopecks / 100;
    const Forms& unitForms = currency == 0 ? kHryvnias : kRoubles;
    if (units == 0) words << QStringLiteral("ноль");
    // Example: 1 021 050 kopecks is 10 210 units, so thousands is 10 and ones is 210, giving
    // "десять тысяч двести десять гривен 50 копеек".
    const int millions = int(units / 1000000 % 1000), thousands = int(units / 1000 % 1000), ones = int(units % 1000);
    if (millions) {
        triple(millions, false, words);
        words << QString::fromUtf8(form(millions, kMillions));
    }
    if (thousands) {
        triple(thousands, true, words);
        words << QString::fromUtf8(form(thousands, kThousands));
    }
    if (ones) triple(ones, unitForms.female, words);
    // The currency noun agrees with the whole units count, not only the ones group, so 2 000 units
    // gives "две тысячи гривен".
    words << QString::fromUtf8(form(units, unitForms));
    const qint64 k = kopecks % 100;
    // Kopecks are padded to two digits, so 5 becomes "05 копеек".
    words << QStringLiteral("%1").arg(k, 2, 10, QLatin1Char('0')) << QString::fromUtf8(form(k, kKopecks));
    return words.join(u' ');
}

}  // namespace kavrin
