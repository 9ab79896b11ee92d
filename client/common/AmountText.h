#pragma once
// An amount of money as a person types or a bank file writes it: an optional sign, whole units, and either
// "," or "." before at most two kopeck digits, whatever the locale. A separator is never a thousands mark, so
// "200,50" is two hundred units fifty kopecks and never twenty thousand fifty.
#include <QString>
#include <optional>

namespace kavrin {

struct AmountParts {
    bool negative = false;
    QString units;    // digits, may be empty ("0,5")
    QString kopecks;  // two digits, or empty when no separator was written
};

// nullopt for anything else (letters, two separators, three decimals, a bare sign or separator).
std::optional<AmountParts> splitAmount(const QString& text);

// What the money dialog makes of text typed or pasted into its units box: the units stay, and whatever
// follows a "," or "." goes to the kopecks box (a single digit counts as tens of kopecks: "200,5" is 50; more
// than two digits are kept, for the kopecks check to refuse rather than lose a digit).
// `moved` is false when the text has no separator.
struct TypedAmount {
    QString units;
    QString kopecks;
    bool moved = false;
};
TypedAmount splitTypedUnits(const QString& text);

}  // namespace kavrin
