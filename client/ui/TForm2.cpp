/*
 * Edits the register's current subscriber: it shows their Id and names, the fee flag and amount,
 * the package-priority flag, the package list and a matrix of channel checkboxes. FormShow runs on
 * each program-requested showing and loads all of these from the subscriber row of reg_.abons(),
 * the package list and the channel table. While it does, loading_ stops the fee spin box from
 * writing back. Button1Click takes the words from the matrix, posts them with the flags into the
 * subscriber row inside a SubscriberRegister::Saving scope, then calls the register's saveEdit and
 * Button2Click. The dialog refuses to close until an exit button sets can_close.
 */
#include "ui/TForm2.h"

#include "common/Dialogs.h"
#include "data/ClientDataSet.h"
#include "data/Datasets.h"
#include "register/ChannelNames.h"
#include "register/SubscriberRegister.h"
#include "rights/EffectiveWords.h"
#include "ui/ChannelMatrix.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <climits>

namespace kavrin {

namespace {

// These are the header and footer bands that placeHeader sets the scroll area between, taken from
// ChannelMatrix so both use the same heights.
constexpr int kHeaderHeight = ChannelMatrix::kScreenHeaderHeight;
constexpr int kFooterHeight = ChannelMatrix::kScreenFooterHeight;

}  // namespace

// Delegates to the main constructor with the program-wide register.
TForm2::TForm2(QWidget* parent) : TForm2(SubscriberRegister::shared(), parent) {}

// reg_ and ClientDataSet1 are references, so the register and its channel dataset must outlive the
// dialog.
TForm2::TForm2(SubscriberRegister& reg, QWidget* parent)
    : QDialog(parent), ClientDataSet1(reg.datasets().channels), reg_(reg) {
    setWindowTitle(QStringLiteral("Список каналов пользователя"));
    setObjectName(QStringLiteral("Form2"));
    resize(1150, 375);
    // createControls ends with a first placeHeader. resizeEvent and FormShow redo the layout
    // later, since all geometry is absolute.
    createControls();
}

void TForm2::createControls() {
    QFont big = font();
    big.setPixelSize(16);
    // Builds the three 16-pixel labels that FormShow fills with the subscriber's Id, Name1 and
    // Name2.
    auto dbText = [&](const char* name) {
        auto* l = new QLabel(this);
        l->setObjectName(QLatin1String(name));
        l->setFont(big);
        return l;
    };
    DBText1 = dbText("DBText1");
    DBText2 = dbText("DBText2");
    DBText3 = dbText("DBText3");

    cxCheckBox2 = new QCheckBox(QStringLiteral("Приоритет пакета"), this);
    cxCheckBox1 = new QCheckBox(QStringLiteral("Абонплата"), this);
    cxCheckBox1->setToolTip(QStringLiteral("Начислять постоянную абонплату вне зависимости от выбранных каналов"));
    cxDBSpinEdit1 = new QSpinBox(this);
    // The full int range lets any stored fee show unchanged, including a negative one that
    // Button1Click warns about. QSpinBox's default 0..99 would clamp it.
    cxDBSpinEdit1->setRange(INT_MIN, INT_MAX);
    cxDBSpinEdit1->setToolTip(QStringLiteral("Размер абонплаты (коп) (сохраняется при любом изменении)"));
    connect(cxCheckBox1, &QCheckBox::toggled, this, &TForm2::cxCheckBox1Click);
    // valueChanged also fires on programmatic setValue, which is why feeEdited checks loading_.
    connect(cxDBSpinEdit1, &QSpinBox::valueChanged, this, &TForm2::feeEdited);

    // The matrix is created without a parent. setWidget hands it to the scroll area, which then
    // owns it.
    matrix = new ChannelMatrix;
    scroll_ = new QScrollArea(this);
    scroll_->setWidget(matrix);
    scroll_->setFrameShape(QFrame::NoFrame);
    // The scroll area's height is set by placeHeader to the band between header and footer, so
    // only horizontal scrolling is offered.
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    auto button = [&](const char* name, const QString& caption, const QString& hint) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        b->setToolTip(hint);
        // With autoDefault off, Enter does not press whichever save or exit button has focus.
        b->setAutoDefault(false);
        return b;
    };
    Button1 = button("Button1", QStringLiteral("Сохранить"), QStringLiteral("Сохранить выбраные настройки"));
    Button4 = button("Button4", QStringLiteral("Сохранить и Выйти"),
                     QStringLiteral("Сохранить выбраные настройки и выйти из редактора"));
    Button3 = button("Button3", QStringLiteral("Выйти без сохранения"),
                     QStringLiteral("Выйти из редактора без сохранения"));
    DBLookupComboBox1 = new QComboBox(this);
    DBLookupComboBox1->setObjectName(QStringLiteral("DBLookupComboBox1"));
    DBLookupComboBox1->setMaxVisibleItems(20);
    DBLookupComboBox1->setMinimumContentsLength(20);
    Button5 = button("Button5", QStringLiteral("Добавить пакет"),
                     QStringLiteral("Добавить клиенту программы выбранного пакета"));
    Button2 = button("Button2", QStringLiteral("Очистить"), QStringLiteral("Очистить все каналы"));

