/*
 * Administers accounts in a read-only three-column grid of name, role words and lock state, with
 * one button per operation. The grid starts empty and is filled by refresh, which rebuilds every
 * row from access::listAccounts. Each button handler collects its input through
 * Dialogs::current().inputBox and gives up silently on a cancelled box. It then passes the access
 * call to run, which turns a DatabaseError into a message and refreshes the grid whether or not
 * the call succeeded. Handlers that change an existing account take its name from the first column
 * of the current row.
 */
#include "ui/UsersForm.h"

#include "access/UserAccounts.h"
#include "common/Dialogs.h"
#include "common/ErrorText.h"
#include "data/Sql.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace kavrin {
namespace {

const QString kCaption = QStringLiteral("Пользователи");
const QString kRolePrompt = QStringLiteral("Роль (cashier — кассир, operator — оператор, admin — администратор):");

// Turns stored role codes into words for the grid; any code not listed here is shown as stored.
// The last two codes can appear in the list, but they are not among the three that the role prompt
// offers.
QString roleWords(const QString& role) {
    if (role == QLatin1String("cashier")) return QStringLiteral("кассир");
    if (role == QLatin1String("operator")) return QStringLiteral("оператор");
    if (role == QLatin1String("admin")) return QStringLiteral("администратор");
    if (role == QLatin1String("charge")) return QStringLiteral("ежедневное списание");
    if (role == QLatin1String("ostrel")) return QStringLiteral("сервер заданий");
    return role;
}

}  // namespace

UsersForm::UsersForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("UsersForm"));
    setWindowTitle(kCaption);
    resize(560, 360);
    grid = new QTableWidget(0, 3, this);
    grid->setObjectName(QStringLiteral("UsersGrid"));
    grid->setHorizontalHeaderLabels({QStringLiteral("Пользователь"), QStringLiteral("Роль"), QStringLiteral("Заблокирован")});
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->verticalHeader()->hide();

    auto* buttons = new QHBoxLayout;
    // Creates one button, gives it the object name passed in, wires clicked to the member slot and
    // appends it to the button row, so the row order is the order of the calls below.
    const auto button = [&](QPushButton*& b, const char* name, const QString& text, void (UsersForm::*slot)()) {
        b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        connect(b, &QPushButton::clicked, this, slot);
        buttons->addWidget(b);
    };
    button(addButton, "addButton", QStringLiteral("Добавить"), &UsersForm::addClick);
    button(roleButton, "roleButton", QStringLiteral("Сменить роль"), &UsersForm::roleClick);
    button(passwordButton, "passwordButton", QStringLiteral("Сменить пароль"), &UsersForm::passwordClick);
    button(lockButton, "lockButton", QStringLiteral("Заблокировать"), &UsersForm::lockClick);
    button(unlockButton, "unlockButton", QStringLiteral("Разблокировать"), &UsersForm::unlockClick);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grid);
    layout->addLayout(buttons);
}

template <typename F>
void UsersForm::run(F&& f) {
    // Only DatabaseError is caught; any other exception leaves run before refresh.
    try {
        f();
    } catch (const DatabaseError& e) {
        showMessage(databaseErrorText(e.text()));
    }
    refresh();
}

void UsersForm::refresh() {
    try {
        const std::vector<access::Account> accounts = access::listAccounts();
        // Setting the row count first drops surplus rows when accounts were removed; setItem
        // replaces each cell's old item, which the table deletes.
        grid->setRowCount(static_cast<int>(accounts.size()));
        for (int r = 0; r < grid->rowCount(); ++r) {
            const access::Account& a = accounts[static_cast<size_t>(r)];
            grid->setItem(r, 0, new QTableWidgetItem(a.name));
            grid->setItem(r, 1, new QTableWidgetItem(roleWords(a.role)));
            grid->setItem(r, 2, new QTableWidgetItem(a.locked ? QStringLiteral("да") : QStringLiteral("нет")));
        }
        grid->resizeColumnsToContents();
    } catch (const DatabaseError& e) {
        showMessage(databaseErrorText(e.text()));
    }
}

QString UsersForm::selectedName() const {
    // currentRow is -1 when nothing is selected. The message is then shown, and the empty name
    // returned is what every caller takes as the signal to stop.
    const QTableWidgetItem* item = grid->currentRow() < 0 ? nullptr : grid->item(grid->currentRow(), 0);
    if (!item) showMessage(QStringLiteral("Выберите пользователя в списке."));
    return item ? item->text() : QString();
}

void UsersForm::addClick() {
    const auto name = Dialogs::current().inputBox(kCaption, QStringLiteral("Имя нового пользователя (латинские буквы, цифры):"));
    // An empty name ends the addition like a cancel; the check is made on the text before
    // trimming.
    if (!name || name->isEmpty()) return;
    const auto role = Dialogs::current().inputBox(kCaption, kRolePrompt, QStringLiteral("cashier"));
    if (!role) return;
    const auto password = Dialogs::current().inputBox(kCaption, QStringLiteral("Пароль пользователя %1:").arg(*name));
    if (!password) return;
    // Name and role are trimmed, but the password is passed exactly as typed; the role text is not
    // checked here against the three offered.
    run([&] { access::addAccount(name->trimmed(), role->trimmed(), *password); });
}

void UsersForm::roleClick() {
    const QString name = selectedName();
    if (name.isEmpty()) return;
    const auto role = Dialogs::current().inputBox(kCaption, kRolePrompt);
    if (!role) return;
    run([&] { access::setAccountRole(name, role->trimmed()); });
}

void UsersForm::passwordClick() {
    const QString name = selectedName();
    if (name.isEmpty()) return;
    const auto password = Dialogs::current().inputBox(kCaption, QStringLiteral("Новый пароль пользователя %1:").arg(name));
    if (!password) return;
    run([&] { access::setAccountPassword(name, *password); });
}

void UsersForm::lockClick() {
    const QString name = selectedName();
    if (!name.isEmpty()) run([&] { access::setAccountLocked(name, true); });
}

void UsersForm::unlockClick() {
    const QString name = selectedName();
    if (!name.isEmpty()) run([&] { access::setAccountLocked(name, false); });
}

}  // namespace kavrin
