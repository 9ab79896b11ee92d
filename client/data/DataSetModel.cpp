/*
 * Presents a ClientDataSet as a flat Qt table whose columns are a chosen list of DataSetColumn
 * entries. mapFields resolves each column once to a dataset field index in fieldOf_, and it must
 * run again whenever the columns or the dataset's fields change. The constructor wires the
 * dataset's reset, insert, remove and row-change signals to the matching model notifications, and
 * rows_ holds the row count the views were last told. Reads go straight to the dataset by row and
 * field index. Writes in setData and setCurrentRow first move the dataset's 1-based record number,
 * and reporting turns any exception into a message.
 */
#include "data/DataSetModel.h"

#include "common/Dialogs.h"
#include "data/Sql.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QSize>

namespace kavrin {

namespace {
// Errors raised while the view changes data (a refused value, a failed post) reach the user as a message with
// their own text, as a screen handler's do (ui/ReportErrors.h, which this module is below): no exception
// crosses Qt's event loop.
template <typename F>
bool reporting(F f) {
    // Returns true only when f completes. DatabaseError is caught before std::exception so that
    // its own text is shown.
    try {
        f();
        return true;
    } catch (const DatabaseError& e) {
        showMessage(e.text());
    } catch (const std::exception& e) {
        showMessage(QString::fromStdString(e.what()));
    }
    return false;
}
}  // namespace

DataSetModel::DataSetModel(ClientDataSet& ds, QVector<DataSetColumn> columns, QObject* parent)
    : QAbstractTableModel(parent), ds_(&ds), columns_(std::move(columns)) {
    // The count is taken before any signal is connected, so views see the dataset's rows from the
    // start.
    rows_ = ds.recordCount();
    mapFields();
    connect(ds_, &ClientDataSet::reset, this, [this] {
        // Field indexes are mapped again inside the reset, because a reset dataset may have
        // different fields.
        beginResetModel();
        rows_ = ds_->recordCount();
        mapFields();
        endResetModel();
    });
    connect(ds_, &ClientDataSet::rowsInserted, this, [this](int row, int count) {
        // The inserted range is row to row+count-1, so row 5 with count 3 announces rows 5 to 7.
        // rows_ changes between begin and end, so rowCount matches once the views are told.
        beginInsertRows({}, row, row + count - 1);
        rows_ += count;
        endInsertRows();
    });
    connect(ds_, &ClientDataSet::rowsRemoved, this, [this](int row, int count) {
        // Removal mirrors insertion: rows_ shrinks between the begin and end calls.
        beginRemoveRows({}, row, row + count - 1);
        rows_ -= count;
        endRemoveRows();
    });
    connect(ds_, &ClientDataSet::rowChanged, this, &DataSetModel::rowValuesChanged);
    // This is a signal-to-signal connection, so the dataset's currentChanged is re-emitted
    // unchanged as currentRowChanged.
    connect(ds_, &ClientDataSet::currentChanged, this, &DataSetModel::currentRowChanged);
}

void DataSetModel::rowValuesChanged(int row, const QList<int>& fields) {
    // Rows outside the count the views know about are ignored.
    if (row < 0 || row >= rows_) return;
    // Only the columns that show a changed field (and the calculated ones, which may follow any field), each
    // run of neighbours told at once: a sorting view above re-sorts only when its own column changed.
    auto affected = [&](int column) {
        const int field = fieldOf_[column];
        return columns_[column].kind == EditorKind::Calculated || ds_->isCalculated(field) || fields.contains(field);
    };
    // Adjacent affected columns merge into one notice. With columns 1, 2 and 4 affected out of 0
    // to 4, it emits (1,2) and then (4,4).
    for (int first = 0; first < columns_.size(); ++first) {
        if (!affected(first)) continue;
        int last = first;
        while (last + 1 < columns_.size() && affected(last + 1)) ++last;
        emit dataChanged(index(row, first), index(row, last));
        // Jumping to the run's end makes the loop's increment resume after it.
        first = last;
    }
}

void DataSetModel::setColumns(QVector<DataSetColumn> columns) {
    beginResetModel();
    columns_ = std::move(columns);
    mapFields();
    endResetModel();
}

// fieldOf_ runs parallel to columns_. A negative entry marks a column whose field the dataset
// lacks, and data and flags check for it.
void DataSetModel::mapFields() {
    fieldOf_.clear();
    for (const DataSetColumn& c : columns_) fieldOf_ << ds_->fieldIndex(c.field);
}

int DataSetModel::columnOf(const QString& field) const {
    for (int i = 0; i < columns_.size(); ++i)
        if (columns_[i].field.compare(field, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

// The table is flat, so a valid parent has no child rows.
int DataSetModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int DataSetModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(columns_.size()); }

QVariant DataSetModel::display(int row, const DataSetColumn& c, const QVariant& v) const {
    switch (c.kind) {
    // A checkbox column shows no text; its state comes through CheckStateRole.
    case EditorKind::CheckBox: return {};
    case EditorKind::Lookup: {
        // A lookup cell stays blank with no source, a null key, a closed source, or no matching
        // row (r < 0).
        if (!c.lookupDataSet || v.isNull() || !c.lookupDataSet->isOpen()) return {};
        const int r = c.lookupDataSet->findRow(c.lookupKeyField, v);
        return r < 0 ? QVariant() : c.lookupDataSet->value(r, c.lookupDataSet->fieldIndex(c.lookupResultField));
    }
    default: break;
    }
    Q_UNUSED(row);
    // Formatting uses the user's locale. Doubles keep 15 significant digits, so a value such as
    // 1234567.5 is not cut to 1.23457e+06.
    switch (v.metaType().id()) {
    case QMetaType::QDate: return QLocale().toString(v.toDate(), QLocale::ShortFormat);
    case QMetaType::QDateTime: return QLocale().toString(v.toDateTime(), QLocale::ShortFormat);
    case QMetaType::Double: return QLocale().toString(v.toDouble(), 'g', 15);
    default: return v;
    }
}

QVariant DataSetModel::data(const QModelIndex& index, int role) const {
    // This guards against indexes left over from before a row or column change.
    if (!index.isValid() || index.row() >= rows_ || index.column() >= columns_.size()) return {};
    const DataSetColumn& c = columns_[index.column()];
    const int field = fieldOf_[index.column()];
    switch (role) {
    case Qt::DisplayRole: return field < 0 ? QVariant() : display(index.row(), c, ds_->value(index.row(), field));
    case Qt::EditRole:
    case ValueRole: return field < 0 ? QVariant() : ds_->value(index.row(), field);
    case Qt::CheckStateRole:
        if (c.kind != EditorKind::CheckBox || field < 0) return {};
        // Only a stored 1 is checked. Null and any other value read as unchecked.
        return ds_->value(index.row(), field).toInt() == 1 ? Qt::Checked : Qt::Unchecked;
    case Qt::TextAlignmentRole: return QVariant::fromValue(c.alignment);
    case Qt::BackgroundRole: return c.background.isValid() ? QVariant(c.background) : QVariant();
    default: return {};
    }
}

bool DataSetModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // The flags gate means a read-only, calculated or unmapped cell refuses every write.
    if (!index.isValid() || index.row() >= rows_ || !(flags(index) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable)))
        return false;
    const DataSetColumn& c = columns_[index.column()];
    QVariant v = value;
    if (role == Qt::CheckStateRole) {
        if (c.kind != EditorKind::CheckBox) return false;
        // The new state is accepted as a Qt::CheckState or as an int, and stored as 1 or 0.
        v = value.value<Qt::CheckState>() == Qt::Checked || value.toInt() == Qt::Checked ? 1 : 0;
    } else if (role != Qt::EditRole) {
        return false;
    }
    // An editor closed without a change (an empty one over NULL included) leaves a row that is not being
    // edited as it was: no edit begins, so no post, task or re-read follows.
    const bool rowInEditing = ds_->isEditing() && ds_->recNo() == index.row() + 1;
    const QVariant current = ds_->value(index.row(), fieldOf_[index.column()]);
    // Equal values alone do not count as unchanged: their nullness must match too, unless the new
    // value's text is empty.
    if (!rowInEditing && current == v && (current.isNull() == v.isNull() || v.toString().isEmpty())) return true;
    return reporting([&] {
        // The record moves only when it differs from the row. Per the header, moving posts any
        // pending edit of another row, so the move must come before setValue.
        if (ds_->recNo() != index.row() + 1) ds_->setRecNo(index.row() + 1);
        ds_->setValue(c.field, v);
    });
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex& index) const {
    if (!index.isValid() || index.column() >= columns_.size()) return Qt::NoItemFlags;
    const DataSetColumn& c = columns_[index.column()];
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const int field = fieldOf_[index.column()];
    // A cell that cannot be written stays selectable and enabled but gets no edit or check flag.
    if (c.readOnly || c.kind == EditorKind::Calculated || field < 0 || ds_->isCalculated(field)) return f;
    if (c.kind == EditorKind::CheckBox) return f | Qt::ItemIsUserCheckable;
    return f | Qt::ItemIsEditable;
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columns_.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    const DataSetColumn& c = columns_[section];
    switch (role) {
    case Qt::DisplayRole: return c.caption;
    // The height hint is fixed at 20; only the width comes from the column.
    case Qt::SizeHintRole: return QSize(c.width, 20);
    default: return {};
    }
}

void DataSetModel::setCurrentRow(int row) {
    // Out-of-range rows and the already current record do nothing, so no post and no message
    // follow.
    if (row < 0 || row >= rows_ || ds_->recNo() == row + 1) return;
    reporting([&] { ds_->setRecNo(row + 1); });
}

}  // namespace kavrin
