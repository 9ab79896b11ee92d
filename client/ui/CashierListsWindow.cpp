/*
 * Fills three tabs of plain item models from the cashier-list queries and keeps the last debtor
 * and cash lists in debtors_ and cash_, so export and print work on what was last shown rather
 * than querying again. Each page builder creates its widgets and wires its buttons. Each click
 * handler except the assign handler's number check runs its work inside reportErrors. The
 * unmatched-payments tab is reloaded when it is selected and after each assign or drop attempt.
 * Money stays in qint64 kopecks until money_text turns it into cell or HTML text.
 */
#include "ui/CashierListsWindow.h"

#include "billing/Settings.h"
#include "common/Clock.h"
#include "common/Dialogs.h"
#include "common/MoneyText.h"
#include "io/ExportFiles.h"
#include "io/PdfDocument.h"
#include "io/UnmatchedPayments.h"
#include "register/SubscriberRegister.h"
#include "ui/ReportErrors.h"

#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QTextDocument>
#include <QVBoxLayout>

namespace kavrin {
namespace {

// A cell that sorts by its value and shows its text.
QStandardItem* cell(const QString& text, const QVariant& sortValue = {}, bool right = false) {
    // Each cell keeps a sort key under Qt::UserRole, the given value or else the text itself, and
    // sortableGrid's proxy sorts on it, so numeric columns order by number: 9 before 10, where
    // text order would put 10 first.
    auto* item = new QStandardItem(text);
    item->setData(sortValue.isValid() ? sortValue : QVariant(text), Qt::UserRole);
    if (right) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    item->setEditable(false);
    return item;
}

// Right-aligned money, shown through money_text but sorted by the raw kopeck amount.
QStandardItem* moneyCell(qint64 kopecks) { return cell(money_text(kopecks), kopecks, true); }

// An invalid date-time gives an empty cell; otherwise the locale's short date followed by hours
// and minutes.
QString dateTimeText(const QDateTime& t) {
    return t.isValid() ? QLocale().toString(t.date(), QLocale::ShortFormat) + t.time().toString(QStringLiteral(" HH:mm"))
                       : QString();
}

// Only the debtors grid is built this way; the proxy is parented to the page, so it lives as long
// as the grid that uses it.
QTableView* sortableGrid(QWidget* parent, QStandardItemModel* model) {
    auto* proxy = new QSortFilterProxyModel(parent);
    proxy->setSourceModel(model);
    // Header clicks sort on the UserRole values set by cell, not on the displayed text.
    proxy->setSortRole(Qt::UserRole);
    auto* grid = new QTableView(parent);
    grid->setModel(proxy);
    grid->setSortingEnabled(true);
    grid->sortByColumn(-1, Qt::AscendingOrder);  // the query's order (by street) until a header is clicked
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setStretchLastSection(true);
    return grid;
}

// Read on every call, so a changed currency name appears in the next total or printout.
QString currency() { return Settings::current().currencyName(); }

}  // namespace

CashierListsWindow::CashierListsWindow(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("CashierLists"));
    setWindowTitle(QStringLiteral("Касса"));
    resize(900, 520);
    tabs = new QTabWidget(this);
    tabs->addTab(debtorsPage(), QStringLiteral("Должники"));
    tabs->addTab(cashPage(), QStringLiteral("Касса за день"));
    tabs->addTab(unmatchedPage(), QStringLiteral("Нераспознанные платежи"));
    // Index 2 is the unmatched-payments page, the third tab added above; its list loads only when
    // that tab is chosen, so reordering the addTab calls means changing this number.
    connect(tabs, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == 2) showUnmatched();
    });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs);
}

