#include "ui/DataSetGrid.h"

#include "data/ClientDataSet.h"
#include "data/DataSetModel.h"

#include <QAbstractProxyModel>
#include <QScopedValueRollback>

namespace kavrin {

namespace {

DataSetModel* dataSetModelBehind(QAbstractItemModel* model) {
    while (auto* proxy = qobject_cast<QAbstractProxyModel*>(model)) model = proxy->sourceModel();
    return qobject_cast<DataSetModel*>(model);
}

}  // namespace

DataSetGrid::DataSetGrid(QWidget* parent) : QTableView(parent) {}

void DataSetGrid::setModel(QAbstractItemModel* model) {
    if (dataSet_) disconnect(dataSet_, nullptr, this, nullptr);
    QTableView::setModel(model);
    const DataSetModel* rows = dataSetModelBehind(model);
    dataSet_ = rows ? &rows->dataSet() : nullptr;
    if (!dataSet_) return;
    connect(dataSet_, &ClientDataSet::editorsToCommit, this, [this] { closeOpenEditor(true); });
    connect(dataSet_, &ClientDataSet::editorsToDrop, this, [this] { closeOpenEditor(false); });
}

bool DataSetGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    const bool editing = QTableView::edit(index, trigger, event);
    if (editing && indexWidget(index)) editing_ = index;
    return editing;
}

void DataSetGrid::closeOpenEditor(bool keepText) {
    // Handing the text over moves the dataset to the editor's row when it stands elsewhere, which asks again.
    if (closing_ || !editing_.isValid()) return;
    const QPersistentModelIndex at = editing_;
    editing_ = QPersistentModelIndex();
    QWidget* editor = indexWidget(at);
    if (!editor) return;
    QScopedValueRollback guard(closing_, true);
    if (keepText) commitData(editor);
    // Moving to the editor's row may have posted another one and re-read them all, closing every editor.
    if (at.isValid() && indexWidget(at) == editor) closeEditor(editor, QAbstractItemDelegate::NoHint);
}

}  // namespace kavrin
