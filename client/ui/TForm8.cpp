/*
 * Shows the money journal as a read-only, filterable grid in one of two modes. With report_mode 0,
 * each showing reloads the operation names and opens the journal of the register's current
 * subscriber. With report_mode 1, only the period boxes appear at first; Button2Click then opens
 * every subscriber's journal over that period and reveals the grid and buttons. Every reopen and
 * every reversal recomputes the totals line. FormClose runs from done and undoes the report-mode
 * changes, so a later subscriber-mode showing starts from the constructor's layout.
 */
#include "ui/TForm8.h"

#include "billing/Reversal.h"
#include "common/Clock.h"
#include "common/Dialogs.h"
#include "common/MoneyText.h"
#include "data/DataSetModel.h"
#include "data/Datasets.h"
#include "data/FilterProxyModel.h"
#include "data/Sql.h"
#include "io/ExportFiles.h"
#include "io/GridRows.h"
#include "io/JournalQueries.h"
#include "io/MoneyColumns.h"
#include "io/Receipt.h"
#include "register/SubscriberRegister.h"
#include "ui/TForm1.h"
#include "ui/ReadOnlyGrid.h"
#include "ui/ReportErrors.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace kavrin {

namespace {

// Column positions in the model. They must follow the order of the list in journalColumns, because
// the per-column settings and the hidden id column are indexed by them.
enum Column { idAbona, nomer_operacii, Column1, tip_operacii, kanals_count, summa_new, posle_oplati_new };

QVector<DataSetColumn> journalColumns(ClientDataSet& operationNames) {
    auto column = [](const char* field, const QString& caption, int width) {
        DataSetColumn c;
        c.field = QLatin1String(field);
        c.caption = caption;
        c.width = width;
        c.readOnly = true;
        return c;
    };
    QVector<DataSetColumn> columns = {
        column("id_abona", QStringLiteral("   id"), 50),
        column("nomer_operacii", QStringLiteral("Номер"), 60),
        column("date", QStringLiteral("Дата"), 120),
        column("tip_operacii", QStringLiteral("Тип операции"), 130),
        column("kanals_count", QStringLiteral("Кол-во каналов"), 110),
        column("summa_new", QStringLiteral("Сумма оплаты"), 105),
        column("posle_oplati_new", QStringLiteral("После оплаты"), 105),
    };
    // Shows the operation's name instead of its number by looking up tip_operacii as Id_operacii
    // in the operation names and taking name_operacii.
    columns[tip_operacii].kind = EditorKind::Lookup;
    columns[tip_operacii].lookupDataSet = &operationNames;
    columns[tip_operacii].lookupKeyField = QStringLiteral("Id_operacii");
    columns[tip_operacii].lookupResultField = QStringLiteral("name_operacii");
    // The two money columns are calculated and right-aligned like numbers.
    for (int c : {summa_new, posle_oplati_new}) {
        columns[c].kind = EditorKind::Calculated;
        columns[c].alignment = Qt::AlignRight | Qt::AlignVCenter;
    }
    return columns;
}

}  // namespace

