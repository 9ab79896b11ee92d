/*
 * Edits the street list. A one-column editable grid sits over the street editor dataset, with add
 * and delete buttons that act through streets_, which also holds the register's street list.
 * FormShow opens the dataset on each program-requested showing. Every close passes through done,
 * which asks FormCloseQuery whether streets_.close lets the dialog go. Errors from each of these
 * calls go through reportErrors.
 */
#include "ui/TForm4.h"

#include "common/Dialogs.h"
#include "data/DataSetModel.h"
#include "data/Datasets.h"
#include "data/Sql.h"
#include "ui/DataSetGrid.h"
#include "ui/ReadOnlyGrid.h"
#include "ui/ReportErrors.h"

#include <QHeaderView>
#include <QPushButton>
#include <QShowEvent>
#include <QTableView>
#include <QVBoxLayout>

namespace kavrin {

// The default uses the program's street editor dataset and the register's street list.
TForm4::TForm4(QWidget* parent)
    : TForm4(Datasets::shared().streetEditor, Datasets::shared().streets, parent) {}

TForm4::TForm4(ClientDataSet& streets, ClientDataSet& registerStreets, QWidget* parent)
    : QDialog(parent), ClientDataSet1(streets), streets_(streets, registerStreets) {
    setWindowTitle(QStringLiteral("Улицы"));
    setObjectName(QStringLiteral("Form4"));
    resize(188, 686);

    DataSetColumn name;
    name.field = QStringLiteral("Name_Street");
    name.caption = QStringLiteral("Название Улицы");
    name.width = 160;
    DataSource1 = new DataSetModel(ClientDataSet1, {name}, this);

    cxGrid1 = new DataSetGrid(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setModel(DataSource1);
    cxGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    cxGrid1->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                             QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    cxGrid1->verticalHeader()->hide();
    cxGrid1->verticalHeader()->setDefaultSectionSize(cxGrid1->fontMetrics().height() + 6);
    cxGrid1->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    // Stretching the single column makes it fill the dialog's width.
    cxGrid1->horizontalHeader()->setStretchLastSection(true);

    Button1 = new QPushButton(QStringLiteral("Добавить улицу"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2 = new QPushButton(QStringLiteral("Удалить улицу"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(cxGrid1, 1);
    for (QPushButton* b : {Button1, Button2}) {
        b->setAutoDefault(false);
        layout->addWidget(b);
    }
    connect(Button1, &QPushButton::clicked, this, &TForm4::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm4::Button2Click);

    followCurrentRow(cxGrid1, DataSource1);
}

void TForm4::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous()) FormShow();
}

void TForm4::FormShow() {
    // The dialog opens 448 px right of the main window's left edge, at the same top.
    if (QWidget* main = parentWidget() ? parentWidget()->window() : nullptr) move(main->x() + 448, main->y());
    reportErrors([&] { if (!ClientDataSet1.isOpen()) ClientDataSet1.open(); });
}

void TForm4::Button1Click() {
    reportErrors([&] {
        // When a street is added, the grid's current cell moves to the new record's row; recNo is
        // 1-based.
        if (streets_.addStreet()) cxGrid1->setCurrentIndex(DataSource1->index(ClientDataSet1.recNo() - 1, 0));
    });
}

void TForm4::Button2Click() {
    reportErrors([&] { streets_.deleteStreet(); });
}

bool TForm4::FormCloseQuery() {
    // When the register's list cannot be re-read the window still closes: the streets themselves are stored.
    bool closes = true;
    // If close throws, closes stays true and the window still closes. If close returns false, the
    // window stays open.
    reportErrors([&] { closes = streets_.close(); });
    return closes;
}

void TForm4::done(int result) {
    // When FormCloseQuery reports false, the dialog stays open.
    if (FormCloseQuery()) QDialog::done(result);
}

}  // namespace kavrin
