/*
 * Turns the filter row's boxes into a FilterGroup for the register grid, and turns a FilterGroup
 * back into a one-line summary. buildSubscriberFilter adds one AND condition per filled box. Each
 * condition carries the display text that filterSummary later joins. The street box is first
 * looked up through streetsContaining, and its matches become one nested OR group.
 */
#include "io/SubscriberFilter.h"

#include "data/Sql.h"
#include "io/BalanceFilter.h"
#include "io/ImportText.h"

#include <QLocale>

namespace kavrin {

namespace {

// Wraps a display text in double quotes: Ив gives "Ив".
QString quoted(const QString& s) { return u'"' + s + u'"'; }

// Wildcards typed by the user are taken literally.
QString escapeLike(const QString& text) {
    // The backslash is doubled first, or the backslashes added before % and _ would be doubled as
    // well. Example: 5_% becomes 5\_\%.
    QString escaped = text;
    escaped.replace(u'\\', QStringLiteral("\\\\")).replace(u'%', QStringLiteral("\\%")).replace(u'_', QStringLiteral("\\_"));
    return escaped;
}

void addContains(FilterGroup& g, const QString& field, const QString& text) {
    // An empty box adds no condition. A filled one matches the text anywhere in the field, so ов
    // becomes the pattern %ов%.
    if (text.isEmpty()) return;
    g.conditions.push_back({field, FilterOperator::Like, u'%' + text + u'%', quoted(text)});
}

// A condition no row meets: street numbers are never negative.
FilterCondition nothingMatches(const QString& displayText) {
    return {QStringLiteral("N_Street"), FilterOperator::Equal, -1, displayText};
}

}  // namespace

std::vector<std::pair<int, QString>> streetsContaining(const QString& text) {
    QSqlQuery q = execSql(
        QStringLiteral("select Id, Name_Street from street where Name_Street LIKE ? order by Name_Street"),
        {u'%' + escapeLike(text) + u'%'});
    std::vector<std::pair<int, QString>> streets;
    while (q.next()) streets.emplace_back(q.value(0).toInt(), q.value(1).toString());
    return streets;
}

FilterGroup buildSubscriberFilter(const FilterBoxes& b) {
    FilterGroup root;
    if (!b.id.isEmpty()) {
        // A number no subscriber can have matches nothing; it is not an error.
        const auto id = parseInt32(b.id);
        // parseInt32 gives nullopt for text that is not a 32-bit integer, such as 12a or
        // 99999999999. The box then becomes the condition no row meets, so the grid shows nothing
        // instead of ignoring the box.
        root.conditions.push_back(id ? FilterCondition{QStringLiteral("Id"), FilterOperator::Equal, *id, quoted(b.id)}
                                     : nothingMatches(quoted(b.id)));
    }
    addContains(root, QStringLiteral("Name1"), b.name1);
    addContains(root, QStringLiteral("Name2"), b.name2);
    addContains(root, QStringLiteral("Name3"), b.name3);
    addContains(root, QStringLiteral("Dom"), b.dom);
    addContains(root, QStringLiteral("Drob"), b.drob);
    addContains(root, QStringLiteral("Kvartira"), b.kvartira);
    addContains(root, QStringLiteral("Tel"), b.tel);
    addContains(root, QStringLiteral("Mob"), b.mob);
    if (b.date.isValid())
        root.conditions.push_back({QStringLiteral("Data_Create"), FilterOperator::Equal, b.date,
                                   quoted(QLocale().toString(b.date, QLocale::ShortFormat))});
    // All leaves the lock field out; On and Off compare it with 1 and 0.
    if (b.lock != LockChoice::All) {
        const bool on = b.lock == LockChoice::On;
        root.conditions.push_back({QStringLiteral("lock"), FilterOperator::Equal, on ? 1 : 0,
                                   quoted(on ? QStringLiteral("вкл") : QStringLiteral("выкл"))});
    }
    // A balance text that cannot be read adds nothing; the filter row says so on the status line.
    if (const auto balance = balanceConditions(b.balance)) root.conditions += *balance;
    addContains(root, QStringLiteral("selected_paket"), b.comment);
    if (!b.street.isEmpty()) {
        const auto streets = streetsContaining(b.street);
        // When no street name contains the text, the filter still has to match nothing rather than
        // drop the street box.
        if (streets.empty()) {
            root.conditions.push_back(nothingMatches(quoted(b.street)));
        } else {
            // Several streets can contain the text: сад may find both Садовая and Садовый, and a
            // subscriber on either passes. So the ids form one OR group under the AND root.
            FilterGroup anyStreet;
            anyStreet.orJoined = true;
            for (const auto& [id, name] : streets)
                anyStreet.conditions.push_back({QStringLiteral("N_Street"), FilterOperator::Equal, id, quoted(name)});
            root.groups.push_back(anyStreet);
        }
    }
    return root;
}

QString filterSummary(const FilterGroup& filter) {
    QStringList parts;
    for (const FilterCondition& c : filter.conditions)
        if (!c.displayText.isEmpty()) parts << c.displayText;
    for (const FilterGroup& g : filter.groups) {
        const QString inner = filterSummary(g);
        // Parentheses appear only when the group has more than one member, as in "5" и ("Садовая"
        // или "Садовый"). Conditions with an empty display text are left out.
        if (!inner.isEmpty()) parts << (g.conditions.size() + g.groups.size() > 1 ? u'(' + inner + u')' : inner);
    }
    return parts.join(filter.orJoined ? QStringLiteral(" или ") : QStringLiteral(" и "));
}

}  // namespace kavrin
