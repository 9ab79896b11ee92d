/*
 * Edits the name, cost and channel list of one package in a dialog whose controls are placed at
 * fixed positions. The constructor builds the widgets and places them. Each showing asked for by
 * the program runs FormShow, which fills the boxes and the channel matrix from the package and
 * channel datasets while loading_ mutes the cost box. The cost is saved on every change, but the
 * name and the matrix are saved only by the save buttons. Closing is gated by can_close, which
 * only the two exit buttons set.
 */
#include "ui/TForm6.h"

#include "common/Dialogs.h"
#include "data/ClientDataSet.h"
#include "data/Datasets.h"
#include "data/Sql.h"
#include "register/ChannelNames.h"
#include "ui/ChannelMatrix.h"
#include "ui/ReportErrors.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QSpinBox>
#include <climits>

namespace kavrin {

namespace {

constexpr int kHeaderHeight = ChannelMatrix::kScreenHeaderHeight;
constexpr int kFooterHeight = ChannelMatrix::kScreenFooterHeight;

}  // namespace

// Delegates to the main constructor with the application's shared package and channel datasets.
TForm6::TForm6(QWidget* parent) : TForm6(Datasets::shared().packages, Datasets::shared().channels, parent) {}

TForm6::TForm6(ClientDataSet& packages, ClientDataSet& channels, QWidget* parent)
    : QDialog(parent), packageList(packages), channelList(channels), packages_(packages) {
    setWindowTitle(QStringLiteral("Редактор списка каналов пакета"));
    setObjectName(QStringLiteral("Form6"));
    resize(1019, 375);

    cxLabel1 = new QLabel(QStringLiteral("Имя пакета"), this);
    cxLabel1->setObjectName(QStringLiteral("cxLabel1"));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Label1 = new QLabel(QStringLiteral("Стоимость пакета (коп)"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    cxDBSpinEdit1 = new QSpinBox(this);
    cxDBSpinEdit1->setObjectName(QStringLiteral("cxDBSpinEdit1"));
    // The full int range keeps the spin box from clamping whatever cost is stored.
    cxDBSpinEdit1->setRange(INT_MIN, INT_MAX);
    cxDBSpinEdit1->setToolTip(QStringLiteral("Сохраняется при любом изменении"));
    // valueChanged also fires when FormShow puts the stored value in; costEdited ignores that one
    // through loading_.
    connect(cxDBSpinEdit1, &QSpinBox::valueChanged, this, &TForm6::costEdited);

    // Created without a parent because setWidget below gives the scroll area ownership of the
    // matrix.
    matrix = new ChannelMatrix;
    scroll_ = new QScrollArea(this);
    scroll_->setWidget(matrix);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    const auto button = [this](const char* name, const QString& caption, const QString& hint) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        b->setToolTip(hint);
        // Without auto-default, pressing Enter does not click whichever button has focus as the
        // dialog's default.
        b->setAutoDefault(false);
        return b;
    };
    Button2 = button("Button2", QStringLiteral("Сохранить"), QString());
    Button4 = button("Button4", QStringLiteral("Сохранить и Выйти"), QString());
    Button3 = button("Button3", QStringLiteral("Выйти без сохранения"), QStringLiteral("Выйти из редактора без сохранения"));
    connect(Button2, &QPushButton::clicked, this, &TForm6::Button2Click);
    connect(Button4, &QPushButton::clicked, this, &TForm6::Button4Click);
    connect(Button3, &QPushButton::clicked, this, &TForm6::Button3Click);
    placeControls();
}

void TForm6::placeControls() {
    cxLabel1->setGeometry(8, 16, 80, 20);
    Edit1->setGeometry(90, 14, 300, 24);
    Label1->setGeometry(410, 16, 160, 20);
    cxDBSpinEdit1->setGeometry(575, 14, 110, 24);
    // The scroll area spans the full width between the header and footer strips, so it grows and
    // shrinks with the dialog.
    scroll_->setGeometry(0, kHeaderHeight, width(), height() - kHeaderHeight - kFooterHeight);
    int x = 8;
    const int y = height() - kFooterHeight + 8;
    for (QPushButton* b : {Button2, Button4, Button3}) {
        // Each button is at least 110 wide; three 110-wide buttons start at x = 8, 126 and 244.
        const int w = std::max(b->sizeHint().width(), 110);
        b->setGeometry(x, y, w, 28);
        x += w + 8;
    }
}

void TForm6::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    placeControls();
}

void TForm6::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A spontaneous show from the window system, such as restoring from minimized, does not run
    // FormShow, so what the operator has typed is kept.
    if (!event->spontaneous()) {
        reportErrors([&] { FormShow(); });
    }
}

void TForm6::FormShow() {
    loading_ = true;
    // The column width comes from the longest channel name, so every name fits its column.
    matrix->placeColumns(channelList, matrix_column_width(return_max_len_kanal_name()));
    if (QWidget* main = parentWidget() ? parentWidget()->window() : nullptr) {
        const QRect g = main->geometry();
        // Spans the main window's width 160 pixels below its top edge and keeps the dialog's own
        // height.
        setGeometry(g.left(), g.top() + 160, g.width(), height());
    }
    Edit1->setText(packages_.name().trimmed());
    cxDBSpinEdit1->setValue(packageList.value(QStringLiteral("paket_cost")).toInt());
    // Reset at each showing, so again only an exit button can close the dialog.
    can_close = 0;
    matrix->setWords(packages_.words());
    channelList.openOrRefresh();
    matrix->showChannels(channelList);
    loading_ = false;
}

void TForm6::costEdited(int kopecks) {
    // Skips the value that FormShow writes, which would otherwise save back the cost it has just
    // read.
    if (loading_) return;
    reportErrors([&] { packages_.setCost(kopecks); });
}

bool TForm6::Button2Click() {
    bool saved = false;
    // saved stays false unless save returns true, so Button4Click sees any failed save as false.
    reportErrors([&] { saved = packages_.save(Edit1->text(), matrix->words()); });
    return saved;
}

void TForm6::Button4Click() {
    // The dialog stays open when the save fails.
    if (!Button2Click()) return;
    can_close = 1;
    accept();
}

void TForm6::Button3Click() {
    can_close = 1;
    QDialog::reject();
}

// Escape and any other reject are ignored until an exit button has set can_close.
void TForm6::reject() {
    if (can_close) QDialog::reject();
}

void TForm6::closeEvent(QCloseEvent* event) {
    // The window's close button is ignored in the same way.
    if (!can_close) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

}  // namespace kavrin
