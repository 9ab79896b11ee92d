/*
 * Builds the read-only register grid over a FilterProxyModel and keeps the dataset's current
 * record and the grid's current row in step both ways. createReadOnlyGrid plugs the dataset into
 * the proxy before the view gets the proxy. followCurrentRow connects to the grid's selection
 * model, so the grid must already have its model set.
 */
#include "ui/ReadOnlyGrid.h"

#include "data/DataSetModel.h"
#include "data/FilterProxyModel.h"

#include <QHeaderView>

namespace kavrin {

QTableView* createReadOnlyGrid(QWidget* parent, DataSetModel* model, FilterProxyModel* view) {
    view->setSourceModel(model);
    auto* grid = new QTableView(parent);
    grid->setObjectName(QStringLiteral("cxGrid1"));
    grid->setModel(view);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSortingEnabled(true);
    // Column -1 clears the sort, so rows come in the dataset's own order until a header is
    // clicked.
    grid->sortByColumn(-1, Qt::AscendingOrder);
    grid->verticalHeader()->hide();
    // Indexes columns() by model column, so there must be at least columnCount() column
    // descriptions.
    for (int c = 0; c < model->columnCount(); ++c) grid->setColumnWidth(c, model->columns()[c].width);
    return grid;
}

void followCurrentRow(QTableView* grid, DataSetModel* model) {
    auto* view = qobject_cast<FilterProxyModel*>(grid->model());
    QObject::connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, grid,
                     [model, view](const QModelIndex& current) {
                         if (!current.isValid()) return;
                         // Maps the proxy row back to the dataset row. Without a FilterProxyModel
                         // the grid row is the dataset row.
                         model->setCurrentRow(view ? view->mapToDataSet(current).row() : current.row());
                     });
    QObject::connect(model, &DataSetModel::currentRowChanged, grid, [grid, model, view](int row) {
        if (row < 0) return;
        const QModelIndex record = model->index(row, 0);
        const QModelIndex shown = view ? view->mapFromDataSet(record) : record;
        // Stops when the record is filtered out or its row is already current. This also ends the
        // echo between the two connections.
        if (!shown.isValid() || grid->currentIndex().row() == shown.row()) return;
        const int column = grid->currentIndex().isValid() ? grid->currentIndex().column() : 0;
        grid->setCurrentIndex(shown.siblingAtColumn(column));
    });
}

}  // namespace kavrin
