/*
 * Lays out and fills the subscriber card: three text panels, a channels table, an operations table
 * and action buttons. load reads a SubscriberCard for today inside reportErrors, keeps it in card_
 * and hands it to fill, which turns each field into display text. Every action button goes through
 * run. run calls the callback the owner set, passing card_.id, then reloads, and closes the dialog
 * with reject when the subscriber can no longer be read. An unset callback makes its button do
 * nothing.
 */
#include "ui/SubscriberCardDialog.h"

#include "billing/Settings.h"
#include "common/Clock.h"
#include "common/Dialogs.h"
#include "common/MoneyText.h"
#include "ui/ReportErrors.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace kavrin {
namespace {

// Makes an empty read-only table with one column per caption. Rows come later through setRowCount
// and setRow.
QTableWidget* table(QWidget* parent, const char* name, const QStringList& captions) {
    auto* t = new QTableWidget(0, int(captions.size()), parent);
    t->setObjectName(QLatin1String(name));
    t->setHorizontalHeaderLabels(captions);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->verticalHeader()->hide();
    // The names take the room; numbers and dates are as wide as they need.
    t->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Column 1 is the channel name in one table and the operation text in the other, so that is
    // the column that stretches.
    t->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    // Row height follows the font: the line height plus 6 pixels.
    t->verticalHeader()->setDefaultSectionSize(t->fontMetrics().height() + 6);
    return t;
}

// rightAligned holds column indexes. For example {0, 3} right-aligns the stream number and the
// price in the channels table.
void setRow(QTableWidget* t, int row, const QStringList& cells, const QList<int>& rightAligned) {
    for (int c = 0; c < cells.size(); ++c) {
        auto* item = new QTableWidgetItem(cells[c]);
        if (rightAligned.contains(c)) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        t->setItem(row, c, item);
    }
}

// Trims before both the test and the return. "  " gives "—", and " Иванов " gives "Иванов".
QString orDash(const QString& s) { return s.trimmed().isEmpty() ? QStringLiteral("—") : s.trimmed(); }

}  // namespace

SubscriberCardDialog::SubscriberCardDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("SubscriberCard"));
    setWindowTitle(QStringLiteral("Карточка абонента"));
    auto* layout = new QVBoxLayout(this);

    Title = new QLabel(this);
    Title->setObjectName(QStringLiteral("Title"));
    QFont big = Title->font();
    big.setPointSizeF(big.pointSizeF() * 1.3);
    big.setBold(true);
    Title->setFont(big);
    Title->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(Title);

    auto* top = new QHBoxLayout;
    // Each panel's label is written back through the reference parameter; this is how Details,
    // HeadEnd and Money get set.
    const auto group = [this, top](const QString& caption, QLabel*& label, const char* name) {
        auto* box = new QGroupBox(caption, this);
        auto* l = new QVBoxLayout(box);
        label = new QLabel(box);
        label->setObjectName(QLatin1String(name));
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        l->addWidget(label);
        top->addWidget(box, 1);
    };
    group(QStringLiteral("Абонент"), Details, "Details");
    group(QStringLiteral("Головная станция"), HeadEnd, "HeadEnd");
    group(QStringLiteral("Счёт"), Money, "Money");
    layout->addLayout(top);

    layout->addWidget(new QLabel(QStringLiteral("Каналы:"), this));
    Channels = table(this, "Channels", {QStringLiteral("Ствол"), QStringLiteral("Канал"), QStringLiteral("Кодируется"),
                                        QStringLiteral("Цена")});
    layout->addWidget(Channels, 3);
    layout->addWidget(new QLabel(QStringLiteral("Последние платежи и списания:"), this));
    Operations = table(this, "Operations", {QStringLiteral("Дата"), QStringLiteral("Операция"), QStringLiteral("Сумма"),
                                            QStringLiteral("Остаток")});
    layout->addWidget(Operations, 2);

    auto* buttons = new QHBoxLayout;
    const auto button = [this, buttons](const char* name, const QString& caption, const QString& shortcut) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        // No button becomes default on focus, so Enter goes to CloseButton, which is set as the
        // default below.
        b->setAutoDefault(false);
        if (!shortcut.isEmpty()) {
            b->setShortcut(QKeySequence(shortcut));
            // The tooltip shows the shortcut in the platform's own key text.
            b->setToolTip(QKeySequence(shortcut).toString(QKeySequence::NativeText));
        }
        buttons->addWidget(b);
        return b;
    };
    PayButton = button("PayButton", QStringLiteral("Оплата…"), QStringLiteral("F5"));
    ChannelsButton = button("ChannelsButton", QStringLiteral("Каналы…"), QStringLiteral("F6"));
    SwitchButton = button("SwitchButton", QStringLiteral("Отключить"), {});
    buttons->addStretch(1);
    CloseButton = button("CloseButton", QStringLiteral("Закрыть"), {});
    CloseButton->setDefault(true);
    layout->addLayout(buttons);
    connect(PayButton, &QPushButton::clicked, this, [this] { run(pay); });
    connect(ChannelsButton, &QPushButton::clicked, this, [this] { run(editChannels); });
    connect(SwitchButton, &QPushButton::clicked, this, [this] { run(switchOnOff); });
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::accept);

    const QFontMetrics fm(font());
    // Sized in font units so the window follows the operator's font: 110 average characters wide
    // and 40 lines high.
    resize(fm.averageCharWidth() * 110, fm.height() * 40);
}

