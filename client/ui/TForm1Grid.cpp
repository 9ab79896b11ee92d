// The register grid of the main window and the filter row under it.
#include "common/MoneyText.h"
#include "data/DataSetModel.h"
#include "data/FilterProxyModel.h"
#include "ui/DataSetGrid.h"
#include "ui/LookupDelegate.h"
#include "ui/ReadOnlyGrid.h"
#include "ui/TForm1.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTableView>
#include <QVBoxLayout>

namespace kavrin {
namespace {

const QColor kIdBackground(0xCC, 0xFF, 0xCC);  // light green
// The filter row's geometry is in pixels: a line of boxes, a gap, two stacked buttons and a gap,
// 22 + 3 + 2×25 + 3 = 78 high.
constexpr int kFilterBoxHeight = 22;
constexpr int kFilterButtonHeight = 25;
constexpr int kFilterGap = 3;

// The widest text a column usually shows, so the default widths (given for the original's small font) are
// widened where the operator's font needs it: a mobile number with its country code, a long street name.
QString typicalText(int column) {
    // Columns not listed return an empty text, so only their caption and design width decide how
    // wide they are.
    switch (column) {
    case TForm1::cxGrid2DBTableView1Tel:
    case TForm1::cxGrid2DBTableView1Mob: return QStringLiteral("+380501234567");
    case TForm1::cxGrid2DBTableView1N_Street: return QStringLiteral("Садовый проезд");
    case TForm1::cxGrid2DBTableView1Data_Create: return QStringLiteral("00.00.0000");
    case TForm1::cxGrid2DBTableView1money_new: return QStringLiteral("-1000,55");
    case TForm1::cxGrid2DBTableView1Id: return QStringLiteral("100000");
    default: return {};
    }
}

// At least the design width; wide enough for the caption and for the typical text.
int fittedWidth(const QTableView& grid, int column, const QString& caption, int designWidth) {
    QFont headFont = grid.horizontalHeader()->font();
    headFont.setBold(true);  // the captions are drawn bold
    const QFontMetrics cell(grid.font()), head(headFont);
    constexpr int kCellPadding = 12;
    // Example: the money column's design width is 44. If its caption measures 30 px and "-1000,55"
    // measures 50 px, the result is max(44, 42, 62) = 62.
    return std::max({designWidth, head.horizontalAdvance(caption) + kCellPadding,
                     cell.horizontalAdvance(typicalText(column)) + kCellPadding});
}

}  // namespace

void TForm1::createGrid(QVBoxLayout* layout) {
    // The calculated field is added only when absent, so calling createGrid again adds no
    // duplicate.
    if (ClientDataSet1.fieldIndex(QStringLiteral("money_new")) < 0) {
        ClientDataSet1.addCalculatedField(QStringLiteral("money_new"), [](const ClientDataSet& ds, int row) {
            // Each row shows the money field formatted by money_text, not the raw number.
            return QVariant(money_text(ds.value(row, ds.fieldIndex(QStringLiteral("money")))));
        });
    }
    const auto text = [](const char* field, const QString& caption, int width) {
        DataSetColumn c;
        c.field = QLatin1String(field);
        c.caption = caption;
        c.width = width;
        return c;
    };
    // Slots are indexed by the column constants. Every index up to ColumnCount needs its field set
    // here, because the model, the width loop and the filter row all walk 0..ColumnCount-1.
    QVector<DataSetColumn> columns(ColumnCount);
    columns[cxGrid2DBTableView1Id] = text("Id", QStringLiteral("ID"), 61);
    columns[cxGrid2DBTableView1Id].readOnly = true;
    columns[cxGrid2DBTableView1Id].background = kIdBackground;
    columns[cxGrid2DBTableView1Name1] = text("Name1", QStringLiteral("Фамилия"), 125);
    columns[cxGrid2DBTableView1Name2] = text("Name2", QStringLiteral("Имя"), 94);
    columns[cxGrid2DBTableView1Name3] = text("Name3", QStringLiteral("Отчество"), 133);
    columns[cxGrid2DBTableView1N_Street] = text("N_Street", QStringLiteral("Улица"), 109);
    // The street column stores the street's Id. The text shown and chosen comes from
    // ClientDataSet2's Name_Street, matched on Id; the delegate set below uses the same fields.
    columns[cxGrid2DBTableView1N_Street].kind = EditorKind::Lookup;
    columns[cxGrid2DBTableView1N_Street].lookupDataSet = &ClientDataSet2;
    columns[cxGrid2DBTableView1N_Street].lookupKeyField = QStringLiteral("Id");
    columns[cxGrid2DBTableView1N_Street].lookupResultField = QStringLiteral("Name_Street");
    columns[cxGrid2DBTableView1Dom] = text("Dom", QStringLiteral("Дом"), 48);
    columns[cxGrid2DBTableView1Drob] = text("Drob", QStringLiteral("/"), 29);
    columns[cxGrid2DBTableView1Kvartira] = text("Kvartira", QStringLiteral("Кв."), 39);
    columns[cxGrid2DBTableView1Tel] = text("Tel", QStringLiteral("Тел."), 83);
    columns[cxGrid2DBTableView1Mob] = text("Mob", QStringLiteral("Моб."), 73);
    columns[cxGrid2DBTableView1Data_Create] = text("Data_Create", QStringLiteral("Дата"), 81);
    columns[cxGrid2DBTableView1Data_Create].kind = EditorKind::Date;
    columns[cxGrid2DBTableView1lock] = text("lock", QStringLiteral("Вкл"), 48);
    columns[cxGrid2DBTableView1lock].kind = EditorKind::CheckBox;
    columns[cxGrid2DBTableView1money_new] = text("money_new", QStringLiteral("Счёт"), 44);
    columns[cxGrid2DBTableView1money_new].kind = EditorKind::Calculated;
    columns[cxGrid2DBTableView1money_new].readOnly = true;
    columns[cxGrid2DBTableView1money_new].alignment = Qt::AlignRight | Qt::AlignVCenter;
    columns[cxGrid2DBTableView1Comment] = text("selected_paket", QStringLiteral("Коммент"), 69);

    // Data goes ClientDataSet1 → DataSetModel → FilterProxyModel → grid. Filtering and sorting
    // happen in the proxy, so grid indexes must be mapped back before they name a dataset row.
    DataSource5 = new DataSetModel(ClientDataSet1, columns, this);
    cxGrid2DBTableView1 = new FilterProxyModel(this);
    cxGrid2DBTableView1->setSourceModel(DataSource5);

    // createSearchAndCard later removes DoubleClicked from the triggers set below, and applyRights
    // may set NoEditTriggers. Both must therefore run after this.
    cxGrid2 = new DataSetGrid(this);
    cxGrid2->setObjectName(QStringLiteral("cxGrid2"));
    cxGrid2->setModel(cxGrid2DBTableView1);
    cxGrid2->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxGrid2->setSelectionMode(QAbstractItemView::SingleSelection);
    // Typing into a cell starts editing the row, as the operators are used to.
    cxGrid2->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                             QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    cxGrid2->setTabKeyNavigation(true);
    cxGrid2->verticalHeader()->hide();
    // Rows are 6 px taller than the font's line height.
    cxGrid2->verticalHeader()->setDefaultSectionSize(cxGrid2->fontMetrics().height() + 6);
    cxGrid2->setItemDelegateForColumn(cxGrid2DBTableView1N_Street,
                                      new LookupDelegate(ClientDataSet2, QStringLiteral("Id"),
                                                         QStringLiteral("Name_Street"), cxGrid2));
    QHeaderView* header = cxGrid2->horizontalHeader();
    // Columns keep their order because layoutFilterRow puts box c under section c by logical index
    // and sums widths from the left. That only lines up while visual and logical order match.
    header->setSectionsMovable(false);
    // A 5 px minimum lets a column be narrowed almost to nothing.
    header->setMinimumSectionSize(5);
    for (int c = 0; c < ColumnCount; ++c)
        header->resizeSection(c, fittedWidth(*cxGrid2, c, columns[c].caption, columns[c].width));
    cxGrid2->setSortingEnabled(true);
    // The grid opens sorted by ascending Id, and the proxy does the sorting.
    cxGrid2->sortByColumn(cxGrid2DBTableView1Id, Qt::AscendingOrder);
    layout->addWidget(cxGrid2, 1);

    followCurrentRow(cxGrid2, DataSource5);
}

// This reads cxGrid2's header, so createGrid must run first.
void TForm1::createFilterRow(QVBoxLayout* layout) {
    filterRow = new QWidget(this);
    filterRow->setObjectName(QStringLiteral("filterRow"));
    filterRow->setFixedHeight(kFilterBoxHeight + kFilterGap + 2 * kFilterButtonHeight + kFilterGap);
    const auto edit = [this](const char* name) {
        auto* e = new QLineEdit(filterRow);
        e->setObjectName(QLatin1String(name));
        return e;
    };
    cxMaskEdit1 = edit("cxMaskEdit1");
    // Only digits are allowed. An empty box is still accepted while typing, since the validator
    // treats an empty string as intermediate.
    cxMaskEdit1->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d+")), cxMaskEdit1));
    cxTextEdit1 = edit("cxTextEdit1");
    cxTextEdit2 = edit("cxTextEdit2");
    cxTextEdit3 = edit("cxTextEdit3");
    cxTextEdit4 = edit("cxTextEdit4");
    cxTextEdit5 = edit("cxTextEdit5");
    cxTextEdit6 = edit("cxTextEdit6");
    cxTextEdit7 = edit("cxTextEdit7");
    cxTextEdit8 = edit("cxTextEdit8");
    cxTextEdit9 = edit("cxTextEdit9");
    cxDateEdit1 = new QDateEdit(filterRow);
    cxDateEdit1->setObjectName(QStringLiteral("cxDateEdit1"));
    cxDateEdit1->setCalendarPopup(true);
    cxDateEdit1->setSpecialValueText(QStringLiteral(" "));  // the minimum date reads as an empty box
    // Starting at the minimum date makes the box read as empty until a date is picked.
    cxDateEdit1->setDate(cxDateEdit1->minimumDate());
    cxComboBox1 = new QComboBox(filterRow);
    cxComboBox1->setObjectName(QStringLiteral("cxComboBox1"));
    // There are three choices, and the first is selected at start.
    cxComboBox1->addItems({QStringLiteral("все"), QStringLiteral("вкл"), QStringLiteral("выкл")});
    cxMaskEdit2 = edit("cxMaskEdit2");
    // The pattern takes an optional minus, digits and an optional comma with at most two decimals.
    // "-1000,55" and "12," pass; "12.5" and "1,234" do not.
    cxMaskEdit2->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("-?\\d*(,\\d{0,2})?")), cxMaskEdit2));
    cxTextEdit10 = edit("cxTextEdit10");

    Button4 = new QPushButton(QStringLiteral("Фильтрация"), filterRow);
    Button4->setObjectName(QStringLiteral("Button4"));
    Button4->setToolTip(QStringLiteral("Применить фильтр"));
    Button5 = new QPushButton(QStringLiteral("Очистить"), filterRow);
    Button5->setObjectName(QStringLiteral("Button5"));
    Button5->setToolTip(QStringLiteral("Отменить фильтр"));
    layout->addWidget(filterRow);
    // The row is laid out once now, then again on every column resize.
    layoutFilterRow();
    // The boxes stay under their columns when the operator widens one.
    connect(cxGrid2->horizontalHeader(), &QHeaderView::sectionResized, this, [this] { layoutFilterRow(); });
}

