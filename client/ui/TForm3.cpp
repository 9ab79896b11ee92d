/*
 * Edits the channel table. A 47-column grid over the channel dataset shows the stream number, then
 * each position's name, scrambled flag and price, and last the name of position 15. Below it are a
 * navigator row of dataset buttons and two buttons that have ChannelTable encode or decode. Edits
 * go through DataSetModel and a sorting FilterProxyModel. Pending changes are stored through
 * table_.storePending whenever focus leaves the grid within this window, before Refresh, and in
 * done on every way of closing. FormShow opens the dataset if needed and widens the columns to fit
 * their contents.
 */
#include "ui/TForm3.h"

#include "common/Confirm.h"
#include "common/Dialogs.h"
#include "common/QuestionTexts.h"
#include "common/StatusTexts.h"
#include "data/DataSetModel.h"
#include "data/Datasets.h"
#include "data/FilterProxyModel.h"
#include "data/Sql.h"
#include "rights/EntitlementWords.h"
#include "ui/DataSetGrid.h"
#include "ui/ReadOnlyGrid.h"
#include "ui/ReportErrors.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <set>

namespace kavrin {

namespace {

// Whole numbers in the range their column holds, so a typed value never fails at the database.
class RangeDelegate : public QStyledItemDelegate {
public:
    // These are the inclusive bounds the editor accepts.
    RangeDelegate(int minimum, int maximum, QObject* parent)
        : QStyledItemDelegate(parent), minimum_(minimum), maximum_(maximum) {}

    // The spin box range stops a value outside the column from being entered at all.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
        auto* box = new QSpinBox(parent);
        box->setRange(minimum_, maximum_);
        box->setFrame(false);
        return box;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        // A null or non-numeric cell loads as 0.
        static_cast<QSpinBox*>(editor)->setValue(index.data(Qt::EditRole).toInt());
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        auto* box = static_cast<QSpinBox*>(editor);
        // This commits text typed but not yet parsed, so value() reflects the typing even when
        // editing ends straight from the keyboard.
        box->interpretText();
        model->setData(index, box->value(), Qt::EditRole);
    }

private:
    int minimum_;
    int maximum_;
};

// This walks up the parent chain, and a widget counts as inside itself. The grid's cell editors,
// being its descendants, count as inside the grid.
bool inside(const QWidget* w, const QWidget* ancestor) {
    for (; w; w = w->parentWidget())
        if (w == ancestor) return true;
    return false;
}


}  // namespace

// Delegates to the main constructor with the program's shared channel table.
TForm3::TForm3(QWidget* parent) : TForm3(Datasets::shared().channelTable, parent) {}

TForm3::TForm3(ClientDataSet& channels, QWidget* parent)
    : QDialog(parent), ClientDataSet1(channels), table_(channels) {
    setWindowTitle(QStringLiteral("Редактор каналов"));
    setObjectName(QStringLiteral("Form3"));
    resize(1031, 612);
    // When the table reports a wrong stream, focus goes back to the grid at the dataset's current
    // row.
    table_.wrongStreamShown = [this] { focusGrid(); };

    auto* layout = new QVBoxLayout(this);
    createGrid();
    layout->addWidget(cxGrid1, 1);
    createNavigator();
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(cxDBNavigator1);
    bottom->addStretch(1);
    Button3 = new QPushButton(QStringLiteral("Закодировать"), this);
    Button3->setObjectName(QStringLiteral("Button3"));
    Button3->setToolTip(QStringLiteral("Включить кодирование помеченных каналов"));
    Button2 = new QPushButton(QStringLiteral("Раскодировать"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setToolTip(QStringLiteral("Отключить кодирование всех каналов"));
    for (QPushButton* b : {Button3, Button2}) {
        b->setAutoDefault(false);
        bottom->addWidget(b);
    }
    layout->addLayout(bottom);
    StatusLabel = new QLabel(this);
    StatusLabel->setObjectName(QStringLiteral("StatusLabel"));
    layout->addWidget(StatusLabel);
    connect(Button3, &QPushButton::clicked, this, &TForm3::Button3Click);
    connect(Button2, &QPushButton::clicked, this, &TForm3::Button2Click);

    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        // This fires only for a move within this window from the grid (or its editor) to another
        // widget. Focus going to another window, or to or from nothing, does not store; done
        // covers closing.
        if (old && now && now->window() == this && inside(old, cxGrid1) && !inside(now, cxGrid1)) cxGrid1Exit();
    });
}

