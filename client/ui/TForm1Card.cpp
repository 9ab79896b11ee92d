// The main window's search box, the subscriber card and the menu "Абонент" with the keys of the frequent
// actions, so that an operator can serve a subscriber without hunting for boxes and buttons.
#include "data/DataSetModel.h"
#include "data/FilterProxyModel.h"
#include "register/SubscriberRegister.h"
#include "ui/ReportErrors.h"
#include "ui/SearchBox.h"
#include "ui/SubscriberCardDialog.h"
#include "ui/TForm1.h"

#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace kavrin {
namespace {

// Enter on the register grid opens the card. An open cell editor takes its own Enter (it ends the edit), so
// the grid hears only an Enter pressed outside editing.
class EnterOpensCard : public QObject {
public:
    // The filter is a child of the grid, so it is destroyed with it. form_ is not owned: the grid
    // is built as the form's child, so the form outlives this filter.
    EnterOpensCard(QTableView* grid, TForm1* form) : QObject(grid), form_(form) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        // Only a plain Enter passes. The keypad Enter carries Qt::KeypadModifier, which is masked
        // out, while Shift, Ctrl or Alt with Enter fall through to the grid untouched.
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) || key->modifiers() & ~Qt::KeypadModifier)
            return false;
        form_->openCard();
        // Returning true consumes the key, so the grid's own Enter handling does not also run.
        return true;
    }

private:
    TForm1* form_;
};

}  // namespace

void TForm1::createSearchAndCard(QVBoxLayout* layout) {
    // The search box is given both datasets, the filter model and the grid, so createGrid must
    // already have built cxGrid2 and cxGrid2DBTableView1.
    SearchBox1 = new SearchBox(ClientDataSet1, ClientDataSet2, *cxGrid2DBTableView1, *cxGrid2, this);
    // The box's results are routed back through the form, so opening from the search and opening
    // from the grid take the same openCard path.
    SearchBox1->openCard = [this] { openCard(); };
    SearchBox1->showStatus = [this](const QString& text) { showStatus(text); };
    // Index 0 puts the search box above everything already in the layout.
    layout->insertWidget(0, SearchBox1);

    Card1 = new SubscriberCardDialog(this);
    // The card acts on the subscriber it shows, made the register's current one first.
    const auto onSubscriber = [this](int id) {
        // An action runs only if, after the selection, the register's current row carries this Id.
        // Otherwise it silently does nothing.
        SubscriberRegister::shared().select_new_record(id);
        return ClientDataSet1Current(id);
    };
    Card1->pay = [this, onSubscriber](int id) {
        if (onSubscriber(id)) Button7Click();
    };
    Card1->editChannels = [this, onSubscriber](int id) {
        if (onSubscriber(id)) Button1Click();
    };
    Card1->switchOnOff = [this, onSubscriber](int id) {
        reportErrors([&] {
            // A pending edit of the current row is posted before the selection moves, so it is not
            // carried into the toggle. If posting throws, the lambda stops and reportErrors shows
            // the error.
            ClientDataSet1.postIfEditing();
            if (!onSubscriber(id)) return;
            // The lock value is flipped and posted at once: 1 becomes 0, while 0 or an empty value
            // (toInt gives 0) becomes 1.
            const bool on = ClientDataSet1.value(QStringLiteral("lock")).toInt() == 1;
            ClientDataSet1.edit();
            ClientDataSet1.setValue(QStringLiteral("lock"), on ? 0 : 1);
            ClientDataSet1.post();
        });
    };

    // Double-click opens the card; a cell is edited by typing into it, F2 or a click on the current cell.
    cxGrid2->setEditTriggers(cxGrid2->editTriggers() & ~QAbstractItemView::DoubleClicked);
    // This relies on the trigger removal just above. createGrid enables DoubleClicked editing and
    // must run before this, or a double-click would also start a cell editor.
    connect(cxGrid2, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid()) openCard();
    });
    cxGrid2->installEventFilter(new EnterOpensCard(cxGrid2, this));
}

bool TForm1::ClientDataSet1Current(int id) {
    // Gives false on a closed or empty dataset, so callers need not check those first.
    return ClientDataSet1.isOpen() && !ClientDataSet1.isEmpty() && ClientDataSet1.value(QStringLiteral("Id")).toInt() == id;
}

