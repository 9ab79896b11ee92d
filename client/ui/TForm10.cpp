/*
 * The settings dialog and the radio-group widget it is built from. RadioGroup gives each radio
 * button its position as its id, so an item index maps straight onto a stored setting value.
 * TForm10 fills its controls from Settings::current() through showSettings. "Сохранить и выйти"
 * copies the controls into a copy of those settings, stores it with the confirmation limit,
 * refreshes the charging marks and accepts. Whenever the dialog finishes, saved or not, FormClose
 * re-reads the stored config, so unsaved choices are dropped and the controls show what is stored.
 */
#include "ui/TForm10.h"

#include "billing/MoneyLimit.h"
#include "billing/Settings.h"
#include "common/Dialogs.h"
#include "data/Datasets.h"
#include "data/Sql.h"
#include "ui/ReportErrors.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QDoubleSpinBox>
#include <QVBoxLayout>

namespace kavrin {

// Button ids equal item positions, so QButtonGroup::checkedId() gives the item index directly and
// -1 when no button is checked.
RadioGroup::RadioGroup(const QString& caption, const QStringList& items, QWidget* parent)
    : QGroupBox(caption, parent), group_(new QButtonGroup(this)) {
    auto* layout = new QVBoxLayout(this);
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items[i], this);
        group_->addButton(button, i);
        layout->addWidget(button);
    }
    // idClicked fires on user clicks and click(), not on setChecked, so setItemIndex never emits
    // clicked and never runs RadioGroup2Click.
    connect(group_, &QButtonGroup::idClicked, this, &RadioGroup::clicked);
}

int RadioGroup::itemIndex() const { return group_->checkedId(); }

// An index past the last item finds no button and leaves the current choice as it was; for
// example, setItemIndex(5) on the two-item currency group changes nothing.
void RadioGroup::setItemIndex(int index) {
    if (index < 0) {
        // An exclusive group will not let its checked button go; lift that for the moment.
        group_->setExclusive(false);
        if (QAbstractButton* b = group_->checkedButton()) b->setChecked(false);
        group_->setExclusive(true);
    } else if (QAbstractButton* b = group_->button(index)) {
        b->setChecked(true);
    }
}

// Unlike setItemIndex, this goes through click(), so clicked is emitted and connected slots run;
// an index with no button does nothing.
void RadioGroup::clickItem(int index) {
    if (QAbstractButton* b = group_->button(index)) b->click();
}