TForm8::TForm8(QWidget* parent)
    : QDialog(parent), ClientDataSet1(Datasets::shared().operationNames), journal(Datasets::shared().journal) {
    setObjectName(QStringLiteral("Form8"));
    setWindowTitle(QStringLiteral("Приход/Расход"));
    setModal(true);
    resize(760, 480);
    // Runs on the journal before the model is built over it; the model lists the calculated
    // columns summa_new and posle_oplati_new.
    addMoneyTextFields(journal);

    DataSource1 = new DataSetModel(journal, journalColumns(ClientDataSet1), this);
    cxGrid1DBTableView1 = new FilterProxyModel(this);
    cxGrid1 = createReadOnlyGrid(this, DataSource1, cxGrid1DBTableView1);
    // Subscriber mode shows a single subscriber, so the id column starts hidden.
    cxGrid1->setColumnHidden(idAbona, true);

    Label1 = new QLabel(QStringLiteral("С"), this);
    Label2 = new QLabel(QStringLiteral("ПО"), this);
    cxDateEdit1 = new QDateEdit(this);
    cxDateEdit2 = new QDateEdit(this);
    for (QDateEdit* e : {cxDateEdit1, cxDateEdit2}) e->setCalendarPopup(true);
    Button2 = new QPushButton(QStringLiteral("Выбрать"), this);
    Button1 = new QPushButton(QStringLiteral("Экспорт в Excel"), this);
    connect(Button1, &QPushButton::clicked, this, &TForm8::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm8::Button2Click);
    reverseButton = new QPushButton(QStringLiteral("Сторно"), this);
    reverseButton->setObjectName(QStringLiteral("reverseButton"));
    reverseButton->setToolTip(QStringLiteral("Отменить выбранную операцию обратной записью"));
    connect(reverseButton, &QPushButton::clicked, this, &TForm8::reverseClick);
    receiptButton = new QPushButton(QStringLiteral("Квитанция"), this);
    receiptButton->setObjectName(QStringLiteral("receiptButton"));
    connect(receiptButton, &QPushButton::clicked, this, &TForm8::receiptClick);

    auto* period = new QHBoxLayout;
    period->addWidget(Label1);
    period->addWidget(cxDateEdit1);
    period->addWidget(Label2);
    period->addWidget(cxDateEdit2);
    period->addWidget(Button2);
    period->addStretch();
    totalsLabel = new QLabel(this);
    totalsLabel->setObjectName(QStringLiteral("totalsLabel"));
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(Button1);
    bottom->addWidget(totalsLabel, 1);
    bottom->addWidget(receiptButton);
    bottom->addWidget(reverseButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(period);
    layout->addWidget(cxGrid1, 1);
    layout->addLayout(bottom);
    // Takes the room of the grid while the period is being chosen, so the date boxes stay at the top.
    layout->addStretch(0);

    // Button2 and the period boxes belong to report mode only; FormShow shows them there.
    Button2->hide();
    showPeriodControls(false);
}

// Also tells the export whether the id column is to be written.
bool TForm8::idColumnShown() const { return !cxGrid1->isColumnHidden(idAbona); }

void TForm8::showPeriodControls(bool on) {
    for (QWidget* w : std::initializer_list<QWidget*>{Label1, cxDateEdit1, Label2, cxDateEdit2}) w->setVisible(on);
}

void TForm8::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

// accept and reject both end in done, so FormClose runs however the dialog is closed.
void TForm8::done(int result) {
    FormClose();
    QDialog::done(result);
}

void TForm8::reopenJournal(const QString& sql, const QVariantList& binds) {
    // Closing first makes the new command text and parameters take effect on the next open.
    journal.close();
    journal.setCommandText(sql);
    journal.setParams(binds);
    journal.open();
    showTotals();
}

void TForm8::showTotals() {
    const int column = journal.fieldIndex(QStringLiteral("summa"));
    qint64 in = 0, out = 0;
    // A journal without a summa column leaves all three totals at 0. Rows of 0 or more add to in
    // and negative rows to out, so in + out is the net change; for example, rows 500, -200 and 0
    // give in 500, out -200 and total 300.
    for (int r = 0; column >= 0 && r < journal.recordCount(); ++r) {
        const qint64 v = journal.value(r, column).toLongLong();
        (v >= 0 ? in : out) += v;
    }
    totalsLabel->setText(QStringLiteral("Итого: приход %1, расход %2, всего %3")
                             .arg(money_text(in), money_text(out), money_text(in + out)));
}

void TForm8::FormShow() {
    if (TForm1* main = Screens::shared().Form1) move(main->pos() + QPoint(274, 15));
    // In report mode the grid stays hidden until Button2Click picks a period, with its id column
    // already shown for then; both dates start at today.
    if (report_mode == 1) {
        setWindowTitle(QStringLiteral("Отчёты за период"));
        // Cleared so an export does not carry the sheet name of an earlier period.
        periodSheet_.clear();
        cxDateEdit1->setDate(Clock::current().today());
        cxDateEdit2->setDate(Clock::current().today());
        Button2->show();
        cxGrid1->hide();
        cxGrid1->setColumnHidden(idAbona, false);
        Button1->hide();
        reverseButton->hide();
        receiptButton->hide();
        showPeriodControls(true);
        return;
    }
    // With the register closed, the id is null and the journal is opened for subscriber 0.
    const QVariant id = Datasets::shared().abons.isOpen() ? Datasets::shared().abons.value(QStringLiteral("Id")) : QVariant();
    setWindowTitle(QStringLiteral("Приход-Расход id=") + id.toString());
    showPeriodControls(false);
    // Writes the operation names to the database before they are read back below.
    journal_sql::rewriteOperationNames();
    // Re-read the names just written: a database that had none at start-up shows them at once.
    ClientDataSet1.close();
    ClientDataSet1.setCommandText(journal_sql::kOperationNames);
    ClientDataSet1.open();
    reopenJournal(journal_sql::kForSubscriber, {id.isNull() ? QVariant(0) : id});
}

void TForm8::Button2Click() {
    // Opens the journal of all subscribers over the chosen period.
    reopenJournal(journal_sql::kForPeriod, journal_sql::periodBinds(cxDateEdit1->date(), cxDateEdit2->date()));
    // The window's title (and with it the export's title) names the period shown.
    const QString from = QLocale().toString(cxDateEdit1->date(), QLocale::ShortFormat);
    const QString to = QLocale().toString(cxDateEdit2->date(), QLocale::ShortFormat);
    setWindowTitle(QStringLiteral("Отчёт за период с %1 по %2").arg(from, to));
    // Used as the export's sheet name in report mode: the two short dates joined by " - ".
    periodSheet_ = QStringLiteral("%1 - %2").arg(from, to);
    cxGrid1->show();
    Button1->show();
    reverseButton->show();
    receiptButton->show();
}

int TForm8::selectedJournalRow() const {
    const QModelIndex current = cxGrid1->currentIndex();
    // Returns 0 when no cell is current; reverseClick treats 0 as nothing selected.
    if (!current.isValid()) return 0;
    // The grid index is mapped through the filter proxy to the dataset row, so sorting or
    // filtering the grid does not pick a different operation.
    const int row = cxGrid1DBTableView1->mapToDataSet(current).row();
    return journal.value(row, journal.fieldIndex(QStringLiteral("nomer_operacii"))).toInt();
}

void TForm8::receiptClick() {
    reportErrors([&] {
        const auto receipt = receiptFor(selectedJournalRow());
        // An empty result ends with a message asking the operator to pick an operation.
        if (!receipt) {
            showMessage(QStringLiteral("Выберите операцию для квитанции."));
            return;
        }
        const QString path = saveReceipt(*receipt);
        // If the saved file cannot be opened, the operator is at least told where it was saved.
        if (!exportFileOpener()(path)) showMessage(QStringLiteral("Квитанция сохранена: ") + path);
    });
}

void TForm8::reverseClick() {
    reportErrors([&] {
        const int journalRow = selectedJournalRow();
        if (journalRow == 0) {
            showMessage(QStringLiteral("Выберите операцию для сторно."));
            return;
        }
        const auto reason = Dialogs::current().inputBox(QStringLiteral("Сторно"),
                                                        QStringLiteral("Причина сторно операции %1:").arg(journalRow));
        // Cancelling the input box leaves the journal as it is.
        if (!reason) return;
        // Only a completed reversal rereads the journal and its totals and has the subscriber
        // register catch up.
        if (Reversal().reverse(journalRow, *reason).status != ReversalResult::Done) return;
        journal.refresh();
        showTotals();
        SubscriberRegister::shared().catchUp();
    });
}

void TForm8::FormClose() {
    // Subscriber mode changes nothing that needs undoing.
    if (report_mode != 1) return;
    Button2->hide();
    cxGrid1->show();
    cxGrid1->setColumnHidden(idAbona, true);
    Button1->show();
    reverseButton->show();
    receiptButton->show();
}

void TForm8::Button1Click() {
    reportErrors([&] {
        // The export takes the grid's rows as filtered, the title, whether ids are shown, the
        // operation names for the lookup column and, in report mode only, the period's sheet name,
        // plus the window title once more.
        exportAndOpen(journalLayout(gridRowsOf(*cxGrid1DBTableView1, journal), windowTitle(), idColumnShown(),
                                    lookupTextsOf(ClientDataSet1, QStringLiteral("Id_operacii"),
                                                  QStringLiteral("name_operacii")),
                                    report_mode == 1 ? periodSheet_ : QString()),
                      windowTitle());
    });
}

}  // namespace kavrin
