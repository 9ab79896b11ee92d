// The journal and report windows, the write-off report, the SQL console and the filter row, on the offscreen
// platform against the real database. Exports are read back from the files they write.
#include "ScreenFixture.h"

#include "common/Clock.h"
#include "data/DataSetModel.h"
#include "io/ExportFiles.h"
#include "io/GridRows.h"
#include "ui/FilterRow.h"
#include "ui/SearchBox.h"
#include "ui/TForm12.h"
#include "ui/TForm8.h"
#include "ui/TForm9.h"

#include <QComboBox>
#include <QDateEdit>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTableView>
#include <QTest>

namespace kavrin::test {
namespace {

// Reads a written workbook back: {"sheets": [...], "cells": {"r,c": {"value": ...}}, ...}.
QJsonObject readWorkbook(const QString& path) {
    // Runs the external reader script on the file, waits up to 30 seconds, expects exit code 0
    // (showing its stderr otherwise) and parses its stdout; unparsable output gives an empty
    // object.
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(KAVRIN_XLSX_READER), path});
    EXPECT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

// Cells are keyed "row,column" from 1; a missing cell gives an empty string, so an absent value
// compares as "".
QString cell(const QJsonObject& wb, int r, int c) {
    return wb["cells"].toObject()[QStringLiteral("%1,%2").arg(r).arg(c)].toObject()["value"].toVariant().toString();
}

// The clock is fixed at 5 March 2010 12:00, which sets the period report's default dates and the
// time in export file names.
class ScreensTest : public ScreenFixture {
protected:
    ScreensTest() : ScreenFixture(QDateTime(QDate(2010, 3, 5), QTime(12, 0))) {}

    // Ids shown by a grid, top to bottom.
    static QStringList column(const QTableView& grid, int c) {
        QStringList out;
        // Reads through the grid's own model, so rows come in the sorted and filtered order the
        // view shows.
        for (int r = 0; r < grid.model()->rowCount(); ++r) out << grid.model()->index(r, c).data().toString();
        return out;
    }

};

// Only subscriber 17's rows show, the current row of the shared abons set. Kopecks become hryvnias
// with a comma and no trailing zeros: 1205 → "12,05", 430 → "4,3"; operation codes show as names.
TEST_F(ScreensTest, JournalOfTheCurrentSubscriber) {
    addSubscriber(17, 505, 1);
    addSubscriber(18, 0, 0);
    exec("insert into prihod_rashod (nomer_operacii, id_abona, tip_operacii, kanals_count, summa, posle_oplati, date) values "
         "(1,17,1,0,1205,505,'2010-03-01 10:00:00'),(2,18,2,3,-300,-300,'2010-03-02 10:00:00'),"
         "(3,17,2,4,-75,430,'2010-03-03 09:15:30')");
    reopen();
    Datasets::shared().abons.locate("Id", 17);
    TForm8 f;
    f.show();
    EXPECT_EQ(f.windowTitle(), "Приход-Расход id=17");
    EXPECT_FALSE(f.cxDateEdit1->isVisible());
    EXPECT_FALSE(f.Label2->isVisible());
    EXPECT_TRUE(f.cxGrid1->isVisible());
    EXPECT_FALSE(f.idColumnShown());
    EXPECT_EQ(column(*f.cxGrid1, 1), (QStringList{"1", "3"}));
    EXPECT_EQ(column(*f.cxGrid1, 3), (QStringList{"Пополнение счёта", "Списание средств"}));
    EXPECT_EQ(column(*f.cxGrid1, 5), (QStringList{"12,05", "-0,75"}));
    EXPECT_EQ(column(*f.cxGrid1, 6), (QStringList{"5,05", "4,3"}));
    EXPECT_EQ(scalar("select count(*) from tip_operaciy_money").toInt(), 6);  // one name per operation code

    // The opener set by the fixture notes the path instead of opening it; the file name carries
    // the title and the clock's time with hyphens.
    f.Button1Click();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened[0].contains("/Kavrin/Приход-Расход id=17 2010-03-05 12-00-00.xlsx")) << opened[0].toStdString();
    const QJsonObject wb = readWorkbook(opened[0]);
    EXPECT_EQ(wb["sheets"].toArray()[0].toString(), "Приход-Расход id=17");
    EXPECT_EQ(cell(wb, 1, 3), "Приход-Расход id=17");
    EXPECT_EQ(cell(wb, 2, 1), "Номер операции");
    // The reader reports the cell as a date and time, so the export wrote a date value and not
    // text.
    EXPECT_EQ(cell(wb, 4, 2), "2010-03-03 09:15:30");  // a date and time, not a text
    EXPECT_EQ(cell(wb, 4, 3), "Списание средств");
    f.reject();
}

