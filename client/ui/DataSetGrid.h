#pragma once
#include <QPersistentModelIndex>
#include <QTableView>

namespace kavrin {

class ClientDataSet;

// A grid over a dataset (its model a DataSetModel, directly or behind proxies). What the operator typed into an
// open cell editor reaches the row before the dataset posts it or leaves it, whoever asks for that (a
// navigator button, a screen's button, closing the window); a cancel or delete closes the editor unkept.
// Without this, buttons that take no focus would act on the row with the typed text still in the editor.
class DataSetGrid : public QTableView {
    Q_OBJECT
public:
    explicit DataSetGrid(QWidget* parent = nullptr);

    void setModel(QAbstractItemModel* model) override;
    using QTableView::edit;

protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;

private:
    void closeOpenEditor(bool keepText);

    ClientDataSet* dataSet_ = nullptr;
    QPersistentModelIndex editing_;  // the cell whose editor was opened last
    bool closing_ = false;
};

}  // namespace kavrin
