// The main window's hooks for reports, exports, imports, the SQL console and the list filter.
#include "common/Dialogs.h"
#include "data/FilterProxyModel.h"
#include "data/Sql.h"
#include "io/ExportFiles.h"
#include "io/FileImports.h"
#include "io/GridRows.h"
#include "io/JournalQueries.h"
#include "register/SubscriberRegister.h"
#include "ui/FilterRow.h"
#include "ui/TForm1.h"
#include "ui/TForm12.h"
#include "ui/TForm8.h"
#include "ui/TForm9.h"
#include "ui/ReportErrors.h"

#include <QDir>
#include <QHBoxLayout>
#include <QPushButton>

namespace kavrin {

namespace {

// Nothing happens for a missing form or one already on screen, so a second trigger cannot start a
// nested exec.
template <typename Form>
void showModal(Form* form) {
    if (form && !form->isVisible()) form->exec();
}

}  // namespace

void TForm1::createIoControls() {
    Button6 = new QPushButton(QStringLiteral("Вывести список в Excel"), this);
    Button6->setObjectName(QStringLiteral("Button6"));
    Button6->setToolTip(QStringLiteral("Экспорт содержимого таблицы в Excel"));
    // Index 2 puts the button after Button1 and Button3, which createRegisterControls inserts at 0
    // and 1 when it runs first.
    buttonRow->insertWidget(2, Button6);
    connect(Button6, &QPushButton::clicked, this, &TForm1::Button6Click);
    FilterRow::attach(*this);
    // Paths are shown with the platform's own separators.
    exportWritten() = [this](const QString& path) {
        showStatus(QStringLiteral("Таблица сохранена в файл: ") + QDir::toNativeSeparators(path));
    };
}

void TForm1::Button6Click() {
    reportErrors([this] {
        // Rows are taken through the filter model, and street Ids are turned into names through
        // ClientDataSet2's Id and Name_Street.
        exportAndOpen(subscriberListLayout(gridRowsOf(*cxGrid2DBTableView1, ClientDataSet1),
                                           lookupTextsOf(ClientDataSet2, QStringLiteral("Id"), QStringLiteral("Name_Street")),
                                           packageNames()),
                      QStringLiteral("Список абонентов"));
    });
}

// The Excel menu item shares the button's export.
void TForm1::Excel1Click() { Button6Click(); }

void TForm1::N10Click() {
    reportErrors([this] {
        // Each of these handlers posts a pending edit first. If that throws, reportErrors shows
        // the error and nothing opens.
        ClientDataSet1.postIfEditing();
        showModal(Screens::shared().Form9);
    });
}

void TForm1::N12Click() {
    reportErrors([this] {
        ClientDataSet1.postIfEditing();
        TForm8* report = Screens::shared().Form8;
        if (!report) return;
        // report_mode is 1 only for this modal run and goes back to 0 once the report closes.
        report->report_mode = 1;
        showModal(report);
        report->report_mode = 0;
        ClientDataSet5.close();
        ClientDataSet5.setParams({});
        // The journal list is then reopened with no parameters on journal_sql::kRecent3.
        ClientDataSet5.setCommandText(journal_sql::kRecent3);
        ClientDataSet5.open();
    });
}

void TForm1::MySQL1Click() {
    reportErrors([this] {
        ClientDataSet1.postIfEditing();
        showModal(Screens::shared().Form12);
    });
}

void TForm1::N14Click() {
    reportErrors([this] {
        ClientDataSet1.postIfEditing();
        FileImports(SubscriberRegister::shared()).importNewSubscribers();
    });
}

void TForm1::N16Click() {
    reportErrors([this] {
        ClientDataSet1.postIfEditing();
        FileImports(SubscriberRegister::shared()).importChangedSubscribers();
    });
}

void TForm1::N15Click() {
    reportErrors([this] {
        ClientDataSet1.postIfEditing();
        FileImports(SubscriberRegister::shared()).importPayments();
    });
}

}  // namespace kavrin
