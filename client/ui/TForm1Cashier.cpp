// The main window's menu "Касса": the cashier's lists and the charts, each in a window of its own.
#include "ui/CashierListsWindow.h"
#include "ui/ChartsWindow.h"
#include "ui/TForm1.h"

#include <QMenuBar>

namespace kavrin {

// The menu is appended to the end of the menu bar, so its place depends on the menus added before
// this call.
void TForm1::createCashierMenu() {
    cashierMenu = menuBar()->addMenu(QStringLiteral("Касса"));
    cashierMenu->setObjectName(QStringLiteral("cashierMenu"));
    QAction* lists = cashierMenu->addAction(QStringLiteral("Должники и касса за день"));
    lists->setObjectName(QStringLiteral("cashierLists"));
    connect(lists, &QAction::triggered, this, [this] {
        // findChild reuses a window already among the form's children, so repeated clicks bring
        // one window forward instead of opening another.
        auto* window = findChild<CashierListsWindow*>();
        if (!window) window = new CashierListsWindow(this);
        window->show();
        window->raise();
    });
    QAction* charts = cashierMenu->addAction(QStringLiteral("Графики"));
    charts->setObjectName(QStringLiteral("cashierCharts"));
    connect(charts, &QAction::triggered, this, [this] {
        auto* window = findChild<ChartsWindow*>();
        if (!window) {
            window = new ChartsWindow(this);
            // showClick runs only for a newly made window; a reused one is just shown and raised.
            window->showClick();
        }
        window->show();
        window->raise();
    });
}

}  // namespace kavrin