TEST_F(ScreensTest, JournalOfASubscriberWithoutOperationsIsEmpty) {
    addSubscriber(40, 0, 1);
    reopen();
    Datasets::shared().abons.locate("Id", 40);
    TForm8 f;
    f.show();
    EXPECT_EQ(f.windowTitle(), "Приход-Расход id=40");
    EXPECT_EQ(f.cxGrid1->model()->rowCount(), 0);
    f.reject();
}

// The period takes the end day through midnight of the next day: rows at 05 00:00:00, 05 23:59:59
// and 06 00:00:00 are in, while 04 23:59:59 and 06 00:00:01 are out. Subscriber 18's row is
// included though it has no subscriber row, so the report is not limited to one subscriber.
TEST_F(ScreensTest, PeriodReportTakesTheWholeEndDayAndRestoresTheJournalLayout) {
    addSubscriber(17, 0, 1);
    exec("insert into prihod_rashod (nomer_operacii, id_abona, tip_operacii, summa, posle_oplati, date) values "
         "(1,17,1,100,100,'2010-03-04 23:59:59'),(2,17,1,100,200,'2010-03-05 00:00:00'),"
         "(3,18,1,100,300,'2010-03-05 23:59:59'),(4,17,1,100,400,'2010-03-06 00:00:00'),"
         "(5,17,1,100,500,'2010-03-06 00:00:01')");
    reopen();
    TForm8 f;
    f.report_mode = 1;
    f.show();
    EXPECT_EQ(f.windowTitle(), "Отчёты за период");
    EXPECT_EQ(f.cxDateEdit1->date(), QDate(2010, 3, 5));
    EXPECT_EQ(f.cxDateEdit2->date(), QDate(2010, 3, 5));
    EXPECT_FALSE(f.cxGrid1->isVisible());
    EXPECT_FALSE(f.Button1->isVisible());
    EXPECT_TRUE(f.Button2->isVisible());
    EXPECT_TRUE(f.Label1->isVisible());

    f.Button2Click();
    EXPECT_TRUE(f.cxGrid1->isVisible());
    EXPECT_TRUE(f.Button1->isVisible());
    EXPECT_TRUE(f.idColumnShown());
    QStringList numbers = column(*f.cxGrid1, 1);
    // Sorted because only the set of rows is checked here, not the grid's order.
    std::sort(numbers.begin(), numbers.end());
    EXPECT_EQ(numbers, (QStringList{"2", "3", "4"}));

    f.Button1Click();
    ASSERT_EQ(opened.size(), 1);
    const QJsonObject wb = readWorkbook(opened[0]);
    // The sheet and the title name the period.
    EXPECT_EQ(f.windowTitle(), "Отчёт за период с 05.03.2010 по 05.03.2010");
    EXPECT_EQ(wb["sheets"].toArray()[0].toString(), "05.03.2010 - 05.03.2010");
    EXPECT_EQ(cell(wb, 1, 3), "Отчёт за период с 05.03.2010 по 05.03.2010");
    EXPECT_EQ(cell(wb, 2, 1), "id абонента");
    EXPECT_EQ(cell(wb, 2, 2), "Номер операции");
    // Row 1 is the title, row 2 the headers, rows 3 to 5 the data and row 6 the totals.
    EXPECT_EQ(wb["max_row"].toInt(), 6);  // the three rows and their totals

    // A start after the end finds no rows instead of swapping the dates.
    f.cxDateEdit1->setDate(QDate(2010, 3, 10));
    f.Button2Click();
    EXPECT_EQ(f.cxGrid1->model()->rowCount(), 0);  // an end before the start

    f.reject();
    // Showing the same form in journal mode must undo the period layout: the id column, the date
    // boxes and the run button go, the export button returns.
    f.report_mode = 0;
    f.show();
    EXPECT_TRUE(f.cxGrid1->isVisible());
    EXPECT_TRUE(f.Button1->isVisible());
    EXPECT_FALSE(f.Button2->isVisible());
    EXPECT_FALSE(f.idColumnShown());
    EXPECT_FALSE(f.cxDateEdit1->isVisible());
    f.reject();
}