QWidget* CashierListsWindow::debtorsPage() {
    auto* page = new QWidget(this);
    threshold = new QDoubleSpinBox(page);
    // The threshold is in currency units with two decimals; negative values are allowed, so -50
    // lists only balances below -50.
    threshold->setRange(-1e7, 1e7);
    threshold->setDecimals(2);
    threshold->setValue(0);
    showDebtors = new QPushButton(QStringLiteral("Показать"), page);
    // Eight columns, matching the eight cells appended per debtor in showDebtorsClick.
    debtorsModel_ = new QStandardItemModel(0, 8, page);
    debtorsModel_->setHorizontalHeaderLabels({QStringLiteral("ID"), QStringLiteral("ФИО"), QStringLiteral("Улица"),
                                              QStringLiteral("Адрес"), QStringLiteral("Телефоны"), QStringLiteral("Баланс"),
                                              QStringLiteral("Дней в долгу"), QStringLiteral("Последний платёж")});
    debtorsGrid = sortableGrid(page, debtorsModel_);
    debtorsTotal = new QLabel(page);
    exportDebtors = new QPushButton(QStringLiteral("Экспорт в Excel"), page);
    printDebtors = new QPushButton(QStringLiteral("Печать (PDF)"), page);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Баланс меньше"), page));
    top->addWidget(threshold);
    top->addWidget(showDebtors);
    top->addStretch();
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(debtorsTotal, 1);
    bottom->addWidget(exportDebtors);
    bottom->addWidget(printDebtors);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(top);
    layout->addWidget(debtorsGrid, 1);
    layout->addLayout(bottom);
    connect(showDebtors, &QPushButton::clicked, this, &CashierListsWindow::showDebtorsClick);
    connect(exportDebtors, &QPushButton::clicked, this, &CashierListsWindow::exportDebtorsClick);
    connect(printDebtors, &QPushButton::clicked, this, &CashierListsWindow::printDebtorsClick);
    return page;
}

QWidget* CashierListsWindow::cashPage() {
    auto* page = new QWidget(this);
    // Both dates start at today, so the first Show gives today's figures.
    cashFrom = new QDateEdit(Clock::current().today(), page);
    cashTo = new QDateEdit(Clock::current().today(), page);
    for (QDateEdit* e : {cashFrom, cashTo}) e->setCalendarPopup(true);
    showCash = new QPushButton(QStringLiteral("Показать"), page);
    cashModel_ = new QStandardItemModel(0, 7, page);
    cashModel_->setHorizontalHeaderLabels({QStringLiteral("Кассир"), QStringLiteral("День"), QStringLiteral("Операций"),
                                           QStringLiteral("Платежи"), QStringLiteral("Снятия"), QStringLiteral("Сторно"),
                                           QStringLiteral("Итого")});
    // No sort proxy here: rows stay in the order of cash_, which keeps the bolded last row at the
    // bottom.
    cashGrid = new QTableView(page);
    cashGrid->setModel(cashModel_);
    cashGrid->verticalHeader()->hide();
    cashGrid->horizontalHeader()->setStretchLastSection(true);
    exportCash = new QPushButton(QStringLiteral("Экспорт в Excel"), page);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("С"), page));
    top->addWidget(cashFrom);
    top->addWidget(new QLabel(QStringLiteral("ПО"), page));
    top->addWidget(cashTo);
    top->addWidget(showCash);
    top->addStretch();
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(exportCash);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(top);
    layout->addWidget(cashGrid, 1);
    layout->addLayout(bottom);
    connect(showCash, &QPushButton::clicked, this, &CashierListsWindow::showCashClick);
    connect(exportCash, &QPushButton::clicked, this, &CashierListsWindow::exportCashClick);
    return page;
}

QWidget* CashierListsWindow::unmatchedPage() {
    auto* page = new QWidget(this);
    // Six columns; the first holds the payment id whose UserRole value selectedUnmatched reads
    // back.
    unmatchedModel_ = new QStandardItemModel(0, 6, page);
    unmatchedModel_->setHorizontalHeaderLabels({QStringLiteral("№"), QStringLiteral("Файл"), QStringLiteral("Строка"),
                                                QStringLiteral("Текст"), QStringLiteral("Сумма"), QStringLiteral("Дата")});
    unmatchedGrid = new QTableView(page);
    unmatchedGrid->setModel(unmatchedModel_);
    unmatchedGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    unmatchedGrid->verticalHeader()->hide();
    unmatchedGrid->horizontalHeader()->setStretchLastSection(true);
    assignUnmatched = new QPushButton(QStringLiteral("Провести на абонента..."), page);
    dropUnmatched = new QPushButton(QStringLiteral("Удалить из списка"), page);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(assignUnmatched);
    bottom->addWidget(dropUnmatched);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(unmatchedGrid, 1);
    layout->addLayout(bottom);
    connect(assignUnmatched, &QPushButton::clicked, this, &CashierListsWindow::assignUnmatchedClick);
    connect(dropUnmatched, &QPushButton::clicked, this, &CashierListsWindow::dropUnmatchedClick);
    return page;
}

