#pragma once
// Sorting and the grid's view filter: conditions joined with AND, where a group may join its own with OR.
// The rows behind the filter stay in the dataset; only the view hides them.
//
// Two layers: an inner proxy keeps the rows sorted, this one only hides rows of that order. A change of the
// filter or the search box then looks at each row once and never sorts the register again, which keeps typing
// quick over a large register; a new sort keeps the rows the filter shows.
#include <QHash>
#include <QRegularExpression>
#include <QSortFilterProxyModel>
#include <QVariant>
#include <QVector>
#include <functional>

namespace kavrin {

class DataSetModel;

enum class FilterOperator { Equal, NotEqual, Like, Less, Greater, LessOrEqual, GreaterOrEqual };

struct FilterCondition {
    FilterCondition() = default;
    FilterCondition(QString field, FilterOperator op, QVariant value, QString displayText = {})
        : field(std::move(field)), op(op), value(std::move(value)), displayText(std::move(displayText)) {}

    QString field;  // dataset field of a model column
    FilterOperator op = FilterOperator::Equal;
    QVariant value;  // Like: "%" matches any run of characters, "_" one character; no wildcards = whole value
    QString displayText;
};

struct FilterGroup {
    FilterGroup() = default;
    FilterGroup(bool orJoined, QVector<FilterCondition> conditions, QVector<FilterGroup> groups = {})
        : orJoined(orJoined), conditions(std::move(conditions)), groups(std::move(groups)) {}

    bool orJoined = false;  // false: all conditions must hold; true: any of them
    QVector<FilterCondition> conditions;
    QVector<FilterGroup> groups;
    bool isEmpty() const { return conditions.isEmpty() && groups.isEmpty(); }
};

class FilterProxyModel : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit FilterProxyModel(QObject* parent = nullptr);

    // `model` is the dataset's model; it goes under the sorting layer.
    void setSourceModel(QAbstractItemModel* model) override;
    // Sorts by the sorting layer, keeping the filter.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    // Between this model's indexes and the dataset model's.
    QModelIndex mapToDataSet(const QModelIndex& shown) const;
    QModelIndex mapFromDataSet(const QModelIndex& record) const;

    void setFilter(const FilterGroup& root);  // activates it
    const FilterGroup& filter() const { return filter_; }
    void clearFilter();                       // deactivates it (all rows shown)
    bool isFilterActive() const { return active_; }
    QStringList filterTexts() const;          // display texts of the active conditions
    // A second test every shown row must pass as well, by its dataset row (the search box); empty = none.
    void setRowTest(std::function<bool(int sourceRow)> test);
    // The second test's answer for dataset row `datasetRow` may have changed: only that row is tested again.
    void rowTestChanged(int datasetRow);
    // The role of the notice rowTestChanged sends through the layers: nothing shown changed.
    static constexpr int RowTestRole = Qt::UserRole + 100;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    class Sorter;
    void refilter();
    bool matches(int sourceRow, const FilterGroup& g) const;
    bool matches(int sourceRow, const FilterCondition& c) const;

    Sorter* sorter_;
    const DataSetModel* records_ = nullptr;  // the dataset's model under the sorting layer
    FilterGroup filter_;
    bool active_ = false;
    std::function<bool(int)> rowTest_;
    struct LikePattern {
        enum Kind { Whole, Prefix, Suffix, Contains, Expression } kind = Whole;
        QString text;  // without its leading/trailing "%"
        QRegularExpression expression;
        bool matches(const QString& s) const;
    };
    static LikePattern compile(const QString& pattern);
    mutable QHash<QString, LikePattern> patterns_;  // like patterns, compiled once per filter
};

}  // namespace kavrin
