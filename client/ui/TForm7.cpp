/*
 * Books a money operation, in or out, on the subscriber at the current row of the register
 * dataset. The amount is typed as whole units and kopecks in two boxes. Every edit and every
 * change of direction recomputes the preview of the balance the operation would leave, starting
 * from balance_, the balance read when the dialog was shown. Button1Click also runs on Enter in
 * either box. It passes the texts to MoneyOperation and accepts the dialog only when the result is
 * Done.
 */
#include "ui/TForm7.h"

#include "billing/MoneyLimit.h"
#include "billing/MoneyOperation.h"
#include "common/AmountText.h"
#include "common/MoneyText.h"
#include "billing/Settings.h"
#include "common/Dialogs.h"
#include "data/Datasets.h"
#include "ui/TForm1.h"
#include "ui/ReportErrors.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>

namespace kavrin {
namespace {

// The units box also lets "," and "." through, only to move what follows them to the kopecks box.
QLineEdit* digitsEdit(QWidget* parent, const QString& pattern = QStringLiteral("\\d*")) {
    auto* edit = new QLineEdit(parent);
    // The validator must match the whole text, so the default pattern lets only digits in, empty
    // text included.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), edit));
    return edit;
}

// Builds the money text of the kopecks, a space, and the currency name from Settings.
QString moneyWithCurrency(qint64 kopecks) { return money_text(kopecks) + u' ' + Settings::current().currencyName(); }

}  // namespace

TForm7::TForm7(QWidget* parent) : QDialog(parent), ClientDataSet1(Datasets::shared().abons) {
    setObjectName(QStringLiteral("Form7"));
    setWindowTitle(QStringLiteral("Денежные операции"));
    setModal(true);
    auto* layout = new QGridLayout(this);
    DBText1 = new QLabel(this);
    DBText2 = new QLabel(this);
    DBText3 = new QLabel(this);
    RadioButton1 = new QRadioButton(QStringLiteral("+"), this);
    RadioButton2 = new QRadioButton(QStringLiteral("-"), this);
    // Allows one "," or "." with digits around it, as in "12,50"; unitsEdited then splits such a
    // text across the two boxes.
    cxMaskEdit1 = digitsEdit(this, QStringLiteral("\\d*([.,]\\d*)?"));
    cxMaskEdit1->setObjectName(QStringLiteral("cxMaskEdit1"));
    Label1 = new QLabel(this);
    // The label is wide enough for "руб." plus 4 pixels even before FormShow fills in the currency
    // name.
    Label1->setMinimumWidth(Label1->fontMetrics().horizontalAdvance(QStringLiteral("руб.")) + 4);
    cxMaskEdit2 = digitsEdit(this);
    cxMaskEdit2->setObjectName(QStringLiteral("cxMaskEdit2"));
    Label2 = new QLabel(QStringLiteral("коп."), this);
    RadioButton1->setChecked(true);  // a direction before the first showing too (the hidden use)
    Button1 = new QPushButton(QStringLiteral("Произвести операцию"), this);
    Button1->setAutoDefault(false);  // Enter is handled by the two boxes, once

    layout->addWidget(DBText1, 0, 0);
    layout->addWidget(DBText2, 0, 1);
    layout->addWidget(DBText3, 0, 2, 1, 2);
    layout->addWidget(RadioButton1, 1, 0);
    layout->addWidget(RadioButton2, 2, 0);
    layout->addWidget(cxMaskEdit1, 1, 1, 2, 1);
    layout->addWidget(Label1, 1, 2, 2, 1);
    layout->addWidget(cxMaskEdit2, 1, 3, 2, 1);
    layout->addWidget(Label2, 1, 4, 2, 1);
    balanceLabel = new QLabel(this);
    balanceLabel->setObjectName(QStringLiteral("balanceLabel"));
    afterLabel = new QLabel(this);
    afterLabel->setObjectName(QStringLiteral("afterLabel"));
    layout->addWidget(balanceLabel, 3, 0, 1, 5);
    layout->addWidget(afterLabel, 4, 0, 1, 5);
    layout->addWidget(Button1, 5, 0, 1, 5);
    connect(cxMaskEdit1, &QLineEdit::textChanged, this, &TForm7::unitsEdited);
    // Kopecks edits and direction changes only refresh the preview; units edits go through
    // unitsEdited first because they may need splitting.
    connect(cxMaskEdit2, &QLineEdit::textChanged, this, &TForm7::showBalanceAfter);
    // The two radio buttons are exclusive, so RadioButton1's toggled fires whichever of them is
    // chosen.
    connect(RadioButton1, &QRadioButton::toggled, this, &TForm7::showBalanceAfter);

    connect(Button1, &QPushButton::clicked, this, &TForm7::Button1Click);
    connect(cxMaskEdit1, &QLineEdit::returnPressed, this, &TForm7::Button1Click);
    connect(cxMaskEdit2, &QLineEdit::returnPressed, this, &TForm7::Button1Click);
}

void TForm7::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TForm7::FormShow() {
    if (TForm1* main = Screens::shared().Form1) move(main->pos() + QPoint(220, 220));
    // With the register closed or empty, the labels are blanked, the balance is taken as 0 and
    // Button1Click does nothing.
    const bool onRow = ClientDataSet1.isOpen() && !ClientDataSet1.isEmpty();
    DBText1->setText(onRow ? ClientDataSet1.value(QStringLiteral("Id")).toString() : QString());
    DBText2->setText(onRow ? ClientDataSet1.value(QStringLiteral("Name1")).toString() : QString());
    DBText3->setText(onRow ? (ClientDataSet1.value(QStringLiteral("Name2")).toString() + u' ' +
                              ClientDataSet1.value(QStringLiteral("Name3")).toString()).trimmed()
                           : QString());
    // The balance is read once here; the preview does not follow later changes to the register
    // row.
    balance_ = onRow ? ClientDataSet1.value(QStringLiteral("money")).toLongLong() : 0;
    cxMaskEdit1->clear();
    cxMaskEdit2->clear();
    cxMaskEdit1->setFocus();
    // Every showing starts with money in.
    setMoneyIn(true);
    Label1->setText(Settings::current().currencyName());
    showBalanceAfter();
}

void TForm7::unitsEdited(const QString& text) {
    const TypedAmount typed = splitTypedUnits(text);
    if (typed.moved) {
        // Blocks textChanged while the units box is rewritten, so this slot is not re-entered with
        // its own output; the kopecks box is not blocked, so its textChanged still refreshes the
        // preview.
        const QSignalBlocker block(cxMaskEdit1);
        cxMaskEdit1->setText(typed.units);
        cxMaskEdit2->setText(typed.kopecks);
        // When the dialog is driven without being shown, focus is left alone.
        if (isVisible()) cxMaskEdit2->setFocus();
    }
    showBalanceAfter();
}

void TForm7::showBalanceAfter() {
    balanceLabel->setText(QStringLiteral("Баланс: ") + moneyWithCurrency(balance_));
    bool unitsOk = true, kopecksOk = true;
    // An empty box counts as 0; a text that does not convert clears unitsOk or kopecksOk.
    const qint64 units = cxMaskEdit1->text().isEmpty() ? 0 : cxMaskEdit1->text().toLongLong(&unitsOk);
    const qint64 kopecks = cxMaskEdit2->text().isEmpty() ? 0 : cxMaskEdit2->text().toLongLong(&kopecksOk);
    // Kopecks over 99, units over one billion, or a failed conversion leave afterLabel empty. The
    // units cap keeps units * 100 well inside qint64.
    if (!unitsOk || !kopecksOk || kopecks > 99 || units > 1000000000) {
        afterLabel->clear();
        return;
    }
    // For example, units 12 and kopecks 5 give 1205; with a balance of 10000 and "-" chosen, the
    // preview shows the money text of 8795.
    const qint64 amount = units * 100 + kopecks;
    afterLabel->setText(QStringLiteral("После операции: ") + moneyWithCurrency(balance_ + (moneyIn() ? amount : -amount)));
}

void TForm7::setMoneyIn(bool in) { (in ? RadioButton1 : RadioButton2)->setChecked(true); }

bool TForm7::moneyIn() const { return RadioButton1->isChecked(); }

void TForm7::Button1Click() {
    // Without a current subscriber row there is nothing to book.
    if (!ClientDataSet1.isOpen() || ClientDataSet1.isEmpty()) return;
    MoneyRequest request;
    request.subscriberId = ClientDataSet1.value(QStringLiteral("Id")).toInt();
    request.units = cxMaskEdit1->text();
    request.kopecks = cxMaskEdit2->text();
    request.credit = moneyIn();
    // The limit above which MoneyOperation asks for confirmation is read again at each booking.
    request.confirmAbove = money_limit::read();

    MoneyOperation operation;
    MoneyResult result;
    // If reportErrors reports a failure, the dialog is left as it is.
    if (!reportErrors([&] { result = operation.perform(request); }, ErrorWording::AsIs)) return;
    // For BadKopecks or NotConfirmed the cursor goes to the kopecks box so it can be corrected;
    // any other status leaves focus where it is.
    if (result.status == MoneyResult::BadKopecks || result.status == MoneyResult::NotConfirmed) cxMaskEdit2->setFocus();
    // Only a completed operation closes the dialog.
    if (result.status == MoneyResult::Done) accept();
}

}  // namespace kavrin
