#pragma once
// The money dialog "Денежные операции": puts money on the current subscriber's balance or takes it off.
// It can be driven without showing it: fill the two boxes, set the direction with setMoneyIn, call
// Button1Click. The operation is booked now: a dated payment comes only from a payments file (FileImports).
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace kavrin {

class ClientDataSet;

class TForm7 : public QDialog {
    Q_OBJECT
public:
    explicit TForm7(QWidget* parent = nullptr);

    ClientDataSet& ClientDataSet1;    // the register; the operation acts on its current row
    QLabel* DBText1 = nullptr;        // Id
    QLabel* DBText2 = nullptr;        // surname
    QLabel* DBText3 = nullptr;        // first name
    QRadioButton* RadioButton1 = nullptr;  // "+": money in
    QRadioButton* RadioButton2 = nullptr;  // "-"
    QLineEdit* cxMaskEdit1 = nullptr;      // whole units, digits only
    QLabel* Label1 = nullptr;              // currency
    QLineEdit* cxMaskEdit2 = nullptr;      // kopecks, digits only
    QLabel* Label2 = nullptr;              // "коп."
    QPushButton* Button1 = nullptr;        // "Произвести операцию"
    QLabel* balanceLabel = nullptr;        // the balance now
    QLabel* afterLabel = nullptr;          // the balance the typed amount would leave

    // The direction: selects "+" (money in) or "-" (money out). Clearing a radio button does not do it, as
    // the two are exclusive: one of them is always selected, "+" from the start and at every showing.
    void setMoneyIn(bool in);
    bool moneyIn() const;

public slots:
    void FormShow();
    void Button1Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void unitsEdited(const QString& text);
    void showBalanceAfter();
    qint64 balance_ = 0;  // kopecks, as the register showed it when the dialog opened
};

}  // namespace kavrin
