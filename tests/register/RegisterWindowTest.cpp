// The register on the main window: posting a pending row when the focus leaves the grid or the navigator
// posts or moves, and the reload's progress line.
#include "MainWindowFixture.h"

#include "data/Datasets.h"
#include "startup/DatabaseConnection.h"
#include "ui/TForm1.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace kavrin;
using namespace kavrin::test;

namespace {

// Counts the times a widget was shown.
class ShowCounter : public QObject {
public:
    int shown = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Show) ++shown;
        return false;
    }
};

}  // namespace

class RegisterWindowTest : public MainWindowTest {
protected:
    // Opens the cell editor of a register column on the grid's row `row` and types `text` into it, as the
    // operator does; the editor stays open.
    void typeIntoCell(int row, TForm1::Column column, const QString& text) {
        const QModelIndex cell = form->cxGrid2->model()->index(row, column);
        form->cxGrid2->setCurrentIndex(cell);
        form->cxGrid2->edit(cell);
        auto* editor = qobject_cast<QLineEdit*>(form->cxGrid2->indexWidget(cell));
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        QTest::sendKeyEvent(QTest::Click, editor, Qt::Key_unknown, text, Qt::NoModifier);
    }
    void clickNavigator(const char* button) {
        auto* b = form->cxNavigator1->findChild<QToolButton*>(QLatin1String(button));
        ASSERT_NE(b, nullptr);
        b->click();
    }
};

TEST_F(RegisterWindowTest, LeavingTheGridPostsTheRowBeingEdited) {
    insertSubscriber(5, 1, 0);
    insertSlot(1, 1, 5);
    openWindow();
    ClientDataSet& abons = Datasets::shared().abons;
    form->cxGrid2->setFocus();
    abons.setValue(QStringLiteral("Tel"), QStringLiteral("77-77"));
    form->cxTextEdit1->setFocus();  // a filter box of the same window
    QApplication::processEvents();
    EXPECT_EQ(abons.state(), ClientDataSet::State::Browse);
    EXPECT_EQ(scalar(QStringLiteral("select Tel from abons where Id=5")).toString(), QStringLiteral("77-77"));
    EXPECT_EQ(queuedTasks(), std::vector<TaskRow>{fullRecord(1, 5, 1, {}, 0)});
}

TEST_F(RegisterWindowTest, NavigatorPostsAndMovesWithTheTextOfAnOpenCellEditor) {
    insertSubscriber(5, 1, 0);
    insertSubscriber(6, 1, 0);
    insertSlot(1, 1, 5);
    insertSlot(2, 1, 6);
    openWindow();
    ClientDataSet& abons = Datasets::shared().abons;

    // A surname corrected on the first row, then ▶.
    typeIntoCell(0, TForm1::cxGrid2DBTableView1Name1, QStringLiteral("Петров"));
    clickNavigator("Next");
    EXPECT_EQ(scalar(QStringLiteral("select Name1 from abons where Id=5")).toString(), QStringLiteral("Петров"));
    EXPECT_EQ(abons.value(QStringLiteral("Id")).toInt(), 6);

    // A new subscriber's first name typed and ✔ pressed with the editor still open.
    dialogs.input(QStringLiteral("7"));
    clickNavigator("Insert");
    ASSERT_EQ(abons.state(), ClientDataSet::State::Insert);
    const int row = form->cxGrid2->currentIndex().row();
    typeIntoCell(row, TForm1::cxGrid2DBTableView1Name2, QStringLiteral("Иван"));
    clickNavigator("Post");
    EXPECT_EQ(abons.state(), ClientDataSet::State::Browse);
    EXPECT_EQ(scalar(QStringLiteral("select Name2 from abons where Id=7")).toString(), QStringLiteral("Иван"));

    // Typing dropped by ✖ never reaches the row.
    typeIntoCell(form->cxGrid2->currentIndex().row(), TForm1::cxGrid2DBTableView1Tel, QStringLiteral("11-11"));
    clickNavigator("Cancel");
    clickNavigator("First");
    EXPECT_EQ(abons.state(), ClientDataSet::State::Browse);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from abons where Tel='11-11'")).toInt(), 0);
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join('\n').toStdString();
}

TEST_F(RegisterWindowTest, ReloadShowsItsProgressLineOnlyWhileItRuns) {
    openWindow();
    ShowCounter label;
    form->Label1->installEventFilter(&label);
    form->N6Click();  // an empty register: no progress line at all
    EXPECT_EQ(label.shown, 0);

    for (int id : {1, 2, 3}) insertSubscriber(id, id == 2 ? 0 : 1, 10 * id);
    Datasets::shared().abons.refresh();
    form->N6Click();
    EXPECT_EQ(label.shown, 1);
    EXPECT_EQ(form->Label1->text(), QStringLiteral("Задача: Перезагрузка базы"));
    EXPECT_TRUE(form->Label1->isHidden());
    EXPECT_TRUE(form->Gauge1->isHidden());
    EXPECT_EQ(form->Gauge1->maximum(), 3);
    EXPECT_EQ(slotMap().size(), 3u);
    EXPECT_EQ(queuedTasks()[1], allOffRecord(2, 2, 2, 20));
}