void CashierListsWindow::showUnmatched() {
    reportErrors([&] {
        // The model is emptied before refilling, so repeated calls, one per tab switch or action,
        // never duplicate rows.
        unmatchedModel_->removeRows(0, unmatchedModel_->rowCount());
        for (const UnmatchedPayment& u : openUnmatchedPayments())
            unmatchedModel_->appendRow({cell(QString::number(u.id), u.id, true), cell(u.fileName),
                                        cell(QString::number(u.lineNumber), u.lineNumber, true), cell(u.text),
                                        moneyCell(u.amount),
                                        cell(u.date.isValid() ? QLocale().toString(u.date, QLocale::ShortFormat) : QString())});
        unmatchedGrid->resizeColumnsToContents();
    });
}

int CashierListsWindow::selectedUnmatched() const {
    const QModelIndex current = unmatchedGrid->currentIndex();
    // This grid has no proxy, so the view row is the model row; the id is read from column 0's
    // UserRole value, and 0 means no current row.
    return current.isValid() ? unmatchedModel_->index(current.row(), 0).data(Qt::UserRole).toInt() : 0;
}

void CashierListsWindow::assignUnmatchedClick() {
    const int id = selectedUnmatched();
    if (id == 0) return;
    const auto subscriber = Dialogs::current().inputBox(QStringLiteral("Нераспознанный платёж"),
                                                        QStringLiteral("Номер абонента (id) для платежа %1:").arg(id));
    if (!subscriber) return;
    bool ok = false;
    // Surrounding spaces are dropped before parsing: " 42 " gives 42, while "42a" or an empty
    // answer fails and only shows the message.
    const int subscriberId = subscriber->trimmed().toInt(&ok);
    if (!ok) {
        showMessage(QStringLiteral("Ошибка! Неверный номер абонента: ") + *subscriber);
        return;
    }
    reportErrors([&] {
        // The register catches up only when assign reports success; the list is reloaded below
        // whatever the outcome.
        if (UnmatchedPayments().assign(id, subscriberId)) SubscriberRegister::shared().catchUp();
    });
    showUnmatched();
}

void CashierListsWindow::dropUnmatchedClick() {
    const int id = selectedUnmatched();
    if (id == 0) return;
    // Dropping needs an explicit Yes; any other answer leaves the payment listed.
    if (Dialogs::current().question(QStringLiteral("Удалить платёж %1 из списка, не проводя его?").arg(id),
                                    QStringLiteral("Нераспознанный платёж"), Buttons::YesNo) != Answer::Yes)
        return;
    reportErrors([&] { UnmatchedPayments().drop(id); });
    showUnmatched();
}

void CashierListsWindow::showDebtorsClick() {
    reportErrors([&] {
        // The spin box value becomes kopecks by rounding: 12.5 gives 1250, -0.01 gives -1. The
        // result is kept in debtors_, so export and print use this same list.
        debtors_ = debtors(qRound64(threshold->value() * 100), Clock::current().today());
        debtorsModel_->removeRows(0, debtorsModel_->rowCount());
        qint64 debt = 0;
        for (const Debtor& d : debtors_) {
            debtorsModel_->appendRow({cell(QString::number(d.id), d.id, true), cell(d.name), cell(d.street),
                                      cell(d.address), cell(d.phones), moneyCell(d.balance),
                                      cell(QString::number(d.daysInDebt), d.daysInDebt, true),
                                      cell(dateTimeText(d.lastPayment), d.lastPayment)});
            debt += d.balance;
        }
        debtorsGrid->resizeColumnsToContents();
        // For example, balances of -10000, -5000 and 2000 kopecks give a count of 3 and a sum of
        // -13000 kopecks shown through money_text.
        debtorsTotal->setText(QStringLiteral("Должников: %1, сумма балансов: %2 %3")
                                  .arg(debtors_.size())
                                  .arg(money_text(debt), currency()));
    });
}

