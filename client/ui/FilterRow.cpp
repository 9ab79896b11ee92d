/*
 * Reads the main form's subscriber filter boxes into FilterBoxes, builds a filter group from them
 * and sets it on the grid's FilterProxyModel. It also reports the filter's summary and any
 * unreadable balance text in the status bar. Return in the boxes acts like Button4. Button5 clears
 * the proxy's filter and resets every box, the date to its minimum and the combo to "все".
 */
#include "ui/FilterRow.h"

#include "data/FilterProxyModel.h"
#include "io/BalanceFilter.h"
#include "ui/TForm1.h"

#include <QComboBox>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>

namespace kavrin {

FilterRow::FilterRow(const FilterRowWidgets& w, FilterProxyModel& view, QStatusBar* status, QObject* parent)
    : QObject(parent), w_(w), view_(view), status_(status) {
    for (QLineEdit* e : {w_.cxMaskEdit1, w_.cxTextEdit1, w_.cxTextEdit2, w_.cxTextEdit3, w_.cxTextEdit4, w_.cxTextEdit5,
                         w_.cxTextEdit6, w_.cxTextEdit7, w_.cxTextEdit8, w_.cxTextEdit9, w_.cxMaskEdit2})
        connect(e, &QLineEdit::returnPressed, this, &FilterRow::Button4Click);
    // The date and combo boxes have no returnPressed signal, so Return reaches Button4Click
    // through eventFilter.
    w_.cxDateEdit1->installEventFilter(this);
    w_.cxComboBox1->installEventFilter(this);
    w_.cxMaskEdit2->installEventFilter(this);
    connect(w_.Button4, &QPushButton::clicked, this, &FilterRow::Button4Click);
    connect(w_.Button5, &QPushButton::clicked, this, &FilterRow::Button5Click);
}

FilterRow* FilterRow::attach(TForm1& f) {
    return new FilterRow(f, *f.cxGrid2DBTableView1, f.statusBar(), &f);
}

bool FilterRow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    // A typed "." in the balance box is swallowed and "," is inserted instead, so "12.5" typed
    // there reads "12,5".
    if (watched == w_.cxMaskEdit2 && key->text() == QStringLiteral(".")) {
        w_.cxMaskEdit2->insert(QStringLiteral(","));
        return true;
    }
    if ((watched == w_.cxDateEdit1 || watched == w_.cxComboBox1) &&
        (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
        Button4Click();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

FilterBoxes FilterRow::boxes() const {
    FilterBoxes b;
    b.id = w_.cxMaskEdit1->text();
    b.name1 = w_.cxTextEdit1->text();
    b.name2 = w_.cxTextEdit2->text();
    b.name3 = w_.cxTextEdit3->text();
    b.street = w_.cxTextEdit4->text();
    b.dom = w_.cxTextEdit5->text();
    b.drob = w_.cxTextEdit6->text();
    b.kvartira = w_.cxTextEdit7->text();
    b.tel = w_.cxTextEdit8->text();
    b.mob = w_.cxTextEdit9->text();
    // The minimum date stands for no date condition; Button5 puts the box back there.
    if (w_.cxDateEdit1->date() != w_.cxDateEdit1->minimumDate()) b.date = w_.cxDateEdit1->date();
    const QString lock = w_.cxComboBox1->currentText();
    // Any text other than "вкл" or "выкл", "все" included, means no lock condition.
    b.lock = lock == QStringLiteral("вкл") ? LockChoice::On : lock == QStringLiteral("выкл") ? LockChoice::Off : LockChoice::All;
    b.balance = w_.cxMaskEdit2->text();
    b.comment = w_.cxTextEdit10->text();
    return b;
}

void FilterRow::Button4Click() {
    const FilterBoxes b = boxes();
    const FilterGroup filter = buildSubscriberFilter(b);
    view_.setFilter(filter);
    if (status_) {
        QStringList said;
        if (const QString summary = filterSummary(filter); !summary.isEmpty()) said << QStringLiteral("Фильтр: ") + summary;
        // When balanceConditions cannot read the balance text, its message joins the summary,
        // separated by ". ".
        if (!balanceConditions(b.balance)) said << unreadableBalanceText(b.balance);
        if (said.isEmpty())
            status_->clearMessage();
        else
            status_->showMessage(said.join(QStringLiteral(". ")));
    }
}

void FilterRow::Button5Click() {
    view_.clearFilter();
    for (QLineEdit* e : {w_.cxMaskEdit1, w_.cxTextEdit1, w_.cxTextEdit2, w_.cxTextEdit3, w_.cxTextEdit4, w_.cxTextEdit5,
                         w_.cxTextEdit6, w_.cxTextEdit7, w_.cxTextEdit8, w_.cxTextEdit9, w_.cxMaskEdit2, w_.cxTextEdit10})
        e->clear();
    w_.cxDateEdit1->setDate(w_.cxDateEdit1->minimumDate());
    // findText gives -1 if "все" is missing, which leaves the combo with no current item.
    w_.cxComboBox1->setCurrentIndex(w_.cxComboBox1->findText(QStringLiteral("все")));
    if (status_) status_->clearMessage();
}

}  // namespace kavrin