    connect(Button1, &QPushButton::clicked, this, &TForm2::Button1Click);
    connect(Button4, &QPushButton::clicked, this, &TForm2::Button4Click);
    connect(Button3, &QPushButton::clicked, this, &TForm2::Button3Click);
    connect(Button5, &QPushButton::clicked, this, &TForm2::Button5Click);
    connect(Button2, &QPushButton::clicked, this, &TForm2::Button2Click);
    // activated fires only on a user choice, not on the setCurrentIndex done by fillPackageList.
    // So loading the list does not move the package cursor.
    connect(DBLookupComboBox1, &QComboBox::activated, this, &TForm2::packageChosen);
    placeHeader();
}

void TForm2::placeHeader() {
    const int w = width();
    DBText1->setGeometry(8, 12, 90, 24);
    DBText2->setGeometry(104, 12, 220, 24);
    DBText3->setGeometry(330, 12, 220, 24);
    // The check boxes are as wide as their captions at the current font, so none is cut by the box beside it.
    const int feeWidth = std::max({cxCheckBox1->sizeHint().width(), cxDBSpinEdit1->sizeHint().width(), 92});
    // The fee box is right-aligned 8 px from the edge. For example, at width 1150 with both hints
    // under 92, feeWidth is 92 and feeLeft is 1150 - 8 - 92 = 1050.
    const int feeLeft = w - 8 - feeWidth;
    cxCheckBox1->setGeometry(feeLeft, 2, feeWidth, cxCheckBox1->sizeHint().height());
    cxDBSpinEdit1->setGeometry(feeLeft, 24, feeWidth, 24);
    const QSize priority = cxCheckBox2->sizeHint();
    // The priority box sits 12 px left of the fee column, at its own hinted size.
    cxCheckBox2->setGeometry(feeLeft - 12 - priority.width(), 14, priority.width(), priority.height());
    // The matrix area takes all the height left after the header and footer bands.
    scroll_->setGeometry(0, kHeaderHeight, w, height() - kHeaderHeight - kFooterHeight);
    int x = 8;
    const int y = height() - kFooterHeight + 8;
    for (QWidget* wdg : {static_cast<QWidget*>(Button1), static_cast<QWidget*>(Button4),
                         static_cast<QWidget*>(Button3), static_cast<QWidget*>(DBLookupComboBox1),
                         static_cast<QWidget*>(Button5), static_cast<QWidget*>(Button2)}) {
        // Each footer control is at least 110 px wide, with an 8 px gap after it. If all six are
        // at 110, they start at x = 8, 126, 244, 362, 480 and 598.
        const int bw = std::max(wdg->sizeHint().width(), 110);
        wdg->setGeometry(x, y, bw, 28);
        x += bw + 8;
    }
}

void TForm2::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    placeHeader();
}

void TForm2::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, such as restoring from minimized. Only
    // a show the program asks for reloads the subscriber, so restoring keeps unsaved edits in the
    // matrix.
    if (!event->spontaneous()) FormShow();
}

// ---- Opening ----------------------------------------------------------------------------------------------

void TForm2::fillPackageList(const QVariant& selectedId) {
    ClientDataSet& packages = reg_.datasets().packages;
    // The combo is refilled on every showing, so old items are cleared first.
    DBLookupComboBox1->clear();
    const int idColumn = packages.fieldIndex(QStringLiteral("Id"));
    const int nameColumn = packages.fieldIndex(QStringLiteral("Name_Paket"));
    // Each item shows the trimmed package name and carries the package Id, which findData and
    // chosenPackage look up.
    for (int row = 0; row < packages.recordCount(); ++row)
        DBLookupComboBox1->addItem(packages.value(row, nameColumn).toString().trimmed(), packages.value(row, idColumn));
    // No package shown rather than some other one, when the subscriber's does not exist.
    DBLookupComboBox1->setCurrentIndex(selectedId.isValid() ? DBLookupComboBox1->findData(selectedId) : -1);
}