bool SubscriberCardDialog::load(int id) {
    std::optional<SubscriberCard> c;
    // A read error is shown by reportErrors and ends the load. An empty optional means the read
    // worked but found no subscriber.
    if (!reportErrors([&] { c = readSubscriberCard(id, Clock::current().today()); })) return false;
    if (!c) {
        showMessage(QStringLiteral("Абонента № %1 нет в базе: его удалили или перенумеровали.").arg(id));
        return false;
    }
    // card_ changes only after a successful read, so after a failure subscriberId() still gives
    // the previous id.
    card_ = *c;
    fill(card_);
    return true;
}

void SubscriberCardDialog::run(const std::function<void(int)>& action) {
    if (!action) return;
    // The id is taken before the action runs. load then replaces card_ with fresh data, and a
    // failed reload closes the card with reject().
    const int id = card_.id;
    action(id);
    if (!load(id)) reject();
}

void SubscriberCardDialog::fill(const SubscriberCard& c) {
    const QLocale locale;
    const QString currency = Settings::current().currencyName();
    // Each kopeck amount is formatted by money_text, followed by a space and the configured
    // currency name.
    const auto amount = [&](qint64 kopecks) { return money_text(kopecks) + u' ' + currency; };

    setWindowTitle(QStringLiteral("Карточка абонента № %1").arg(c.id));
    Title->setText(QStringLiteral("№ %1  %2").arg(c.id).arg(orDash(c.fullName())));
    QStringList phones;
    // Only non-blank phones are joined. With neither, the empty join becomes a dash through
    // orDash.
    for (const QString& p : {c.tel, c.mob})
        if (!p.trimmed().isEmpty()) phones << p.trimmed();
    Details->setText(QStringLiteral("Адрес: %1\nТелефон: %2\nДата подключения: %3\nКомментарий: %4")
                         .arg(orDash(c.address()), orDash(phones.join(QStringLiteral(", "))),
                              c.created.isValid() ? locale.toString(c.created, QLocale::ShortFormat) : QStringLiteral("—"),
                              orDash(c.comment)));
    QString headEnd = c.on ? QStringLiteral("Включён") : QStringLiteral("Отключён");
    // A slot above 0 counts as having a place, and only then is the task queue reported.
    headEnd += c.slot > 0 ? QStringLiteral("\nМесто: %1").arg(c.slot) : QStringLiteral("\nМеста нет");
    if (c.slot > 0)
        headEnd += c.queuedTasks > 0 ? QStringLiteral("\nЗаданий ждёт отправки: %1").arg(c.queuedTasks)
                                     : QStringLiteral("\nПоследнее задание отправлено");
    HeadEnd->setText(headEnd);

    QString package = c.packageName.isEmpty() ? QStringLiteral("не выбран") : c.packageName;
    // The priority note is added only when a package is named.
    if (!c.packageName.isEmpty() && c.packagePriority) package += QStringLiteral(" (приоритет пакета)");
    Money->setText(QStringLiteral("Баланс: %1\nПакет: %2\nСтоимость: %3 в день, %4 в месяц")
                       .arg(amount(c.balance), package, amount(c.costPerDay), amount(c.costPerMonth)));
    // Red for a negative balance. The style is cleared otherwise, so a reload does not keep the
    // red from an earlier state.
    Money->setStyleSheet(c.balance < 0 ? QStringLiteral("color: #b00000;") : QString());
    SwitchButton->setText(c.on ? QStringLiteral("Отключить") : QStringLiteral("Включить"));

    // The row count is set first and every row is then overwritten, so a shorter list drops the
    // rows left from a previous load.
    Channels->setRowCount(int(c.channels.size()));
    for (int r = 0; r < c.channels.size(); ++r) {
        const SubscriberCard::Channel& ch = c.channels[r];
        setRow(Channels, r,
               {QString::number(ch.stream), orDash(ch.name), ch.scrambled ? QStringLiteral("да") : QStringLiteral("нет"),
                ch.scrambled ? amount(ch.price) : QStringLiteral("бесплатно")},
               {0, 3});
    }
    Operations->setRowCount(int(c.operations.size()));
    for (int r = 0; r < c.operations.size(); ++r) {
        const SubscriberCard::Operation& op = c.operations[r];
        setRow(Operations, r,
               {locale.toString(op.when, QLocale::ShortFormat), op.kind, amount(op.amount), amount(op.after)}, {2, 3});
    }
}

}  // namespace kavrin
