// The three spreadsheet layouts, written by the export engine and read back with openpyxl.
#include "io/ExportFiles.h"
#include "io/ExportLayouts.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <utility>

namespace kavrin {
namespace {

// What the workbook holds, as the reader script reports it.
struct Workbook {
    QJsonObject json;
    QStringList sheets() const { return json["sheets"].toVariant().toStringList(); }
    // Widths are keyed by the column number as text. The double is truncated to an int.
    int width(int column) const { return int(json["widths"].toObject()[QString::number(column)].toDouble()); }
    // Cells are keyed "row,column", counted from 1. A missing key yields an empty object.
    QJsonObject cell(int r, int c) const { return json["cells"].toObject()[QStringLiteral("%1,%2").arg(r).arg(c)].toObject(); }
    QVariant value(int r, int c) const { return cell(r, c)["value"].toVariant(); }
    QString type(int r, int c) const { return cell(r, c)["type"].toString(); }
    QString align(int r, int c) const { return cell(r, c)["align"].toString(); }
    // A cell that was never written has no key at all, which is how the tests tell an empty cell
    // from an empty text.
    bool has(int r, int c) const { return json["cells"].toObject().contains(QStringLiteral("%1,%2").arg(r).arg(c)); }
    bool isNumber(int r, int c) const { return type(r, c) == "int" || type(r, c) == "float"; }
    // The cell as a Russian spreadsheet shows it: numbers in the general format (shortest form, decimal comma,
    // no thousands separator), texts as they are, dates as the reader reports them.
    QString shown(int r, int c) const {
        if (!isNumber(r, c)) return value(r, c).toString();
        QLocale ru(QLocale::Russian, QLocale::Russia);
        ru.setNumberOptions(QLocale::OmitGroupSeparator);
        // Precision 15 in the 'g' format gives the shortest form. For example, 1250 kopecks is
        // 12.5 units and is shown as "12,5".
        return ru.toString(value(r, c).toDouble(), 'g', 15);
    }
    QStringList row(int r, int columns) const {
        QStringList out;
        for (int c = 1; c <= columns; ++c) out << shown(r, c);
        return out;
    }
    // Money cells: numbers a spreadsheet can total, in the general format, shown as the money text.
    void expectMoney(int r, int c, double units, const QString& text) const {
        EXPECT_TRUE(isNumber(r, c)) << "cell " << r << "," << c << " is " << type(r, c).toStdString();
        EXPECT_DOUBLE_EQ(value(r, c).toDouble(), units) << "cell " << r << "," << c;
        EXPECT_EQ(cell(r, c)["format"].toString(), "General") << "cell " << r << "," << c;
        EXPECT_EQ(shown(r, c), text) << "cell " << r << "," << c;
    }
};

class ExportTest : public ::testing::Test {
protected:
    // Every call overwrites the same out.xlsx in the fixture's folder. The script's standard
    // output is read as JSON. The checks are EXPECTs, so a failed run still returns, with an empty
    // object when the output is not valid JSON.
    Workbook write(const ExportLayout& layout) {
        const QString path = dir.filePath(QStringLiteral("out.xlsx"));
        writeWorkbook(layout, path);
        QProcess p;
        p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(KAVRIN_XLSX_READER), path});
        EXPECT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        return {QJsonDocument::fromJson(p.readAllStandardOutput()).object()};
    }

    // Rows given as field -> value maps, in the order the grid shows them.
    static GridRows rowsOf(const std::vector<QVariantMap>& rows) {
        // The lambda holds its own copy of the rows, so it stays valid after the argument is gone.
        // Row indices start at 0, and a missing field gives an invalid QVariant.
        return {int(rows.size()), [rows](int r, const QString& f) { return rows[r].value(f); }};
    }

    // The folder and everything written into it are removed with the fixture.
    QTemporaryDir dir;
};