TEST_F(ScreensTest, WriteOffReportShowsAndExportsTheLastRun) {
    TForm9 f;
    f.show();
    EXPECT_EQ(f.windowTitle(), "Отчёт по списанию средств");
    // The first export is taken before any rows exist, to check the output of an empty grid.
    f.Button1Click();  // an empty grid: sheet, widths and header only
    exec("insert into tmp_ot4et (nomer_operacii, id_abona, kanals_count, summa, posle_oplati) values (1,17,5,-1500,100),(2,18,0,-250,-250)");
    f.reject();
    // The file name carries the time to the second, so the clock moves on to give the second
    // export its own name.
    clock.set(clock.now().addSecs(1));
    f.show();  // showing again reads the table again
    EXPECT_EQ(column(*f.cxGrid1, 3), (QStringList{"-15", "-2,5"}));
    f.Button1Click();
    ASSERT_EQ(opened.size(), 2);
    const QJsonObject empty = readWorkbook(opened[0]);
    // This report has no title row: the header sits in row 1, so an empty run writes one row and
    // the second data row is row 3.
    EXPECT_EQ(empty["max_row"].toInt(), 1);
    EXPECT_EQ(cell(empty, 1, 3), "кол-во каналов");
    const QJsonObject full = readWorkbook(opened[1]);
    EXPECT_EQ(cell(full, 3, 2), "18");
    // Stored as a number so the spreadsheet can total it; -250 kopecks are -2,5.
    EXPECT_EQ(cell(full, 3, 4).toDouble(), -2.5);  // a number the spreadsheet totals, shown as -2,5
    f.reject();
}

TEST_F(ScreensTest, FilteredRegisterExportsOnlyWhatTheGridShowsInItsOrder) {
    exec("insert into street (Id, Name_Street) values (1,'Садовая')");
    addSubscriber(1, 100, 1, "Иванов");
    addSubscriber(2, 200, 0, "Петров");
    addSubscriber(3, 300, 1, "Иваненко");
    reopen();
    DataSetModel model(Datasets::shared().abons, {{"Id", "ID"}});
    FilterProxyModel view;
    view.setSourceModel(&model);
    // The proxy sorts by Id descending and filters names containing "иван" regardless of case,
    // matching 1 and 3 but not 2.
    view.sort(0, Qt::DescendingOrder);
    view.setFilter(buildSubscriberFilter({.name1 = "иван"}));
    const QString path = dir.filePath("list.xlsx");
    // gridRowsOf reads the proxy, so the workbook holds only the two shown rows, 3 before 1, below
    // the header.
    writeWorkbook(subscriberListLayout(gridRowsOf(view, Datasets::shared().abons),
                                       lookupTextsOf(Datasets::shared().streets, "Id", "Name_Street")),
                  path);
    const QJsonObject wb = readWorkbook(path);
    EXPECT_EQ(wb["max_row"].toInt(), 3);
    EXPECT_EQ(cell(wb, 2, 1), "3");
    EXPECT_EQ(cell(wb, 2, 2), "Иваненко");
    EXPECT_EQ(cell(wb, 3, 1), "1");
    EXPECT_EQ(cell(wb, 3, 13), "1");
}

