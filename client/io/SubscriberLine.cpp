#include "io/SubscriberLine.h"

#include "io/ImportLine.h"
#include "io/ImportText.h"

namespace kavrin {

namespace {

// Widths of the text columns (abons, street.Name_Street): a longer field fails like any other conversion,
// so nothing of the line is stored cut or half-way.
constexpr int kNameWidth = 20, kHouseWidth = 6, kPhoneWidth = 15, kStreetNameWidth = 20;

std::optional<QString> text(const QString& field, int width, bool& ok) {
    if (field.size() > width) ok = false;
    return field.isEmpty() ? std::nullopt : std::optional<QString>(field);
}

// `lock` and the fixed-fee flag are switches: 0 or 1, as the register's check boxes store them. Any other
// number is a typing slip that would leave the subscriber in a state no screen shows.
std::optional<int> parseSwitch(const QString& field) {
    const auto v = parseInt32(field);
    if (!v || (*v != 0 && *v != 1)) return std::nullopt;
    return v;
}

// A fee is money taken: a negative one would pay the subscriber at every charge.
std::optional<int> parseFee(const QString& field) {
    const auto v = parseInt32(field);
    if (!v || *v < 0) return std::nullopt;
    return v;
}

// Converts a non-empty field; `ok` turns false when it does not convert.
template <typename T, typename F>
std::optional<T> converted(const QString& field, F convert, bool& ok) {
    if (field.isEmpty()) return std::nullopt;
    std::optional<T> v = convert(field);
    if (!v) ok = false;
    return v;
}

}  // namespace

bool SubscriberLine::hasEveryValue() const {
    return dataCreate && lock && money && abonplata && flagForAbonplata;
}

std::optional<SubscriberLine> SubscriberLine::parse(const QString& line) {
    ImportLine fields(line);
    SubscriberLine s;
    bool ok = true;
    s.idText = fields.take();
    s.name1 = text(fields.take(), kNameWidth, ok);
    s.name2 = text(fields.take(), kNameWidth, ok);
    s.name3 = text(fields.take(), kNameWidth, ok);
    s.street = text(fields.take(), kStreetNameWidth, ok);
    s.dom = text(fields.take(), kHouseWidth, ok);
    s.drob = text(fields.take(), kHouseWidth, ok);
    s.kvartira = text(fields.take(), kHouseWidth, ok);
    s.tel = text(fields.take(), kPhoneWidth, ok);
    s.mob = text(fields.take(), kPhoneWidth, ok);
    s.dataCreate = converted<QDate>(fields.take(), parseImportDate, ok);
    s.lock = converted<int>(fields.take(), parseSwitch, ok);
    s.money = converted<int>(fields.take(), [](const QString& f) { return parseMoneyKopecks(f); }, ok);
    s.abonplata = converted<int>(fields.take(), parseFee, ok);
    s.flagForAbonplata = converted<int>(fields.rest(), parseSwitch, ok);
    if (!ok) return std::nullopt;
    return s;
}

}  // namespace kavrin
