#pragma once
// "Касса": the cashier's lists in one window. "Должники": the subscribers whose balance is below a threshold,
// by street, sortable by any column, with their count and debt, exported or printed. "Касса за день":
// payments, debits and reversals per cashier and per day, with the totals row. "Нераспознанные платежи": the
// imported payments without a subscriber, to assign or drop.
#include "io/CashierLists.h"

#include <QDialog>

class QDateEdit;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QStandardItemModel;
class QTabWidget;
class QTableView;

namespace kavrin {

class CashierListsWindow : public QDialog {
    Q_OBJECT
public:
    explicit CashierListsWindow(QWidget* parent = nullptr);

    QTabWidget* tabs = nullptr;
    QDoubleSpinBox* threshold = nullptr;  // currency units
    QPushButton* showDebtors = nullptr;
    QTableView* debtorsGrid = nullptr;
    QLabel* debtorsTotal = nullptr;
    QPushButton* exportDebtors = nullptr;
    QPushButton* printDebtors = nullptr;
    QDateEdit* cashFrom = nullptr;
    QDateEdit* cashTo = nullptr;
    QPushButton* showCash = nullptr;
    QTableView* cashGrid = nullptr;
    QPushButton* exportCash = nullptr;
    QTableView* unmatchedGrid = nullptr;
    QPushButton* assignUnmatched = nullptr;
    QPushButton* dropUnmatched = nullptr;

    const std::vector<Debtor>& debtorList() const { return debtors_; }
    const std::vector<CashLine>& cashList() const { return cash_; }

public slots:
    void showDebtorsClick();
    void showCashClick();
    void exportDebtorsClick();
    void printDebtorsClick();
    void exportCashClick();
    void showUnmatched();
    // Asks for the subscriber of the selected unmatched payment and books it there.
    void assignUnmatchedClick();
    void dropUnmatchedClick();

private:
    QWidget* debtorsPage();
    QWidget* cashPage();
    QWidget* unmatchedPage();
    int selectedUnmatched() const;  // 0: none

    QStandardItemModel* debtorsModel_ = nullptr;
    QStandardItemModel* cashModel_ = nullptr;
    QStandardItemModel* unmatchedModel_ = nullptr;
    std::vector<Debtor> debtors_;
    std::vector<CashLine> cash_;
};

}  // namespace kavrin