TForm10::TForm10(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Form10"));
    setWindowTitle(QStringLiteral("Настройки"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);

    RadioGroup1 = new RadioGroup(QStringLiteral("Валюта"), {QStringLiteral("гривны"), QStringLiteral("рубли")}, this);
    RadioGroup2 = new RadioGroup(QStringLiteral("Автоматическое снятие средств"),
                                 {QStringLiteral("Включено"), QStringLiteral("Выключено")}, this);
    RadioGroup2->setToolTip(QStringLiteral("Если Включено - средства снимаются ежедневно при включении программы, "
                                           "иначе, средства нужно снимать вручную через меню Администрирование"));
    CheckBox1 = new QCheckBox(QStringLiteral("При авто-снятии средств использовать коэффициент"), this);
    CheckBox1->setToolTip(QStringLiteral("Оптимизирует процесс в случае снятия за несколько дней"));
    RadioGroup3 = new RadioGroup(QStringLiteral("Тип порта"), {QStringLiteral("COM"), QStringLiteral("IP")}, this);
    // Hidden and disabled, yet Button1Click still saves its index, turning "none chosen" into 0.
    RadioGroup3->setEnabled(false);
    RadioGroup3->setVisible(false);
    CheckBox2 = new QCheckBox(QStringLiteral("При отрицательном балансе округлять до нуля"), this);
    CheckBox3 = new QCheckBox(QStringLiteral("Запускать бекап перед снятием денег"), this);
    CheckBox3->setToolTip(QStringLiteral("Бекап будет включаться при очередном снятии денег. Файл будет сохраняться в "
                                         "директории db_backup"));
    RadioGroup4 = new RadioGroup(QStringLiteral("Период списания средств"),
                                 {QStringLiteral("Ежедневно"), QStringLiteral("Ежемесячно"), QStringLiteral("Никогда")},
                                 this);
    Button1 = new QPushButton(QStringLiteral("Сохранить и выйти"), this);
    // Without auto-default, pressing Enter while this button has focus does not make it the
    // dialog's default button for saving and closing.
    Button1->setAutoDefault(false);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    RadioGroup2->setObjectName(QStringLiteral("RadioGroup2"));
    RadioGroup3->setObjectName(QStringLiteral("RadioGroup3"));
    RadioGroup4->setObjectName(QStringLiteral("RadioGroup4"));
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
    CheckBox3->setObjectName(QStringLiteral("CheckBox3"));
    Button1->setObjectName(QStringLiteral("Button1"));

    layout->addWidget(RadioGroup1);
    layout->addWidget(RadioGroup2);
    layout->addWidget(CheckBox1);
    layout->addWidget(RadioGroup3);
    layout->addWidget(CheckBox2);
    layout->addWidget(CheckBox3);
    layout->addWidget(RadioGroup4);
    confirmLimit = new QDoubleSpinBox(this);
    confirmLimit->setObjectName(QStringLiteral("confirmLimit"));
    // The box holds whole units with two decimals, while the stored limit is in hundredths; 12.34
    // here is stored as 1234.
    confirmLimit->setRange(0, 1e7);
    confirmLimit->setDecimals(2);
    // The default is in hundredths, so it is divided by 100 for display; a stored 150000 would
    // show as 1500.00.
    confirmLimit->setValue(double(money_limit::kDefault) / 100.0);
    confirmLimit->setToolTip(QStringLiteral("Оплата или снятие на большую сумму проводится только после подтверждения; "
                                            "0 - не спрашивать"));
    auto* limitRow = new QHBoxLayout;
    limitRow->addWidget(new QLabel(QStringLiteral("Подтверждать суммы больше"), this));
    limitRow->addWidget(confirmLimit);
    layout->addLayout(limitRow);
    layout->addWidget(Button1);

    // Before the first load: the first items, the coefficient ticked, no billing period.
    showSettings();
    // Connected only for clicks, so showSettings above sets CheckBox1's enabled state itself
    // instead of relying on this slot.
    connect(RadioGroup2, &RadioGroup::clicked, this, &TForm10::RadioGroup2Click);
    connect(Button1, &QPushButton::clicked, this, &TForm10::Button1Click);
    // finished is emitted on accept, reject and window close, so FormClose re-reads the stored
    // settings after every exec, including a successful save.
    connect(this, &QDialog::finished, this, &TForm10::FormClose);
}

// Copies Settings::current() into the controls without touching confirmLimit; read_config sets the
// limit separately.
void TForm10::showSettings() {
    const Settings& s = Settings::current();
    RadioGroup1->setItemIndex(s.currency);
    RadioGroup2->setItemIndex(s.autoCharging);
    CheckBox1->setChecked(s.useCoef);
    CheckBox1->setEnabled(s.automaticChargingOn());
    RadioGroup3->setItemIndex(s.portType);
    CheckBox2->setChecked(s.useAutoNull);
    CheckBox3->setChecked(s.useAutoBackup);
    RadioGroup4->setItemIndex(s.intervalIndex);
}

void TForm10::read_config() {
    // The store is read first so that showSettings copies the freshly stored row; if it throws,
    // the controls and the limit are left unchanged.
    settings_store::read_config();
    showSettings();
    confirmLimit->setValue(double(money_limit::read()) / 100.0);
}

void TForm10::RadioGroup2Click() {
    // The coefficient only matters to automatic charging.
    if (RadioGroup2->itemIndex() == 1) {
        CheckBox1->setEnabled(false);
        CheckBox1->setChecked(false);
    } else {
        CheckBox1->setEnabled(true);
    }
}

void TForm10::Button1Click() {
    // The manual charging item becomes visible exactly when automatic charging is off; this
    // happens before saving, so it happens even if the save then fails.
    if (setManualRunVisible) setManualRunVisible(RadioGroup2->itemIndex() == 1);
    // Starting from the current copy keeps the values of settings that have no control in this
    // dialog.
    Settings s = Settings::current();
    // The ternaries turn "none chosen" (-1) into 0, the first item, whereas RadioGroup4's index
    // below is stored as it is, -1 included.
    s.currency = RadioGroup1->itemIndex() == 1 ? 1 : 0;
    s.autoCharging = RadioGroup2->itemIndex() == 1 ? 1 : 0;
    s.useCoef = CheckBox1->isChecked();
    s.portType = RadioGroup3->itemIndex() == 1 ? 1 : 0;
    s.useAutoNull = CheckBox2->isChecked();
    s.useAutoBackup = CheckBox3->isChecked();
    s.intervalIndex = RadioGroup4->itemIndex();
    // When nothing was stored the window stays open with the choices.
    if (!reportErrors([&] {
            // The settings are saved before the limit, so a failure here leaves the limit unsaved
            // as well.
            settings_store::save(s);
            // Rounding rather than truncating keeps cents exact: 12.34 * 100 can come out as
            // 1233.999…, which qRound64 turns into 1234.
            money_limit::save(qRound64(confirmLimit->value() * 100));
        }))
        return;
    // A failed refresh is reported but does not stop the dialog from being accepted.
    reportErrors([&] {
        // The main window's charging marks now include today's mark.
        if (ClientDataSet& marks = Datasets::shared().charges; marks.isOpen()) marks.refresh();
    });
    accept();
}

void TForm10::FormClose() {
    // Errors are shown to the operator and not passed on to the caller.
    reportErrors([&] { read_config(); });
}

}  // namespace kavrin