void TForm3::createGrid() {
    const auto column = [](const QString& field, const QString& caption, int width, EditorKind kind) {
        DataSetColumn c;
        c.field = field;
        c.caption = caption;
        c.width = width;
        c.kind = kind;
        return c;
    };
    QVector<DataSetColumn> columns;
    // Fields and captions follow the column helpers. For example, j = 2 gives kan_2, kod_2 and
    // cena_2 at columns 7, 8 and 9, which are nameColumn(2), kodColumn(2) and priceColumn(2), with
    // caption Канал_3.
    columns << column(QStringLiteral("NStream"), QStringLiteral("N_Ствола"), 91, EditorKind::Text);
    for (int j = 0; j < 15; ++j) {
        columns << column(QStringLiteral("kan_%1").arg(j), QStringLiteral("Канал_%1").arg(j + 1), 110, EditorKind::Text)
                << column(QStringLiteral("kod_%1").arg(j), QStringLiteral("Код"), 42, EditorKind::CheckBox)
                << column(QStringLiteral("cena_%1").arg(j), QStringLiteral("Цена"), 52, EditorKind::Text);
    }
    columns << column(QStringLiteral("kan_15"), QStringLiteral("Канал_16(не кодир.)"), 126, EditorKind::Text);
    // The count is 1 + 3*15 + 1 = 47. The assertion checks this only in debug builds.
    Q_ASSERT(columns.size() == kColumnCount);

    DataSource1 = new DataSetModel(ClientDataSet1, columns, this);
    cxGrid1DBTableView1 = new FilterProxyModel(this);
    // The grid sees the dataset through the proxy, so grid rows differ from dataset rows once the
    // view is sorted.
    cxGrid1DBTableView1->setSourceModel(DataSource1);

    cxGrid1 = new DataSetGrid(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setModel(cxGrid1DBTableView1);
    cxGrid1->setSelectionBehavior(QAbstractItemView::SelectItems);
    cxGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    cxGrid1->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                             QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    cxGrid1->setTabKeyNavigation(true);
    cxGrid1->verticalHeader()->hide();
    cxGrid1->verticalHeader()->setDefaultSectionSize(cxGrid1->fontMetrics().height() + 6);
    // The stream column takes 0..65535 and the prices -32768..32767, the unsigned and signed
    // 16-bit ranges.
    cxGrid1->setItemDelegateForColumn(0, new RangeDelegate(0, 65535, cxGrid1));
    for (int j = 0; j < 15; ++j) cxGrid1->setItemDelegateForColumn(priceColumn(j), new RangeDelegate(-32768, 32767, cxGrid1));
    QHeaderView* header = cxGrid1->horizontalHeader();
    // A small minimum lets sections as narrow as the 42-pixel Код columns keep their design
    // widths.
    header->setMinimumSectionSize(5);
    for (int c = 0; c < kColumnCount; ++c) header->resizeSection(c, columns[c].width);
    cxGrid1->setSortingEnabled(true);
    // The view starts sorted by stream number. Header clicks can re-sort it.
    cxGrid1->sortByColumn(0, Qt::AscendingOrder);

    followCurrentRow(cxGrid1, DataSource1);
}

void TForm3::createNavigator() {
    cxDBNavigator1 = new QWidget(this);
    cxDBNavigator1->setObjectName(QStringLiteral("cxDBNavigator1"));
    auto* buttons = new QHBoxLayout(cxDBNavigator1);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(1);
    ClientDataSet& ds = ClientDataSet1;
    // Each button does nothing while the dataset is closed, and its action's errors go through
    // reportErrors.
    const auto add = [&](const char* name, const QString& text, const QString& hint, auto action) {
        auto* b = new QToolButton(cxDBNavigator1);
        b->setObjectName(QLatin1String(name));
        b->setText(text);
        b->setToolTip(hint);
        b->setMinimumWidth(28);
        connect(b, &QToolButton::clicked, this, [&ds, action] {
            if (ds.isOpen()) reportErrors(action);
        });
        buttons->addWidget(b);
    };
    add("First", QStringLiteral("|◀"), QStringLiteral("Первая запись"), [&ds] { ds.first(); });
    add("Prior", QStringLiteral("◀"), QStringLiteral("Предыдущая запись"), [&ds] { ds.prior(); });
    add("Next", QStringLiteral("▶"), QStringLiteral("Следующая запись"), [&ds] { ds.next(); });
    add("Last", QStringLiteral("▶|"), QStringLiteral("Последняя запись"), [&ds] { ds.last(); });
    add("Insert", QStringLiteral("+"), QStringLiteral("Добавить запись"), [this, &ds] {
        ds.insert();
        // The new record's row becomes current in the grid, and the grid gets focus so typing goes
        // into it.
        focusGrid();
    });
    add("Delete", QStringLiteral("−"), QStringLiteral("Удалить запись"), [&ds] {
        if (ds.isEmpty()) return;
        // Any answer other than No deletes the current record.
        if (Dialogs::current().question(QStringLiteral("Удалить запись?"), QStringLiteral("Внимание"), Buttons::YesNo,
                                        Icon::Warning) != Answer::No)
            ds.deleteRecord();
    });
    add("Edit", QStringLiteral("✎"), QStringLiteral("Редактировать запись"), [&ds] {
        if (!ds.isEmpty()) ds.edit();
    });
    add("Post", QStringLiteral("✔"), QStringLiteral("Сохранить изменения"), [&ds] { ds.post(); });
    add("Cancel", QStringLiteral("✖"), QStringLiteral("Отменить изменения"), [&ds] { ds.cancel(); });
    add("Refresh", QStringLiteral("⟳"), QStringLiteral("Обновить данные"), [this, &ds] {
        // Typed changes are stored before the rows are re-read.
        table_.storePending();
        ds.refresh();
    });
}

void TForm3::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous()) FormShow();
}