TEST_F(ExportTest, SubscriberList) {
    const LookupTexts streets{{3, QStringLiteral("Садовая")}};
    const auto wb = write(subscriberListLayout(
        rowsOf({{{"Id", 17}, {"Name1", "Иванов"}, {"Name2", "Пётр"}, {"Name3", "Ильич"}, {"N_Street", 3},
                 {"Dom", "12"}, {"Drob", "а"}, {"Kvartira", "5"}, {"Tel", "223344"}, {"Mob", "+380501112233"},
                 {"Data_Create", QDate(2013, 2, 1)}, {"lock", 1}, {"money", 1250}, {"id_selected_packet", 2}},
                {{"Id", 4}, {"Name1", "Петров"}, {"N_Street", 99}, {"lock", 0}, {"money", -75}}}),
        streets, LookupTexts{{2, QStringLiteral("Базовый")}}));

    EXPECT_EQ(wb.sheets(), QStringList{"Абоненты"});
    const int widths[] = {6, 15, 15, 13, 15, 5, 4, 5, 12, 12, 10, 5};
    // Only the first 12 columns are checked for width, although the sheet has 14.
    for (int c = 1; c <= 12; ++c) EXPECT_EQ(wb.width(c), widths[c - 1]) << "column " << c;
    EXPECT_EQ(wb.row(1, 14), (QStringList{"ID", "Фамилия", "Имя", "Отчество", "Улица", "Дом", "/", "Кв.", "Тел.",
                                           "Моб.", "Дата", "Вкл.", "Счёт", "Пакет"}));
    EXPECT_EQ(wb.row(2, 14), (QStringList{"17", "Иванов", "Пётр", "Ильич", "Садовая", "12", "а", "5", "223344",
                                           "+380501112233", "2013-02-01", "вкл.", "12,5", "Базовый"}));
    EXPECT_FALSE(wb.has(3, 14));  // no package
    EXPECT_EQ(wb.type(2, 1), "int");
    EXPECT_EQ(wb.type(2, 11), "date");
    EXPECT_EQ(wb.cell(2, 11)["format"].toString(), "dd.mm.yyyy");
    // 1250 kopecks is 12.5 units and -75 is -0.75. Money is stored as units, not as kopecks.
    wb.expectMoney(2, 13, 12.5, "12,5");
    wb.expectMoney(3, 13, -0.75, "-0,75");
    for (int c : {2, 3, 4, 5, 6, 7, 8, 9, 10, 12}) EXPECT_EQ(wb.type(2, c), "str") << "column " << c;
    // A street number without a street leaves the cell empty; the rest of the row is written.
    EXPECT_FALSE(wb.has(3, 5));
    // lock 1 is written as "вкл." and lock 0 as "выкл.".
    EXPECT_EQ(wb.value(3, 12).toString(), "выкл.");
    // Data rows are left-aligned, except the balance column, set back to general after the rows.
    for (int c = 1; c <= 12; ++c) EXPECT_EQ(wb.align(2, c), "left") << "column " << c;
    // Row 1 is the header, which stays in the general alignment.
    EXPECT_EQ(wb.align(2, 13), "general");
    EXPECT_EQ(wb.align(1, 1), "general");
}

TEST_F(ExportTest, JournalOfOneSubscriberHasNoIdColumn) {
    const LookupTexts names{{1, QStringLiteral("Пополнение счёта")}, {2, QStringLiteral("Списание средств")}};
    const auto wb = write(journalLayout(
        rowsOf({{{"id_abona", 17}, {"nomer_operacii", 5}, {"date", QDateTime(QDate(2010, 3, 5), QTime(14, 30, 7))},
                 {"tip_operacii", 1}, {"kanals_count", 0}, {"summa", 1205}, {"posle_oplati", 505}},
                {{"id_abona", 17}, {"nomer_operacii", 6}, {"date", QDateTime(QDate(2010, 3, 6), QTime(0, 0))},
                 {"tip_operacii", 7}, {"kanals_count", 3}, {"summa", -300}, {"posle_oplati", 205}}}),
        QStringLiteral("Приход-Расход id=17"), false, names));

    EXPECT_EQ(wb.sheets(), QStringList{"Приход-Расход id=17"});
    // The title goes in row 1, column 3. The header is in row 2 and the data starts in row 3.
    EXPECT_EQ(wb.value(1, 3).toString(), "Приход-Расход id=17");
    EXPECT_EQ(wb.row(2, 6), (QStringList{"Номер операции", "Дата", "Тип операции", "Кол-во каналов", "Сумма оплаты",
                                          "После оплаты"}));
    const int widths[] = {14, 17, 16, 13, 13, 12};
    for (int c = 1; c <= 6; ++c) EXPECT_EQ(wb.width(c), widths[c - 1]) << "column " << c;
    // The reader reports dates in ISO form, whatever the cell format. 1205 kopecks is 12,05 and
    // 505 is 5,05.
    EXPECT_EQ(wb.row(3, 6), (QStringList{"5", "2010-03-05 14:30:07", "Пополнение счёта", "0", "12,05", "5,05"}));
    EXPECT_EQ(wb.type(3, 1), "int");
    EXPECT_EQ(wb.type(3, 4), "int");
    EXPECT_EQ(wb.type(3, 2), "date");  // a date the spreadsheet can sort and filter by
    EXPECT_EQ(wb.cell(3, 2)["format"].toString(), "dd.mm.yyyy hh:mm");
    // The totals row sums the amounts, not the balances.
    EXPECT_EQ(wb.row(5, 6), (QStringList{"Итого", "", "", "", "9,05", ""}));
    wb.expectMoney(3, 5, 12.05, "12,05");
    wb.expectMoney(3, 6, 5.05, "5,05");
    wb.expectMoney(4, 5, -3, "-3");
    EXPECT_FALSE(wb.has(4, 3));       // an operation type without a name
    // Here every data cell is right-aligned, unlike the left alignment of the subscriber list.
    for (int c = 1; c <= 6; ++c) EXPECT_EQ(wb.align(3, c), "right");
    EXPECT_EQ(wb.align(2, 1), "general");
}