std::array<int, TForm1::ColumnCount> TForm1::columnWidths() const {
    std::array<int, ColumnCount> widths{};
    // Sizes are read by logical index, in column order.
    for (int c = 0; c < ColumnCount; ++c) widths[c] = cxGrid2->horizontalHeader()->sectionSize(c);
    return widths;
}

void TForm1::layoutFilterRow() {
    // boxes[c] goes under column c, so this order must follow the column constants.
    QWidget* boxes[ColumnCount] = {cxMaskEdit1, cxTextEdit1, cxTextEdit2, cxTextEdit3, cxTextEdit4,
                                   cxTextEdit5, cxTextEdit6, cxTextEdit7, cxTextEdit8, cxTextEdit9,
                                   cxDateEdit1, cxComboBox1, cxMaskEdit2, cxTextEdit10};
    if (!cxTextEdit10) return;  // still being built
    const std::array<int, ColumnCount> widths = columnWidths();
    int left = 0;
    for (int c = 0; c < ColumnCount; ++c) {
        // Each box starts where the previous one ends. With widths 61 and 125, the second box sits
        // at x = 61.
        boxes[c]->setGeometry(left, 0, widths[c], kFilterBoxHeight);
        left += widths[c];
    }
    // The buttons sit 4 px in from the money filter's left edge, as wide as the date and on/off
    // boxes together. The first is at y = 25 and the second at y = 50.
    const int buttonLeft = cxMaskEdit2->x() + 4;
    const int buttonWidth = cxDateEdit1->width() + cxComboBox1->width();
    const int firstButtonTop = kFilterBoxHeight + kFilterGap;
    Button4->setGeometry(buttonLeft, firstButtonTop, buttonWidth, kFilterButtonHeight);
    Button5->setGeometry(buttonLeft, firstButtonTop + kFilterButtonHeight, buttonWidth, kFilterButtonHeight);
}

}  // namespace kavrin