void TForm3::FormShow() {
    // The dialog opens 46 px below the main window's top-left corner.
    if (QWidget* main = parentWidget() ? parentWidget()->window() : nullptr) move(main->x(), main->y() + 46);
    // An open error is reported, and the columns are still fitted over whatever rows there are.
    if (!ClientDataSet1.isOpen()) reportErrors([this] { ClientDataSet1.open(); });
    fitColumns();
}

// Widens (never narrows) each column to its caption and to the longest value it shows at the current font, so that
// channel names such as "National Geographic" are not cut at the design widths.
void TForm3::fitColumns() {
    QHeaderView* header = cxGrid1->horizontalHeader();
    const QAbstractItemModel* shown = cxGrid1->model();
    const QFontMetrics fm(cxGrid1->font());
    constexpr int kCellPadding = 12;
    for (int c = 0; c < header->count(); ++c) {
        // Starting from the larger of the current and hinted widths means a column never narrows.
        int width = std::max(header->sectionSize(c), header->sectionSizeHint(c));
        for (int r = 0; r < shown->rowCount(); ++r)
            width = std::max(width, fm.horizontalAdvance(shown->index(r, c).data().toString()) + kCellPadding);
        header->resizeSection(c, width);
    }
}

void TForm3::focusGrid() {
    // recNo is 1-based, so its source row is recNo - 1, mapped through the sorting proxy. With no
    // current record the index is invalid and only focus moves.
    const QModelIndex shown = cxGrid1DBTableView1->mapFromDataSet(DataSource1->index(ClientDataSet1.recNo() - 1, 0));
    if (shown.isValid()) cxGrid1->setCurrentIndex(shown);
    cxGrid1->setFocus();
}

// A refused store is reported here and stays pending.
void TForm3::cxGrid1Exit() { reportErrors([this] { table_.storePending(); }); }

void TForm3::Button3Click() {
    StatusLabel->clear();
    // The question carries the number of streams now scrambled. Declining leaves the status empty.
    if (!confirmIrreversible(question_text::scramble(scrambledStreams()))) return;
    // The status appears only when encode succeeded, with the count taken after it.
    if (reportErrors([this] { table_.encode(); })) StatusLabel->setText(status_text::scramblingSent(scrambledStreams()));
}

void TForm3::Button2Click() {
    StatusLabel->clear();
    if (!confirmIrreversible(question_text::unscramble(scrambledStreams()))) return;
    // The status is set only when decode raised no error.
    if (reportErrors([this] { table_.decode(); })) StatusLabel->setText(status_text::unscramblingSent());
}

// Streams of the table (as re-read after the map was queued) with at least one scrambled channel.
int TForm3::scrambledStreams() const {
    // A closed dataset counts as zero streams.
    if (!ClientDataSet1.isOpen()) return 0;
    const int streamField = ClientDataSet1.fieldIndex(QStringLiteral("NStream"));
    std::set<int> streams;
    for (int r = 0; r < ClientDataSet1.recordCount(); ++r) {
        const int stream = ClientDataSet1.value(r, streamField).toInt();
        // Only stream numbers 1..kStreamsInUse are counted.
        if (stream < 1 || stream > kStreamsInUse) continue;
        for (int j = 0; j < 15; ++j) {
            // A missing kod_ field gives -1 and is skipped.
            const int f = ClientDataSet1.fieldIndex(QStringLiteral("kod_%1").arg(j));
            if (f >= 0 && ClientDataSet1.value(r, f).toInt() == 1) {
                // The set counts a stream once. For example, scrambled rows on streams 3, 3 and 5
                // give 2.
                streams.insert(stream);
                break;
            }
        }
    }
    return static_cast<int>(streams.size());
}

void TForm3::done(int result) {
    // Closing is always allowed; a change the database refused stays pending for the next store.
    cxGrid1Exit();
    QDialog::done(result);
}

}  // namespace kavrin
