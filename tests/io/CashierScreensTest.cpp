// The cashier's windows on the offscreen platform: the debtors and the day's cash with their totals and
// exports, and the charts saved as PNG. KAVRIN_SCREENSHOTS names a folder to keep a picture of each.
#include "ScreenFixture.h"

#include "common/Clock.h"
#include "io/ExportFiles.h"
#include "ui/CashierListsWindow.h"
#include "ui/ChartsWindow.h"
#include "ui/TForm8.h"

#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableView>

namespace kavrin::test {
namespace {

// A picture is written only when the variable is set, as <folder>/<name>.png.
void keepPicture(QWidget& w, const char* name) {
    if (!qEnvironmentVariableIsSet("KAVRIN_SCREENSHOTS")) return;
    w.grab().save(qEnvironmentVariable("KAVRIN_SCREENSHOTS") + QLatin1Char('/') + QLatin1String(name) + ".png");
}

class CashierScreensTest : public ScreenFixture {
protected:
    // The fixture is given 2024-03-15 18:00 as its time.
    CashierScreensTest() : ScreenFixture(QDateTime(QDate(2024, 3, 15), QTime(18, 0))) {}
    void SetUp() override {
        ScreenFixture::SetUp();
        exec("insert into street (Id, Name_Street) values (1, 'Садовая'), (2, 'Артёма')");
        const struct {
            int id;
            const char* name;
            int street;
            int money;
        } people[] = {{1, "Петров", 1, -1250}, {2, "Сидоренко", 2, -300}, {3, "Коваль", 1, 5000}, {4, "Бондар", 2, -20000}};
        for (const auto& p : people) {
            addSubscriber(p.id, p.money, p.money > 0 ? 1 : 0, QString::fromUtf8(p.name));
            // Dom is id * 3 and Kvartira is id + 10. The phone repeats the Dom value, because %2
            // is used twice.
            exec(QStringLiteral("update abons set N_Street=%1, Dom='%2', Kvartira='%3', Tel='0501234%2' where Id=%4")
                     .arg(p.street).arg(p.id * 3).arg(p.id + 10).arg(p.id));
        }
        // Row 4 is a type-4 reversal of row 3, and row 6 is a type-5 debit. Rows 7 and 8 are
        // February charges (type 2), made by 'charge'.
        exec("insert into prihod_rashod (nomer_operacii, id_abona, tip_operacii, summa, posle_oplati, date, operator, reverses) "
             "values (1, 1, 1, 5000, 3750, '2024-03-14 09:10', 'kassa1', NULL), "
             "(2, 2, 1, 20000, 19700, '2024-03-14 11:00', 'kassa2', NULL), (3, 3, 1, 5000, 5000, '2024-03-15 10:00', 'kassa1', NULL), "
             "(4, 3, 4, -5000, 0, '2024-03-15 10:05', 'kassa1', 3), (5, 3, 1, 5000, 5000, '2024-03-15 10:06', 'kassa1', NULL), "
             "(6, 4, 5, -1000, -20000, '2024-03-15 12:00', 'kassa2', NULL), (7, 1, 2, -5000, -1250, '2024-02-01 00:00', 'charge', NULL), "
             "(8, 4, 2, -3000, -19000, '2024-02-01 00:00', 'charge', NULL)");
        reopen();
    }
};

TEST_F(CashierScreensTest, DebtorsAndTheDaysCashWithTotals) {
    CashierListsWindow w;
    w.show();
    w.showDebtorsClick();
    // The debtors are Петров, Сидоренко and Бондар: -1250 - 300 - 20000 = -21550 kopecks, or
    // -215,5 грн. Артёма sorts before Садовая, so it comes first.
    ASSERT_EQ(w.debtorsGrid->model()->rowCount(), 3);
    EXPECT_EQ(w.debtorsGrid->model()->index(0, 2).data().toString(), "Артёма");
    EXPECT_EQ(w.debtorsTotal->text(), "Должников: 3, сумма балансов: -215,5 грн.");
    keepPicture(w, "debtors");
    w.exportDebtorsClick();
    w.printDebtorsClick();
    // opened collects the paths handed over for opening, in order: the spreadsheet, then the PDF.
    ASSERT_EQ(opened.size(), 2);
    EXPECT_TRUE(opened[0].endsWith(".xlsx"));
    EXPECT_TRUE(opened[1].endsWith(".pdf"));

    w.tabs->setCurrentIndex(1);
    w.cashFrom->setDate(QDate(2024, 3, 14));
    w.showCashClick();
    ASSERT_EQ(w.cashList().size(), 5u);  // two cashiers on each of two days, and the totals
    const CashLine& totals = w.cashList().back();
    EXPECT_EQ(totals.cashier, "Итого");
    // 5000 + 20000 + 5000 + 5000 = 35000 kopecks of payments on 03-14 and 03-15.
    EXPECT_EQ(totals.payments, 35000);
    EXPECT_EQ(totals.debits, -1000);
    EXPECT_EQ(totals.reversals, -5000);
    // Column 6 of the totals row is payments plus debits plus reversals: 35000 - 1000 - 5000 =
    // 29000 kopecks, shown as "290".
    EXPECT_EQ(w.cashGrid->model()->index(4, 6).data().toString(), "290");
    keepPicture(w, "days-cash");
    w.exportCashClick();
    EXPECT_EQ(opened.size(), 3);
}

TEST_F(CashierScreensTest, ChartsShowTheMonthsAndSaveAsPng) {
    ChartsWindow w;
    w.resize(900, 700);
    w.show();
    w.showClick();
    // Twelve months end with March 2024. Index 10 is February, whose charges are 5000 + 3000 =
    // 8000.
    ASSERT_EQ(w.figures().size(), 12u);
    EXPECT_EQ(w.figures().back().payments, 35000);
    EXPECT_EQ(w.figures()[10].charges, 8000);
    keepPicture(w, "charts");
    const QString png = dir.filePath("charts.png");
    ASSERT_TRUE(w.saveTo(png));
    EXPECT_FALSE(QImage(png).isNull());
}

TEST_F(CashierScreensTest, TheJournalShowsTotalsAndReversesTheSelectedRow) {
    // Subscriber 3 is made current before the form opens. Its journal is rows 3, 4 and 5: payments
    // 5000 + 5000 = 100 and the reversal -50.
    ASSERT_TRUE(Datasets::shared().abons.locate("Id", 3));
    TForm8 f;
    f.show();
    ASSERT_EQ(f.journal.recordCount(), 3);
    EXPECT_EQ(f.totalsLabel->text(), "Итого: приход 100, расход -50, всего 50");
    keepPicture(f, "journal");

    // Row 2 is the second payment of 5000.
    f.cxGrid1->setCurrentIndex(f.cxGrid1->model()->index(2, 1));
    // The answer for the reason prompt is queued before the click that asks for it.
    dialogs.input("чужой платёж");
    f.reverseClick();
    EXPECT_EQ(f.journal.recordCount(), 4);
    EXPECT_EQ(f.totalsLabel->text(), "Итого: приход 100, расход -100, всего 0");
    EXPECT_EQ(scalar("select money from abons where Id=3").toInt(), 0);
    // rows() joins the columns with '|'. The new reversal is the only row that has both a reverses
    // link and a reason.
    EXPECT_EQ(rows("select tip_operacii, summa, reason from prihod_rashod where reverses is not null and reason is not null"),
              QStringList{"4|-5000|чужой платёж"});

    // The receipt of the first payment.
    f.cxGrid1->setCurrentIndex(f.cxGrid1->model()->index(0, 1));
    f.receiptClick();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened[0].endsWith(".pdf")) << opened[0].toStdString();
}

}  // namespace
}  // namespace kavrin::test