void TForm1::openCard() {
    if (!ClientDataSet1.isOpen() || ClientDataSet1.isEmpty()) return;
    // A pending edit is posted first, so the card reads what is stored. If posting fails, the
    // error is shown and the card stays closed.
    if (!reportErrors([this] { ClientDataSet1.postIfEditing(); })) return;
    // A card already on screen is not opened again, and a failed load leaves it shut.
    if (Card1->isVisible() || !Card1->load(ClientDataSet1.value(QStringLiteral("Id")).toInt())) return;
    // exec blocks until the card is closed. The pay, channels and on/off callbacks run while it is
    // open.
    Card1->exec();
}

// The admin menu, Button1, Button3, Button4, Button5, Button7, Button8, cxNavigator1, SearchBox1,
// Excel1 and N8 are used directly, so all of them must be built before this call.
void TForm1::createSubscriberMenu() {
    MainMenu1Subscriber = new QMenu(QStringLiteral("Абонент"), menuBar());
    MainMenu1Subscriber->setObjectName(QStringLiteral("MainMenu1Subscriber"));
    // insertMenu places Абонент just before the admin menu.
    menuBar()->insertMenu(MainMenu1Admin->menuAction(), MainMenu1Subscriber);
    // Opening this menu posts a pending edit first, through the same slot the other menus use.
    connect(MainMenu1Subscriber, &QMenu::aboutToShow, this, &TForm1::MainMenu1Change);
    // Each item gets an object name, a caption, keys and a handler connected with the form as
    // context. An empty key sequence leaves the item without a shortcut.
    const auto item = [this](const char* name, const QString& caption, const QKeySequence& keys, auto handler) {
        QAction* action = MainMenu1Subscriber->addAction(caption);
        action->setObjectName(QLatin1String(name));
        action->setShortcut(keys);
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    // Items press the buttons instead of calling their slots. A button disabled by applyRights
    // therefore also makes its key do nothing, because click() on a disabled button is ignored.
    const auto click = [](QAbstractButton* b) { return [b] { b->click(); }; };
    // The navigator button is looked up by object name each time the item fires. The names must
    // match those given in createRegisterControls; an unknown name does nothing.
    const auto navigator = [this](const char* name) {
        return [this, name] {
            if (auto* b = cxNavigator1->findChild<QToolButton*>(QLatin1String(name))) b->click();
        };
    };
    item("SearchAction", QStringLiteral("Найти абонента"), QKeySequence(Qt::CTRL | Qt::Key_F), [this] {
        SearchBox1->edit()->setFocus();
        // The old query is selected, so typing replaces it.
        SearchBox1->edit()->selectAll();
    });
    item("CardAction", QStringLiteral("Карточка абонента"), QKeySequence(Qt::Key_F3), [this] { openCard(); });
    MainMenu1Subscriber->addSeparator();
    item("NewAction", QStringLiteral("Новый абонент"), QKeySequence(Qt::CTRL | Qt::Key_N), navigator("Insert"));
    item("SaveAction", QStringLiteral("Сохранить запись"), QKeySequence(Qt::CTRL | Qt::Key_S), navigator("Post"));
    // Deleting has no key, only the menu item, and deleteSubscriber still asks before anything is
    // removed.
    item("DeleteAction", QStringLiteral("Удалить абонента…"), QKeySequence(), navigator("Delete"));
    MainMenu1Subscriber->addSeparator();
    // Captions follow the buttons' own texts, with an ellipsis on the items that lead on to a
    // dialog.
    item("PayAction", Button7->text() + QStringLiteral("…"), QKeySequence(Qt::Key_F5), click(Button7));
    item("ChannelsAction", Button1->text() + QStringLiteral("…"), QKeySequence(Qt::Key_F6), click(Button1));
    item("JournalAction", Button8->text(), QKeySequence(Qt::Key_F7), click(Button8));
    item("RenumberAction", Button3->text() + QStringLiteral("…"), QKeySequence(), click(Button3));
    MainMenu1Subscriber->addSeparator();
    item("FilterAction", QStringLiteral("Фильтрация"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F), click(Button4));
    item("ClearFilterAction", QStringLiteral("Очистить фильтр"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_X),
         click(Button5));
    // These two actions live in other menus; they only get their keys here.
    Excel1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    N8->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    // The buttons say their keys in their hints.
    for (QAction* a : MainMenu1Subscriber->actions()) a->setShortcutContext(Qt::WindowShortcut);
    // Only the three buttons that have function keys get the key appended to their hint; Button3
    // gets none.
    Button7->setToolTip(Button7->toolTip() + QStringLiteral(" (F5)"));
    Button1->setToolTip(Button1->toolTip() + QStringLiteral(" (F6)"));
    Button8->setToolTip(Button8->toolTip() + QStringLiteral(" (F7)"));
}

}  // namespace kavrin
