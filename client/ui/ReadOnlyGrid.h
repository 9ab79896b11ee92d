#pragma once
#include <QTableView>

namespace kavrin {

class DataSetModel;
class FilterProxyModel;

// A grid that shows a dataset's rows for reading: whole-row selection, sortable by a header click (unsorted at
// first), no row header, each column as wide as its column description says.
QTableView* createReadOnlyGrid(QWidget* parent, DataSetModel* model, FilterProxyModel* view);

// Makes the dataset's current record and the grid's current row follow each other, whether the grid shows the
// model itself or a sorted or filtered view of it. Moving to another row keeps the grid's current column.
void followCurrentRow(QTableView* grid, DataSetModel* model);

}  // namespace kavrin