QVariant TForm2::chosenPackage() const {
    ClientDataSet& packages = reg_.datasets().packages;
    // A negative current index means nothing is selected, even if currentData would return
    // something.
    const QVariant id = DBLookupComboBox1->currentIndex() < 0 ? QVariant() : DBLookupComboBox1->currentData();
    // A package deleted since the list was filled is no choice either.
    if (!id.isValid() || !packages.locate(QStringLiteral("Id"), id)) return {};
    return id;
}

void TForm2::FormShow() {
    ClientDataSet& abons = reg_.abons();
    ClientDataSet& packages = reg_.datasets().packages;
    // This guards feeEdited while the spin box is filled below.
    loading_ = true;

    // Columns are sized from the longest channel name before words and channels are shown.
    matrix->placeColumns(ClientDataSet1, matrix_column_width(return_max_len_kanal_name()));

    DBText1->setText(abons.value(QStringLiteral("Id")).toString());
    DBText2->setText(abons.value(QStringLiteral("Name1")).toString());
    DBText3->setText(abons.value(QStringLiteral("Name2")).toString());

    // Only a stored value of exactly 1 counts as on, and the fee amount is editable only then.
    const bool fee = abons.value(QStringLiteral("flag_for_abonplata")).toInt() == 1;
    cxCheckBox1->setChecked(fee);
    cxDBSpinEdit1->setEnabled(fee);
    cxDBSpinEdit1->setValue(abons.value(QStringLiteral("abonplata")).toInt());
    cxCheckBox2->setChecked(abons.value(QStringLiteral("flag_packet_prioritet")).toInt() == 1);

    // The list is refreshed so that both the locate and the combo see the current package rows.
    packages.openOrRefresh();
    const QVariant selected = abons.value(QStringLiteral("id_selected_packet"));
    const bool packageFound = packages.locate(QStringLiteral("Id"), selected);
    // A stored package Id that is missing from the list is passed on as invalid, which leaves the
    // combo empty.
    fillPackageList(packageFound ? selected : QVariant());

    // This is reset on each showing, so only Button3 or Button4 can close this showing.
    can_close = 0;
    if (QWidget* main = parentWidget() ? parentWidget()->window() : nullptr) {
        const QRect g = main->geometry();
        // The dialog spans the main window's width, 160 px below its top, and keeps its own
        // height.
        setGeometry(g.left(), g.top() + 160, g.width(), height());
    }
    placeHeader();

    // mas64 holds the loaded words until Button1Click replaces them with the matrix's.
    mas64 = read_flags_to_mas64_CDS1(abons, packages);
    matrix->setWords(mas64);

    ClientDataSet1.openOrRefresh();
    // The channel table is refreshed, and the channels shown, only after the words are in the
    // matrix.
    matrix->showChannels(ClientDataSet1);
    loading_ = false;
    // The boxes show the subscriber's own words then, which are also what is charged and sent.
    if (cxCheckBox2->isChecked() && !packageFound)
        showMessage(QStringLiteral("Внимание! Выбранный абоненту пакет не найден в списке пакетов. Действуют собственные "
                                   "каналы абонента; выберите пакет или снимите \"Приоритет пакета\"."));
}

// ---- Save and the other buttons ---------------------------------------------------------------------------