// F9 in the text box runs the query like the button. A select * yields the abons columns that are
// not invisible in the kavrin schema, with Id first.
TEST_F(ScreensTest, ConsoleRebuildsTheGridFromEachResult) {
    addSubscriber(17, 0, 1);
    reopen();
    TForm12 f;
    f.show();
    QTest::keyClicks(f.cxMemo1, "select * from abons");
    QTest::keyClick(f.cxMemo1, Qt::Key_F9);
    EXPECT_EQ(f.cxGrid1->model()->columnCount(),
              scalar("select count(*) from information_schema.columns where table_schema='kavrin' and "
                     "table_name='abons' and extra not like '%INVISIBLE%'").toInt());
    EXPECT_EQ(f.cxGrid1->model()->headerData(0, Qt::Horizontal).toString(), "Id");
    EXPECT_EQ(f.cxGrid1->model()->rowCount(), 1);

    f.cxMemo1->setPlainText("select Name1, money\nfrom abons");
    f.Button1Click();
    EXPECT_EQ(f.cxGrid1->model()->columnCount(), 2);
    EXPECT_EQ(f.cxGrid1->model()->headerData(1, Qt::Horizontal).toString(), "money");

    // A failed query shows the server's message after the fixed text, keeps the title and the last
    // result's columns, and clears the rows.
    f.cxMemo1->setPlainText("select * from no_such_table");
    f.Button1Click();
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages()[0].startsWith("Ошибка! Сервер базы данных не выполнил запрос. Проверьте текст запроса"))
        << dialogs.messages()[0].toStdString();
    EXPECT_TRUE(dialogs.messages()[0].contains("\n\nСообщение системы: ") && dialogs.messages()[0].contains("no_such_table"));
    EXPECT_EQ(f.windowTitle(), "SQL-запрос");
    EXPECT_EQ(f.cxGrid1->model()->columnCount(), 2);  // the old columns stay, without data
    EXPECT_EQ(f.cxGrid1->model()->rowCount(), 0);

    f.reject();
    // Reopening the form empties the text box; running empty text reaches the server and gives a
    // second error message.
    f.show();
    EXPECT_TRUE(f.cxMemo1->toPlainText().isEmpty());
    f.Button1Click();  // an empty text: the server's error
    EXPECT_EQ(dialogs.messages().size(), 2);
    f.reject();
}

// A statement without a result set reports its changed-row count in one message and leaves the
// last result's columns with no rows; creating a temporary table reports 0.
TEST_F(ScreensTest, ConsoleSaysWhatAStatementWithoutResultDid) {
    addSubscriber(17, 0, 1);
    addSubscriber(18, 0, 0);
    reopen();
    TForm12 f;
    f.show();
    f.cxMemo1->setPlainText("select Id, money from abons");
    f.Button1Click();
    ASSERT_EQ(f.cxGrid1->model()->columnCount(), 2);

    const struct {
        const char* sql;
        QString message;
    } cases[] = {
        {"update abons set money = 500", "Запрос выполнен. Изменено строк: 2"},
        {"delete from abons where Id = 999", "Запрос выполнен. Изменено строк: 0"},
        {"create temporary table console_scratch (n int)", "Запрос выполнен. Изменено строк: 0"},
    };
    for (const auto& c : cases) {
        dialogs.clear();
        f.cxMemo1->setPlainText(c.sql);
        f.Button1Click();
        EXPECT_EQ(dialogs.messages(), QStringList{c.message}) << c.sql;
        EXPECT_EQ(f.cxGrid1->model()->columnCount(), 2) << c.sql;  // the last result's columns stay
        EXPECT_EQ(f.cxGrid1->model()->rowCount(), 0) << c.sql;
    }
    // Both subscribers were set to 500 by the update, so the sum is 1000.
    EXPECT_EQ(scalar("select sum(money) from abons").toInt(), 1000);
    f.reject();
}

