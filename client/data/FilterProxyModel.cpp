/*
 * Filters and sorts a DataSetModel in two stacked proxies. An inner Sorter, a child of this
 * object, orders the rows, and this proxy sits on top of it and hides rows. Each candidate row is
 * mapped back through the sorter to its dataset row, then checked by an optional row test and by
 * the active FilterGroup tree. The tree's conditions read values straight from the ClientDataSet
 * by field name, compared as dates, numbers or text. LIKE patterns are compiled once per text into
 * patterns_, which setFilter and clearFilter empty. Conditions match only when setSourceModel was
 * given a DataSetModel.
 */
#include "data/FilterProxyModel.h"

#include "data/DataSetModel.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <optional>

namespace kavrin {

namespace {

// Integer and floating types count as numbers; strings and bool do not.
bool isNumeric(const QVariant& v) {
    switch (v.metaType().id()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Char: case QMetaType::SChar:
    case QMetaType::UChar: case QMetaType::Long: case QMetaType::ULong: case QMetaType::Double:
    case QMetaType::Float: return true;
    default: return false;
    }
}

// Numbers given as numbers, or text in the locale's form (12,5) or the C form (12.5).
std::optional<double> asNumber(const QVariant& v) {
    // Text is tried in the locale's form first and then in the C form, so "12,5" in a comma locale
    // and "12.5" both give 12.5.
    if (isNumeric(v)) return v.toDouble();
    if (v.metaType().id() != QMetaType::QString) return std::nullopt;
    const QString s = v.toString().trimmed();
    bool ok = false;
    double d = QLocale().toDouble(s, &ok);
    if (!ok) d = s.toDouble(&ok);
    return ok ? std::optional<double>(d) : std::nullopt;
}

std::optional<QDate> asDate(const QVariant& v) {
    if (v.metaType().id() == QMetaType::QDate) return v.toDate();
    if (v.metaType().id() == QMetaType::QDateTime) return v.toDateTime().date();
    if (v.metaType().id() != QMetaType::QString) return std::nullopt;
    const QString s = v.toString().trimmed();
    // Three date forms are tried in order: the locale's short format, dd.MM.yyyy, then ISO.
    QDate d = QLocale().toDate(s, QLocale::ShortFormat);
    if (!d.isValid()) d = QDate::fromString(s, QStringLiteral("dd.MM.yyyy"));
    if (!d.isValid()) d = QDate::fromString(s, Qt::ISODate);
    return d.isValid() ? std::optional<QDate>(d) : std::nullopt;
}

// The text a cell shows, for like and text comparisons.
QString asText(const QVariant& v) {
    switch (v.metaType().id()) {
    case QMetaType::QDate: return QLocale().toString(v.toDate(), QLocale::ShortFormat);
    case QMetaType::QDateTime: return QLocale().toString(v.toDateTime(), QLocale::ShortFormat);
    // This formats as DataSetModel's display does, so a LIKE pattern is matched against what the
    // grid shows.
    case QMetaType::Double: return QLocale().toString(v.toDouble(), 'g', 15);
    default: return v.toString();
    }
}

// <0, 0, >0; nullopt when the two cannot be compared.
std::optional<int> compareValues(const QVariant& cell, const QVariant& value) {
    // A date cell compares only with a value that also reads as a date; anything else is not
    // comparable.
    if (cell.metaType().id() == QMetaType::QDate || cell.metaType().id() == QMetaType::QDateTime) {
        const auto a = asDate(cell), b = asDate(value);
        if (!a || !b) return std::nullopt;
        return *a < *b ? -1 : (*a == *b ? 0 : 1);
    }
    // A number against text that reads as no number falls through to text, so cell 5 against "abc"
    // compares "5" with "abc".
    if (isNumeric(cell) || isNumeric(value)) {
        const auto a = asNumber(cell), b = asNumber(value);
        if (a && b) return *a < *b ? -1 : (*a == *b ? 0 : 1);
        if (isNumeric(cell) && isNumeric(value)) return std::nullopt;
    }
    // Two texts that both read as numbers compare as numbers ("12,5" equals 12.5).
    if (const auto a = asNumber(cell), b = asNumber(value); a && b) return *a < *b ? -1 : (*a == *b ? 0 : 1);
    // The final fallback compares the shown texts case-insensitively.
    return QString::compare(asText(cell), asText(value), Qt::CaseInsensitive);
}

// The LIKE pattern becomes a regular expression: % becomes .*, _ becomes ., and everything else is
// escaped. The pattern is anchored, so "a_c%" matches "abcd" but not "xabc".
QRegularExpression likePattern(const QString& pattern) {
    QString rx;
    for (const QChar ch : pattern) {
        if (ch == QLatin1Char('%')) rx += QStringLiteral(".*");
        else if (ch == QLatin1Char('_')) rx += QLatin1Char('.');
        else rx += QRegularExpression::escape(QString(ch));
    }
    return QRegularExpression(QRegularExpression::anchoredPattern(rx),
                              QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption |
                                  QRegularExpression::UseUnicodePropertiesOption);
}

// Texts are collected depth-first, with a group's own conditions before its subgroups; empty texts
// are skipped.
void collectTexts(const FilterGroup& g, QStringList& out) {
    for (const FilterCondition& c : g.conditions)
        if (!c.displayText.isEmpty()) out << c.displayText;
    for (const FilterGroup& sub : g.groups) collectTexts(sub, out);
}

}  // namespace

// The sorting layer: the grid's order by the clicked column, numbers as numbers, dates as dates, text in the
// locale's order.
class FilterProxyModel::Sorter : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