void CashierListsWindow::showCashClick() {
    reportErrors([&] {
        // The rows kept in cash_ are what exportCashClick writes, until the next Show.
        cash_ = daysCash(cashFrom->date(), cashTo->date());
        cashModel_->removeRows(0, cashModel_->rowCount());
        for (const CashLine& l : cash_) {
            QList<QStandardItem*> row{cell(l.cashier), cell(l.day.isValid() ? QLocale().toString(l.day, QLocale::ShortFormat) : QString()),
                                      cell(QString::number(l.operations), l.operations, true), moneyCell(l.payments),
                                      moneyCell(l.debits), moneyCell(l.reversals), moneyCell(l.total())};
            // Comparing addresses picks exactly the last element of cash_ and bolds it as the
            // totals row; with an empty list the loop never runs, so back() is never reached.
            if (&l == &cash_.back())
                for (QStandardItem* item : row) {
                    QFont bold = item->font();
                    bold.setBold(true);
                    item->setFont(bold);
                }
            cashModel_->appendRow(row);
        }
        cashGrid->resizeColumnsToContents();
    });
}

void CashierListsWindow::exportDebtorsClick() {
    // Exports debtors_ as last shown; before any Show it is empty.
    reportErrors([&] { exportAndOpen(debtorsLayout(debtors_), QStringLiteral("Должники")); });
}

void CashierListsWindow::exportCashClick() {
    reportErrors([&] { exportAndOpen(daysCashLayout(cash_), QStringLiteral("Касса")); });
}

void CashierListsWindow::printDebtorsClick() {
    reportErrors([&] {
        // The heading repeats the threshold in currency units; the rows come from debtors_, as on
        // screen.
        QString html = QStringLiteral("<h3>Должники: баланс меньше %1 %2</h3><table border=1 cellspacing=0 cellpadding=3>"
                                      "<tr><th>ID</th><th>ФИО</th><th>Улица</th><th>Адрес</th><th>Телефоны</th>"
                                      "<th>Баланс</th><th>Дней в долгу</th><th>Последний платёж</th></tr>")
                           .arg(money_text(qRound64(threshold->value() * 100)), currency());
        qint64 debt = 0;
        for (const Debtor& d : debtors_) {
            html += QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td><td>%4</td><td>%5</td><td align=right>%6</td>"
                                   "<td align=right>%7</td><td>%8</td></tr>")
                        .arg(d.id)
                        .arg(d.name.toHtmlEscaped(), d.street.toHtmlEscaped(), d.address.toHtmlEscaped(),
                             d.phones.toHtmlEscaped(), money_text(d.balance))
                        .arg(d.daysInDebt)
                        .arg(dateTimeText(d.lastPayment));
            debt += d.balance;
        }
        // Five merged cells under ID to Phones carry the count, so the sum lines up under the
        // Balance column.
        html += QStringLiteral("<tr><td colspan=5><b>Итого: %1</b></td><td align=right><b>%2</b></td><td></td><td></td></tr></table>")
                    .arg(debtors_.size())
                    .arg(money_text(debt));
        // The PDF takes the export file name for "Должники" with .xlsx replaced by .pdf.
        const QString path = exportFilePath(QStringLiteral("Должники"), Clock::current().now()).replace(
            QStringLiteral(".xlsx"), QStringLiteral(".pdf"));
        writePdf(html, path);
        // When the opener cannot open the file, the path is shown so the operator can find it.
        if (!exportFileOpener()(path)) showMessage(QStringLiteral("Файл сохранён: ") + path);
    });
}

}  // namespace kavrin