TEST_F(ScreensTest, FilterRowAppliesOnEnterAndClears) {
    addSubscriber(1, 1250, 1, "Иванов");
    addSubscriber(2, 1250, 0, "Петров");
    addSubscriber(3, 0, 0, "Иваненко");
    reopen();
    QWidget row;
    FilterRowWidgets w;
    // The row's widgets are created here by hand and handed to FilterRow through FilterRowWidgets.
    for (QLineEdit** e : {&w.cxMaskEdit1, &w.cxTextEdit1, &w.cxTextEdit2, &w.cxTextEdit3, &w.cxTextEdit4, &w.cxTextEdit5,
                          &w.cxTextEdit6, &w.cxTextEdit7, &w.cxTextEdit8, &w.cxTextEdit9, &w.cxMaskEdit2, &w.cxTextEdit10})
        *e = new QLineEdit(&row);
    w.cxDateEdit1 = new QDateEdit(&row);
    w.cxDateEdit1->setDate(w.cxDateEdit1->minimumDate());
    w.cxComboBox1 = new QComboBox(&row);
    w.cxComboBox1->addItems({"все", "вкл", "выкл"});
    w.Button4 = new QPushButton(&row);
    w.Button5 = new QPushButton(&row);
    DataSetModel model(Datasets::shared().abons, {{"Id", "ID"}});
    FilterProxyModel view;
    view.setSourceModel(&model);
    QStatusBar status;
    FilterRow filter(w, view, &status);

    // A typed point shows as a comma, and Enter filters to the two balances of 1250 kopecks,
    // naming the value in the status bar.
    QTest::keyClicks(w.cxMaskEdit2, "12.5");
    EXPECT_EQ(w.cxMaskEdit2->text(), "12,5");
    QTest::keyClick(w.cxMaskEdit2, Qt::Key_Return);
    EXPECT_EQ(view.rowCount(), 2);
    EXPECT_EQ(status.currentMessage(), "Фильтр: \"12,5\"");

    // The switch filter adds to the amount filter: of the two at 1250, only Петров is off.
    w.cxComboBox1->setCurrentText("выкл");
    QTest::keyClick(w.cxComboBox1, Qt::Key_Return);
    EXPECT_EQ(view.rowCount(), 1);

    w.cxMaskEdit2->clear();
    // The name match ignores case, and the switch filter still applies, so only Иваненко (id 3,
    // off) is left, not Иванов.
    w.cxTextEdit1->setText("ИВАН");
    w.Button4->click();
    ASSERT_EQ(view.rowCount(), 1);
    EXPECT_EQ(view.index(0, 0).data().toInt(), 3);

    w.cxTextEdit10->setText("x");
    QTest::keyClick(w.cxTextEdit10, Qt::Key_Return);  // Enter in the comment box does not apply
    EXPECT_EQ(view.rowCount(), 1);

    // Clearing empties every box, resets the switch to "все", drops the filter and clears the
    // status bar.
    w.Button5->click();
    EXPECT_FALSE(view.isFilterActive());
    EXPECT_EQ(view.rowCount(), 3);
    EXPECT_EQ(w.cxComboBox1->currentText(), "все");
    EXPECT_TRUE(w.cxTextEdit1->text().isEmpty());
    EXPECT_TRUE(w.cxTextEdit10->text().isEmpty());
    EXPECT_TRUE(status.currentMessage().isEmpty());
}

// Under a search, another desk's change shows or hides its row alone: the rows shown are not worked out again.
TEST_F(ScreensTest, SearchFollowsAnotherDesksChangesRowByRow) {
    addSubscriber(1, 1250, 1, "Иванов");
    addSubscriber(2, 1250, 0, "Петров");
    addSubscriber(3, 0, 0, "Сидоров");
    reopen();
    ClientDataSet& abons = Datasets::shared().abons;
    DataSetModel model(abons, {{"Id", "ID"}, {"Name1", "Фамилия"}});
    FilterProxyModel view;
    view.setSourceModel(&model);
    QTableView grid;
    grid.setModel(&view);
    SearchBox box(abons, Datasets::shared().streets, view, grid);
    box.edit()->setText("ов");
    EXPECT_EQ(column(grid, 0), (QStringList{"1", "2", "3"}));
    int rebuilt = 0;
    QObject::connect(&view, &QAbstractItemModel::layoutChanged, [&rebuilt] { ++rebuilt; });
    QObject::connect(&view, &QAbstractItemModel::modelReset, [&rebuilt] { ++rebuilt; });

    // Id 2 loses the match and leaves, 4 (Абрамов) joins at the end, and 5 (Бойко) does not match,
    // so the grid shows 1, 3, 4.
    exec("update abons set Name1 = 'Шульц' where Id = 2");
    exec("insert into abons (Id, Name1) values (4, 'Абрамов'), (5, 'Бойко')");
    abons.refreshKeys({2, 4, 5});
    EXPECT_EQ(column(grid, 0), (QStringList{"1", "3", "4"}));
    // Changing another field of 3 keeps it shown, and renaming 5 to Бойков brings it in after 4.
    exec("update abons set Tel = '55-10' where Id = 3");  // still found
    exec("update abons set Name1 = 'Бойков' where Id = 5");
    abons.refreshKeys({3, 5});
    EXPECT_EQ(column(grid, 0), (QStringList{"1", "3", "4", "5"}));
    EXPECT_EQ(rebuilt, 0);
}

}  // namespace
}  // namespace kavrin::test