    // Tells the layer above that sorted row `row` changed, so that it tests that row's filter again.
    void tellChanged(int row) { emit dataChanged(index(row, 0), index(row, 0), {FilterProxyModel::RowTestRole}); }

protected:
    // Nulls sort first. A null is less than any value, and two nulls are equal.
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override {
        const QVariant a = left.data(DataSetModel::ValueRole), b = right.data(DataSetModel::ValueRole);
        if (a.isNull() || b.isNull()) return a.isNull() && !b.isNull();
        if (isNumeric(a) && isNumeric(b)) {
            // A double on either side compares as double. ULongLong compares unsigned, so values
            // above the signed range do not turn negative.
            if (a.metaType().id() == QMetaType::Double || b.metaType().id() == QMetaType::Double)
                return a.toDouble() < b.toDouble();
            if (a.metaType().id() == QMetaType::ULongLong || b.metaType().id() == QMetaType::ULongLong)
                return a.toULongLong() < b.toULongLong();
            return a.toLongLong() < b.toLongLong();
        }
        // Only the left value's type picks the date, time or text comparison; the right value is
        // converted to match.
        if (a.metaType().id() == QMetaType::QDate) return a.toDate() < b.toDate();
        if (a.metaType().id() == QMetaType::QDateTime) return a.toDateTime() < b.toDateTime();
        if (a.metaType().id() == QMetaType::QTime) return a.toTime() < b.toTime();
        return QString::localeAwareCompare(a.toString(), b.toString()) < 0;
    }
};

// The base setSourceModel is called directly because this class's own override would point the
// sorter at itself. sorter_ has this as its parent.
FilterProxyModel::FilterProxyModel(QObject* parent) : QSortFilterProxyModel(parent), sorter_(new Sorter(this)) {
    QSortFilterProxyModel::setSourceModel(sorter_);
    // A notice of this role (rowTestChanged) is one this layer must filter on.
    setFilterRole(RowTestRole);
}

void FilterProxyModel::setSourceModel(QAbstractItemModel* model) {
    // records_ stays null when the model is not a DataSetModel, and then every condition fails.
    records_ = qobject_cast<const DataSetModel*>(model);
    sorter_->setSourceModel(model);
}

// Sorting happens in the inner layer; this layer keeps the sorter's order.
void FilterProxyModel::sort(int column, Qt::SortOrder order) { sorter_->sort(column, order); }

// The index is mapped from the shown row to the sorted row and then to the dataset row.
QModelIndex FilterProxyModel::mapToDataSet(const QModelIndex& shown) const {
    return sorter_->mapToSource(mapToSource(shown));
}

QModelIndex FilterProxyModel::mapFromDataSet(const QModelIndex& record) const {
    return mapFromSource(sorter_->mapFromSource(record));
}

void FilterProxyModel::setFilter(const FilterGroup& root) {
    filter_ = root;
    active_ = true;
    patterns_.clear();
    refilter();
}

void FilterProxyModel::clearFilter() {
    filter_ = {};
    active_ = false;
    patterns_.clear();
    refilter();
}

void FilterProxyModel::refilter() {
    // A full rebuild of the mapping, one pass over the sorted rows: removing tens of thousands of scattered
    // rows one interval at a time costs seconds on a register of 100,000 rows.
    invalidate();
}

QStringList FilterProxyModel::filterTexts() const {
    QStringList texts;
    if (active_) collectTexts(filter_, texts);
    return texts;
}

// The test receives dataset row numbers, not shown or sorted ones.
void FilterProxyModel::setRowTest(std::function<bool(int sourceRow)> test) {
    rowTest_ = std::move(test);
    refilter();
}

void FilterProxyModel::rowTestChanged(int datasetRow) {
    if (!records_) return;
    // The dataset row is mapped to its sorted position. An invalid result means the sorter does
    // not hold the row, so nothing is told.
    const QModelIndex sorted = sorter_->mapFromSource(records_->index(datasetRow, 0));
    if (sorted.isValid()) sorter_->tellChanged(sorted.row());
}

