/*
 * Links a line edit to SubscriberSearch and narrows the FilterProxyModel with a row test built
 * from it. Typing first saves any pending edit, then sets the search text, reinstalls the test and
 * makes the first shown row current. SubscriberSearch's signals reinstall the test, or pass
 * single-row changes to the proxy. The event filter gives the box its Enter, Esc and Down keys.
 */
#include "ui/SearchBox.h"

#include "data/ClientDataSet.h"
#include "data/FilterProxyModel.h"
#include "io/SubscriberSearch.h"
#include "ui/ReportErrors.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>

namespace kavrin {

SearchBox::SearchBox(ClientDataSet& abons, const ClientDataSet& streets, FilterProxyModel& view, QTableView& grid,
                     QWidget* parent)
    : QWidget(parent), abons_(abons), view_(view), grid_(grid) {
    setObjectName(QStringLiteral("SearchBox"));
    search_ = new SubscriberSearch(abons, streets, this);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 0);
    auto* label = new QLabel(QStringLiteral("&Поиск:"), this);
    edit_ = new QLineEdit(this);
    edit_->setObjectName(QStringLiteral("SearchEdit"));
    edit_->setClearButtonEnabled(true);
    edit_->setPlaceholderText(QStringLiteral("фамилия, имя, телефон, улица и дом или номер абонента"));
    label->setBuddy(edit_);
    layout->addWidget(label);
    layout->addWidget(edit_, 1);
    edit_->installEventFilter(this);
    connect(edit_, &QLineEdit::textChanged, this, &SearchBox::textChanged);
    connect(search_, &SubscriberSearch::matchesChanged, this, [this] { applyToView(); });
    // A change to one row's match goes straight to the proxy as a change to that row's test.
    connect(search_, &SubscriberSearch::rowMatchChanged, &view_, &FilterProxyModel::rowTestChanged);
}

void SearchBox::textChanged(const QString& text) {
    // A row being edited is saved before the rows around it change.
    if (!reportErrors([this] { abons_.postIfEditing(); })) return;
    search_->setText(text);
    applyToView();
    if (view_.rowCount() > 0)
        grid_.setCurrentIndex(view_.index(0, grid_.currentIndex().isValid() ? grid_.currentIndex().column() : 1));
    if (showStatus)
        showStatus(search_->isActive() ? QStringLiteral("Найдено абонентов: %1").arg(view_.rowCount()) : QString());
}

void SearchBox::applyToView() {
    const SubscriberSearch* search = search_;
    // When the search is inactive, an empty std::function is set, so the proxy applies no search
    // test at all.
    view_.setRowTest(search->isActive() ? std::function<bool(int)>([search](int row) { return search->matches(row); })
                                        : std::function<bool(int)>());
}

bool SearchBox::eventFilter(QObject* watched, QEvent* event) {
    // prepare() runs on every focus-in, before any typing reaches textChanged.
    if (watched == edit_ && event->type() == QEvent::FocusIn) search_->prepare();
    if (watched == edit_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Enter is consumed only when rows are shown. With none, it passes on to the line edit.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && view_.rowCount() > 0) {
            if (openCard) openCard();
            return true;
        }
        // Esc in an empty box is not consumed, so it can still reach the window.
        if (key == Qt::Key_Escape && !edit_->text().isEmpty()) {
            edit_->clear();
            return true;
        }
        if (key == Qt::Key_Down) {
            grid_.setFocus();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace kavrin
