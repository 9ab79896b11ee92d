/*
 * Shows the audit trail for a chosen period in a read-only grid, optionally narrowed to a person
 * and a subscriber number, and exports the rows the grid shows. The journal dataset runs
 * audit_sql::selectPeriod. Calculated fields turn its table name, action, account and old and new
 * values into readable text, and the grid's columns show those fields. Each time the dialog is
 * shown it loads the last seven days, and each choice reloads with the current filters.
 */
#include "ui/AuditJournalForm.h"

#include "audit/AuditSql.h"
#include "audit/AuditTexts.h"
#include "billing/Settings.h"
#include "common/Clock.h"
#include "common/Dialogs.h"
#include "data/DataSetModel.h"
#include "data/FilterProxyModel.h"
#include "io/ExportFiles.h"
#include "io/GridRows.h"
#include "io/JournalQueries.h"
#include "ui/ReadOnlyGrid.h"
#include "ui/ReportErrors.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace kavrin {
namespace {

// Every column is read-only. table_text, action_text, person, old_text and new_text must match the
// calculated fields the constructor adds.
QVector<DataSetColumn> auditColumns() {
    auto column = [](const char* field, const QString& caption, int width) {
        DataSetColumn c(QLatin1String(field), caption, width);
        c.readOnly = true;
        return c;
    };
    return {column("id", QStringLiteral("Номер"), 60),          column("changed_at", QStringLiteral("Когда"), 130),
            column("person", QStringLiteral("Кто"), 90),        column("subscriber", QStringLiteral("Абонент"), 140),
            column("table_text", QStringLiteral("Таблица"), 100), column("row_key", QStringLiteral("Запись"), 60),
            column("action_text", QStringLiteral("Действие"), 110), column("old_text", QStringLiteral("Было"), 260),
            column("new_text", QStringLiteral("Стало"), 260)};
}

}  // namespace

AuditJournalForm::AuditJournalForm(QWidget* parent) : QDialog(parent), journal(audit_sql::selectPeriod) {
    setObjectName(QStringLiteral("AuditJournalForm"));
    setWindowTitle(QStringLiteral("Журнал изменений"));
    setModal(true);
    resize(1140, 520);
    // The calculated fields are added before the model is built on the dataset, since the columns
    // name them.
    journal.addCalculatedField(QStringLiteral("table_text"), [](const ClientDataSet& d, int row) {
        return QVariant(audit::tableTitle(d.value(row, d.fieldIndex(QStringLiteral("table_name"))).toString()));
    });
    journal.addCalculatedField(QStringLiteral("action_text"), [](const ClientDataSet& d, int row) {
        return QVariant(audit::actionTitle(d.value(row, d.fieldIndex(QStringLiteral("action"))).toString()));
    });
    journal.addCalculatedField(QStringLiteral("person"), [](const ClientDataSet& d, int row) {
        return QVariant(audit::personName(d.value(row, d.fieldIndex(QStringLiteral("account"))).toString()));
    });
    // Makes old_text from old_values and new_text from new_values. source is captured by value, so
    // each lambda keeps its own column.
    for (const char* side : {"old", "new"}) {
        const QString source = QLatin1String(side) + QStringLiteral("_values");
        journal.addCalculatedField(QLatin1String(side) + QStringLiteral("_text"), [source](const ClientDataSet& d, int row) {
            // The currency name is read from the settings each time a row is shown, not once when
            // the form is built.
            return QVariant(audit::valuesText(d.value(row, d.fieldIndex(QStringLiteral("table_name"))).toString(),
                                              d.value(row, d.fieldIndex(source)).toString(), Settings::current().currencyName()));
        });
    }

    model_ = new DataSetModel(journal, auditColumns(), this);
    view = new FilterProxyModel(this);
    // The grid shows the filter proxy over the model, and export reads the same proxy, so it
    // writes the rows as the grid shows them.
    grid = createReadOnlyGrid(this, model_, view);

    fromDate = new QDateEdit(this);
    toDate = new QDateEdit(this);
    for (QDateEdit* e : {fromDate, toDate}) e->setCalendarPopup(true);
    chooseButton = new QPushButton(QStringLiteral("Выбрать"), this);
    exportButton = new QPushButton(QStringLiteral("Экспорт в Excel"), this);
    connect(chooseButton, &QPushButton::clicked, this, &AuditJournalForm::chooseClick);
    connect(exportButton, &QPushButton::clicked, this, &AuditJournalForm::exportClick);

    auto* period = new QHBoxLayout;
    period->addWidget(new QLabel(QStringLiteral("С"), this));
    period->addWidget(fromDate);
    period->addWidget(new QLabel(QStringLiteral("ПО"), this));
    period->addWidget(toDate);
    personFilter = new QLineEdit(this);
    personFilter->setPlaceholderText(QStringLiteral("все"));
    subscriberFilter = new QLineEdit(this);
    subscriberFilter->setPlaceholderText(QStringLiteral("все"));
    // Only whole numbers from 0 up can be typed. Empty text converts to 0.
    subscriberFilter->setValidator(new QIntValidator(0, 2147483647, subscriberFilter));
    period->addWidget(new QLabel(QStringLiteral("Кто"), this));
    period->addWidget(personFilter);
    period->addWidget(new QLabel(QStringLiteral("Абонент №"), this));
    period->addWidget(subscriberFilter);
    period->addWidget(chooseButton);
    period->addStretch();
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(exportButton);
    bottom->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(period);
    layout->addWidget(grid, 1);
    layout->addLayout(bottom);
}

void AuditJournalForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    const QDate today = Clock::current().today();
    // The period is reset to today minus seven days through today on every show, replacing any
    // earlier choice.
    fromDate->setDate(today.addDays(-7));
    toDate->setDate(today);
    chooseClick();
}

void AuditJournalForm::chooseClick() {
    reportErrors([&] {
        // The dataset is closed before its parameters change, and opening it again runs the query
        // with the new ones.
        journal.close();
        const QString person = personFilter->text().trimmed();
        const int subscriber = subscriberFilter->text().toInt();
        // The two period values come first, then each filter value twice, in this order. An empty
        // person and subscriber 0 are bound as they are.
        journal.setParams(journal_sql::periodBinds(fromDate->date(), toDate->date()) +
                          QVariantList{person, person, subscriber, subscriber});
        journal.open();
    });
}

void AuditJournalForm::exportClick() {
    // ErrorWording::AsIs makes an export error appear in its own wording.
    reportErrors([&] { exportAndOpen(auditLayout(gridRowsOf(*view, journal), windowTitle()), windowTitle()); },
                 ErrorWording::AsIs);
}

}  // namespace kavrin