TEST_F(ExportTest, JournalInReportModeStartsWithTheIdColumn) {
    const auto wb = write(journalLayout(
        rowsOf({{{"id_abona", 40}, {"nomer_operacii", 9}, {"date", QDateTime(QDate(2010, 3, 5), QTime(9, 0))},
                 {"tip_operacii", 2}, {"kanals_count", 4}, {"summa", -480}, {"posle_oplati", 20}}}),
        QStringLiteral("Отчёты за период"), true, {{2, QStringLiteral("Списание средств")}}));
    EXPECT_EQ(wb.sheets(), QStringList{"Отчёты за период"});
    EXPECT_EQ(wb.row(2, 7), (QStringList{"id абонента", "Номер операции", "Дата", "Тип операции", "Кол-во каналов",
                                          "Сумма оплаты", "После оплаты"}));
    EXPECT_EQ(wb.width(1), 10);
    EXPECT_EQ(wb.width(2), 14);
    // -480 kopecks is shown as "-4,8" and 20 as "0,2".
    EXPECT_EQ(wb.row(3, 7), (QStringList{"40", "9", "2010-03-05 09:00:00", "Списание средств", "4", "-4,8", "0,2"}));
}

TEST_F(ExportTest, LastRunReport) {
    const auto wb = write(lastRunLayout(rowsOf(
        {{{"nomer_operacii", 1}, {"id_abona", 17}, {"kanals_count", 5}, {"summa", -1500}, {"posle_oplati", 100}}})));
    EXPECT_EQ(wb.sheets(), QStringList{"Отчёт по списанию средств"});
    EXPECT_EQ(wb.row(1, 5), (QStringList{"Номер операции", "ID абонента", "кол-во каналов", "Сумма оплаты", "После оплаты"}));
    const int widths[] = {15, 12, 13, 13, 12};
    for (int c = 1; c <= 5; ++c) EXPECT_EQ(wb.width(c), widths[c - 1]);
    // A balance of 100 kopecks is one unit, so it is shown as "1".
    EXPECT_EQ(wb.row(2, 5), (QStringList{"1", "17", "5", "-15", "1"}));
    for (int c : {1, 2, 3}) EXPECT_EQ(wb.type(2, c), "int") << "column " << c;
    wb.expectMoney(2, 4, -15, "-15");
    wb.expectMoney(2, 5, 1, "1");
    EXPECT_EQ(wb.align(2, 4), "right");
    EXPECT_EQ(wb.row(3, 5), (QStringList{"Итого", "", "", "-15", ""}));
}

TEST_F(ExportTest, EmptyGridGivesSheetWidthsAndHeaderOnly) {
    const auto wb = write(lastRunLayout(rowsOf({})));
    EXPECT_EQ(wb.sheets(), QStringList{"Отчёт по списанию средств"});
    // max_row of 1 means only the header row was written.
    EXPECT_EQ(wb.json["max_row"].toInt(), 1);
    EXPECT_EQ(wb.width(1), 15);
    EXPECT_EQ(wb.value(1, 5).toString(), "После оплаты");
}

TEST_F(ExportTest, UnwritableFileIsReported) {
    ExportLayout layout = lastRunLayout(rowsOf({}));
    // The path under /proc cannot be created, so the write must throw ExportError rather than fail
    // silently.
    EXPECT_THROW(writeWorkbook(layout, QStringLiteral("/proc/no/such/place.xlsx")), ExportError);
}

// The test entry gives the run a temporary home: an export made by any test lands there, also under Qt's
// test mode of the standard paths, and never in the documents of whoever runs the tests.
TEST_F(ExportTest, ExportsOfATestRunLandInItsTemporaryHome) {
    // The opener is swapped for one that opens nothing and reports success. The old one is kept to
    // be put back at the end.
    const auto opener = std::exchange(exportFileOpener(), [](const QString&) { return true; });
    ASSERT_TRUE(QDir::homePath().startsWith(QDir::tempPath() + u'/')) << qPrintable(QDir::homePath());
    // With test mode off and on, the file must land under the temporary home in Documents/Kavrin.
    for (const bool testMode : {false, true}) {
        QStandardPaths::setTestModeEnabled(testMode);
        const QString path = exportAndOpen(lastRunLayout(rowsOf({})), QStringLiteral("Проверка"));
        EXPECT_TRUE(QFileInfo::exists(path)) << qPrintable(path);
        EXPECT_TRUE(path.startsWith(QDir::homePath() + QStringLiteral("/Documents/Kavrin/"))) << qPrintable(path);
        // Each file is removed after it is checked.
        QFile::remove(path);
    }
    // Test mode is switched off again so that later tests see the normal standard paths.
    QStandardPaths::setTestModeEnabled(false);
    exportFileOpener() = opener;
}

}  // namespace
}  // namespace kavrin