bool FilterProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex&) const {
    // With no test and no filter, every row passes without being mapped.
    if (!rowTest_ && !active_) return true;
    // sourceRow is the sorter's row, so it is mapped back to the dataset row that the test and
    // conditions read.
    const int row = sorter_->mapToSource(sorter_->index(sourceRow, 0)).row();
    return (!rowTest_ || rowTest_(row)) && (!active_ || matches(row, filter_));
}

bool FilterProxyModel::matches(int sourceRow, const FilterGroup& g) const {
    // An empty group accepts every row.
    if (g.isEmpty()) return true;
    for (const FilterCondition& c : g.conditions) {
        const bool m = matches(sourceRow, c);
        // In an OR group the first match accepts; in an AND group the first miss rejects.
        // Conditions are checked before subgroups.
        if (g.orJoined && m) return true;
        if (!g.orJoined && !m) return false;
    }
    for (const FilterGroup& sub : g.groups) {
        const bool m = matches(sourceRow, sub);
        if (g.orJoined && m) return true;
        if (!g.orJoined && !m) return false;
    }
    // Reaching the end means an AND group had no miss (true) or an OR group had no match (false).
    return !g.orJoined;
}

bool FilterProxyModel::matches(int sourceRow, const FilterCondition& c) const {
    if (!records_) return false;
    const ClientDataSet& ds = records_->dataSet();
    const int field = ds.fieldIndex(c.field);
    // A condition naming a field the dataset lacks never matches.
    if (field < 0) return false;
    const QVariant cell = ds.value(sourceRow, field);
    // With a null on either side, only Equal and NotEqual can hold. For example, a null cell with
    // a null value passes Equal, while Less fails.
    if (cell.isNull() || c.value.isNull()) {
        const bool bothNull = cell.isNull() && c.value.isNull();
        return c.op == FilterOperator::Equal ? bothNull : (c.op == FilterOperator::NotEqual ? !bothNull : false);
    }
    if (c.op == FilterOperator::Like) {
        const QString pattern = c.value.toString();
        auto it = patterns_.find(pattern);
        // Compiled patterns are cached by their text, so each distinct pattern is compiled once
        // until the filter changes.
        if (it == patterns_.end()) it = patterns_.insert(pattern, compile(pattern));
        return it->matches(asText(cell));
    }
    const auto order = compareValues(cell, c.value);
    switch (c.op) {
    case FilterOperator::Equal: return order && *order == 0;
    // Values that cannot be compared count as not equal.
    case FilterOperator::NotEqual: return !order || *order != 0;
    case FilterOperator::Less: return order && *order < 0;
    case FilterOperator::Greater: return order && *order > 0;
    case FilterOperator::LessOrEqual: return order && *order <= 0;
    case FilterOperator::GreaterOrEqual: return order && *order >= 0;
    case FilterOperator::Like: break;
    }
    return false;
}

FilterProxyModel::LikePattern FilterProxyModel::compile(const QString& pattern) {
    // The filter row's patterns are "%text%": those, and a leading or trailing "%" alone, need no expression.
    LikePattern p;
    // "%abc%" becomes Contains "abc", "abc%" becomes Prefix and "%abc" becomes Suffix. "a%c" and
    // "%" alone become Expression, while "%%" becomes Contains "" and matches every text.
    const bool starts = pattern.startsWith(QLatin1Char('%')), ends = pattern.endsWith(QLatin1Char('%'));
    QString inner = pattern.mid(starts ? 1 : 0);
    // Chopping only a non-empty remainder keeps "%" from losing the character that mid already
    // removed.
    if (ends && !inner.isEmpty()) inner.chop(1);
    if (inner.contains(QLatin1Char('%')) || inner.contains(QLatin1Char('_')) || (starts && ends && pattern.size() < 2)) {
        p.kind = LikePattern::Expression;
        p.expression = likePattern(pattern);
        return p;
    }
    p.text = inner;
    p.kind = starts && ends ? LikePattern::Contains
             : starts        ? LikePattern::Suffix
             : ends          ? LikePattern::Prefix
                             : LikePattern::Whole;
    return p;
}

bool FilterProxyModel::LikePattern::matches(const QString& s) const {
    switch (kind) {
    // Every plain kind ignores case, as the expression does.
    case Whole: return s.compare(text, Qt::CaseInsensitive) == 0;
    case Prefix: return s.startsWith(text, Qt::CaseInsensitive);
    case Suffix: return s.endsWith(text, Qt::CaseInsensitive);
    case Contains: return s.contains(text, Qt::CaseInsensitive);
    case Expression: return expression.match(s).hasMatch();
    }
    return false;
}

}  // namespace kavrin
