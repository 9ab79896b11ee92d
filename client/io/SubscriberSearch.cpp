#include "io/SubscriberSearch.h"

#include "data/ClientDataSet.h"

#include <QHash>

#include <algorithm>

namespace kavrin {
namespace {

QString digitsOf(const QString& s) {
    QString d;
    for (QChar c : s)
        if (c.isDigit()) d += c;
    return d;
}

}  // namespace

SubscriberSearch::SubscriberSearch(const ClientDataSet& abons, const ClientDataSet& streets, QObject* parent)
    : QObject(parent), abons_(abons), streets_(streets) {
    // Re-read rows or streets: the prepared texts are made again. Rows coming or going, and a changed row, are
    // prepared alone. Views filtered by the search hear of it afterwards, as they may have looked at the rows
    // before this object did: of a row alone (rowMatchChanged) when only that row's match can differ.
    connect(&abons_, &ClientDataSet::reset, this, &SubscriberSearch::stale);
    connect(&streets_, &ClientDataSet::reset, this, &SubscriberSearch::stale);
    connect(&abons_, &ClientDataSet::rowsInserted, this, &SubscriberSearch::rowsInserted);
    connect(&abons_, &ClientDataSet::rowsRemoved, this, &SubscriberSearch::rowsRemoved);
    connect(&abons_, &ClientDataSet::rowChanged, this, &SubscriberSearch::rowChanged);
}

void SubscriberSearch::stale() {
    stale_ = true;
    if (!isActive()) return;
    match(false);
    emit matchesChanged();
}

void SubscriberSearch::rowsInserted(int row, int count) {
    if (stale_ || row < 0 || count < 0 || size_t(row) > rows_.size()) return stale();
    rows_.insert(rows_.begin() + row, size_t(count), QString());
    for (int r = row; r < row + count; ++r) rows_[size_t(r)] = rowText(r);
    if (!isActive()) return;
    if (matched_.size() + size_t(count) == rows_.size()) {
        matched_.insert(matched_.begin() + row, size_t(count), 0);
        for (int r = row; r < row + count; ++r) matched_[size_t(r)] = matchesAllWords(rows_[size_t(r)]);
        for (int r = row; r < row + count; ++r) emit rowMatchChanged(r);
    } else {
        match(false);
        emit matchesChanged();
    }
}

void SubscriberSearch::rowsRemoved(int row, int count) {
    if (stale_ || row < 0 || count < 0 || size_t(row + count) > rows_.size()) return stale();
    rows_.erase(rows_.begin() + row, rows_.begin() + row + count);
    if (!isActive()) return;
    // Views drop the removed rows themselves; the others keep their matches.
    if (matched_.size() == rows_.size() + size_t(count)) {
        matched_.erase(matched_.begin() + row, matched_.begin() + row + count);
        return;
    }
    match(false);
    emit matchesChanged();
}

void SubscriberSearch::rowChanged(int row, const QList<int>& fields) {
    if (stale_ || row < 0 || size_t(row) >= rows_.size()) return;
    if (std::none_of(std::begin(fields_), std::end(fields_), [&fields](int f) { return fields.contains(f); })) return;
    rows_[size_t(row)] = rowText(row);
    if (!isActive() || size_t(row) >= matched_.size()) return;
    const char matches = matchesAllWords(rows_[size_t(row)]);
    if (matched_[size_t(row)] == matches) return;
    matched_[size_t(row)] = matches;
    emit rowMatchChanged(row);
}

void SubscriberSearch::prepare() {
    if (stale_) rebuild();
}

QString SubscriberSearch::rowText(int row) const {
    const auto cell = [&](Field k) {
        const int f = fields_[k];
        return f < 0 ? QString() : abons_.value(row, f).toString().trimmed();
    };
    QString house = cell(Dom);
    if (const QString drob = cell(Drob); !drob.isEmpty()) house += u'/' + drob;
    const QString street = fields_[Street] < 0 ? QString() : streetNames_.value(abons_.value(row, fields_[Street]).toInt());
    const QString tel = cell(Tel), mob = cell(Mob);
    // "\n" parts the fields, so that a word never spans two of them.
    return QStringList{cell(Id), cell(Name1), cell(Name2), cell(Name3), street + u' ' + house, cell(Kvartira), tel, mob,
                       digitsOf(tel), digitsOf(mob)}
        .join(u'\n')
        .toCaseFolded();
}

void SubscriberSearch::rebuild() const {
    static const char* const names[FieldCount] = {"Id", "Name1", "Name2", "Name3", "N_Street", "Dom", "Drob", "Kvartira", "Tel", "Mob"};
    for (int k = 0; k < FieldCount; ++k) fields_[k] = abons_.fieldIndex(QLatin1String(names[k]));
    // The street names once, not once per row.
    streetNames_.clear();
    const int idField = streets_.fieldIndex(QStringLiteral("Id")), nameField = streets_.fieldIndex(QStringLiteral("Name_Street"));
    if (streets_.isOpen() && idField >= 0 && nameField >= 0)
        for (int r = 0; r < streets_.recordCount(); ++r)
            streetNames_.insert(streets_.value(r, idField).toInt(), streets_.value(r, nameField).toString().trimmed());
    const int n = abons_.isOpen() ? abons_.recordCount() : 0;
    rows_.assign(size_t(n), QString());
    for (int row = 0; row < n; ++row) rows_[size_t(row)] = rowText(row);
    stale_ = false;
}

void SubscriberSearch::setText(const QString& text) {
    const QString previous = text_;
    const QStringList previousWords = words_;
    text_ = text;
    words_ = text.toCaseFolded().split(u' ', Qt::SkipEmptyParts);
    if (words_.isEmpty()) {
        matched_.clear();
        return;
    }
    // Text added at the end only narrows: each earlier word is now a longer one or has new words after it.
    const bool narrows = !previousWords.isEmpty() && text.startsWith(previous) && !stale_ &&
                         matched_.size() == rows_.size();
    match(narrows);
}

bool SubscriberSearch::matchesAllWords(const QString& rowText) const {
    for (const QString& w : words_)
        if (!rowText.contains(w)) return false;
    return true;
}

void SubscriberSearch::match(bool narrowOnly) {
    if (stale_) rebuild();
    if (!narrowOnly) matched_.assign(rows_.size(), 1);
    for (size_t r = 0; r < rows_.size(); ++r)
        if (matched_[r]) matched_[r] = matchesAllWords(rows_[r]);
}

bool SubscriberSearch::matches(int row) const {
    if (!isActive()) return true;
    return row >= 0 && size_t(row) < matched_.size() && matched_[size_t(row)];
}

int SubscriberSearch::matchCount() const {
    if (!isActive()) return abons_.isOpen() ? abons_.recordCount() : 0;
    int n = 0;
    for (char m : matched_) n += m;
    return n;
}

}  // namespace kavrin