void TForm2::Button1Click() {
    ClientDataSet& abons = reg_.abons();
    ClientDataSet& packages = reg_.datasets().packages;
    // With no open subscriber row, nothing is written and the register is not called.
    if (!abons.isOpen() || abons.isEmpty()) return;
    // A negative fee only draws a warning; it is still saved.
    if (cxDBSpinEdit1->value() < 0) showMessage(QStringLiteral("Внимание! Установлена абонплата меньше нуля!"));
    // The matrix is the source of what gets saved, whatever Button5Click or FormShow last put in
    // mas64.
    mas64 = matrix->words();

    // The refresh lets chosenPackage see packages deleted elsewhere since the showing.
    packages.openOrRefresh();
    const QVariant chosen = chosenPackage();
    bool priority = cxCheckBox2->isChecked();
    if (priority && !chosen.isValid()) {
        // Only a package the operator chose can take the place of the subscriber's own channels.
        showMessage(packages.isEmpty()
                        ? QStringLiteral("Внимание! Список пакетов пуст: приоритет пакета не установлен.")
                        : QStringLiteral("Внимание! Пакет не выбран: приоритет пакета не установлен."));
        priority = false;
        // The box is cleared as well, so the screen matches the 0 that is stored.
        cxCheckBox2->setChecked(false);
    }
    const int id = abons.value(QStringLiteral("Id")).toInt();
    // Both values are read before the row is edited and posted, and are handed to saveEdit
    // afterwards.
    const bool screenOn = abons.value(QStringLiteral("lock")).toInt() == 1;
    {
        // The Saving scope covers everything from edit to post and ends at the closing brace,
        // before saveEdit runs.
        SubscriberRegister::Saving saving(reg_);
        // A row already in edit or insert state is written as it stands, without another edit
        // call.
        if (abons.state() == ClientDataSet::State::Browse) abons.edit();
        abons.setValue(QStringLiteral("flag_for_abonplata"), cxCheckBox1->isChecked() ? 1 : 0);
        if (priority) {
            abons.setValue(QStringLiteral("flag_packet_prioritet"), 1);
            // The package's shown name is stored next to its Id.
            abons.setValue(QStringLiteral("selected_paket"), DBLookupComboBox1->currentText());
        } else {
            // With priority off, selected_paket keeps its old text.
            abons.setValue(QStringLiteral("flag_packet_prioritet"), 0);
        }
        // The package Id is stored whenever a valid package is chosen, even with priority off.
        // With no valid choice, the old Id is kept.
        if (chosen.isValid()) abons.setValue(QStringLiteral("id_selected_packet"), chosen);
        // Streams 1..kStreamsInUse each go to their own word column: s = 1 writes mas64[1] to
        // word_column(1). Index 0 of mas64 is never written.
        for (int s = 1; s <= kStreamsInUse; ++s) abons.setValue(QLatin1String(word_column(s)), mas64[size_t(s)]);
        abons.post();
    }
    reg_.saveEdit(id, screenOn);
    reg_.Button2Click();
}

void TForm2::Button4Click() {
    // can_close is set after the save whatever the save did, including its early return with no
    // subscriber row.
    Button1Click();
    can_close = 1;
    close();
}

// This leaves without posting. A fee typed here was already written into the row by feeEdited and
// stays there.
void TForm2::Button3Click() {
    can_close = 1;
    close();
}

void TForm2::Button5Click() {
    ClientDataSet& packages = reg_.datasets().packages;
    // A valid choice also positions the package list on that package for read_words.
    if (!packages.isOpen() || !chosenPackage().isValid()) return;
    // mas64 now holds the package's words. They are handed to the matrix, which is what
    // Button1Click later saves from.
    mas64 = read_words(packages);
    matrix->addWords(mas64);
}

// Only the checkboxes are cleared; the subscriber row changes only when Button1 saves.
void TForm2::Button2Click() { matrix->clearChannels(); }

// The fee flag itself is stored only by Button1Click.
void TForm2::cxCheckBox1Click() { cxDBSpinEdit1->setEnabled(cxCheckBox1->isChecked()); }

void TForm2::packageChosen(int index) {
    if (index < 0) return;
    // This moves the package cursor to the chosen package's Id. The -1 of an emptied combo is
    // ignored above.
    reg_.datasets().packages.locate(QStringLiteral("Id"), DBLookupComboBox1->itemData(index));
}

void TForm2::feeEdited(int kopecks) {
    // While FormShow is filling the box, the loaded value must not be written back.
    if (loading_) return;
    ClientDataSet& abons = reg_.abons();
    if (!abons.isOpen() || abons.isEmpty()) return;
    // The fee is written straight into the subscriber row; the save or the register's next post stores it.
    abons.setValue(QStringLiteral("abonplata"), kopecks);
}

// ---- Leaving ----------------------------------------------------------------------------------------------

void TForm2::closeEvent(QCloseEvent* event) {
    if (can_close == 0) {
        // With can_close at 0, closing from the title bar or by close() is ignored.
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TForm2::reject() {
    // Escape and every other reject path do nothing until an exit button has set can_close.
    if (can_close != 0) QDialog::reject();
}

}  // namespace kavrin
