// The head-end side on the main window's status bar: the task server's state row as the operator reads it,
// and a save's queued tasks until the server has taken them.
#include "MainWindowFixture.h"

#include "data/Sql.h"
#include "ui/TForm7.h"
#include "ui/TaskServerBar.h"

#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>

using namespace kavrin;
using namespace kavrin::test;

namespace {

class TaskServerBarTest : public MainWindowTest {
protected:
    TaskServerBar* bar() const { return form->taskServerBar(); }
    static void insertTask(int slot, QSqlDatabase db = QSqlDatabase::database()) {
        exec(QStringLiteral("insert into zadaniya (n_mesta, n_Rec, n_zadaniya, count_mest) values (%1, %1, 1, 9)").arg(slot),
             db);
    }
    static qint64 lastTaskId() { return scalar(QStringLiteral("select max(id) from zadaniya")).toLongLong(); }
};

}  // namespace

TEST_F(TaskServerBarTest, ShowsTheServersRowAsTheOperatorReadsIt) {
    openWindow();
    EXPECT_EQ(bar()->stateText(), QStringLiteral("Сервер заданий не запущен"));
    EXPECT_TRUE(bar()->stateAlarm());

    const QString columns = QStringLiteral("insert into ostrel_state (id, running, fault, waiting, last_task_at, "
                                           "last_error, updated_at) values (1, %1)");
    const struct {
        const char* name;
        const char* values;
        const char* text;  // nullptr: only the beginning below is checked
        const char* begins;
        bool alarm;
    } cases[] = {
        {"fresh", "1, 0, 0, timestamp(curdate(), '12:05'), NULL, now()",
         "Станция: на связи, в очереди 0, последнее задание 12:05", nullptr, false},
        {"fresh, last task on another day", "1, 0, 4, '2020-03-01 09:15', 'Старая ошибка', now() - interval 50 second",
         "Станция: на связи, в очереди 4, последнее задание 01.03.2020 09:15", nullptr, false},
        {"fresh, nothing done yet", "1, 0, 3, NULL, NULL, now()",
         "Станция: на связи, в очереди 3, заданий ещё не было", nullptr, false},
        {"fresh, the device fails", "1, 1, 2, NULL, 'Ошибка открытия порта COM1', now()",
         "Станция: нет связи — Ошибка открытия порта COM1, в очереди 2", nullptr, true},
        {"stale", "1, 0, 0, NULL, NULL, '2020-03-01 11:40'", "Сервер заданий не отвечает с 01.03.2020 11:40", nullptr,
         true},
        {"just past a minute", "1, 0, 0, NULL, NULL, now() - interval 70 second", nullptr,
         "Сервер заданий не отвечает с ", true},
        {"stopped", "0, 0, 0, NULL, NULL, timestamp(curdate(), '11:40')", "Сервер заданий не отвечает с 11:40",
         nullptr, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        exec(QStringLiteral("delete from ostrel_state"));
        exec(columns.arg(QString::fromUtf8(c.values)));
        bar()->refresh();
        if (c.text) EXPECT_EQ(bar()->stateText(), QString::fromUtf8(c.text));
        else EXPECT_TRUE(bar()->stateText().startsWith(QString::fromUtf8(c.begins))) << bar()->stateText().toStdString();
        EXPECT_EQ(bar()->stateAlarm(), c.alarm);
    }
}

// A payment that switches a subscriber on queues its record: the bar says so beside the payment's own report,
// and again once the server has deleted the task from the queue.
TEST_F(TaskServerBarTest, AQueuedTaskIsSaidAndThenTaken) {
    insertSubscriber(12, 0, -50);
    insertSlot(1, 1, 12);
    openWindow();
    Screens::shared().Form7 = new TForm7(form.get());
    ASSERT_TRUE(Datasets::shared().abons.locate(QStringLiteral("Id"), 12));
    TForm7* money = Screens::shared().Form7;
    QTimer::singleShot(0, money, [money] {
        money->RadioButton1->setChecked(true);
        money->cxMaskEdit1->setText(QStringLiteral("100"));
        money->Button1Click();
    });
    form->Button7Click();
    EXPECT_EQ(form->statusText(), QStringLiteral("Оплата 100 проведена, абонент 12 включён"));
    const qint64 id = lastTaskId();
    ASSERT_GT(id, 0);
    EXPECT_EQ(bar()->taskText(), QStringLiteral("Задание №%1 поставлено в очередь станции").arg(id));
    bar()->checkQueued();
    EXPECT_EQ(bar()->taskText(), QStringLiteral("Задание №%1 поставлено в очередь станции").arg(id));

    exec(QStringLiteral("delete from zadaniya where id = %1").arg(id));  // as the server does once it is carried out
    bar()->checkQueued();
    EXPECT_EQ(bar()->taskText(), QStringLiteral("Задание №%1 принято сервером заданий").arg(id));
}

// Only this client's committed tasks count: a rolled-back save says nothing, nor does another desk's task;
// several tasks are taken when the last of them is.
TEST_F(TaskServerBarTest, OnlyThisClientsCommittedTasksCount) {
    openWindow();
    const QString before = bar()->taskText();
    try {
        Transaction t;
        insertTask(1);
        throw DatabaseError(QStringLiteral("refused"));
    } catch (const DatabaseError&) {
    }
    insertTask(2, openTestConnection(QStringLiteral("other_desk")));
    {
        Transaction t;
        execSql(QStringLiteral("update config set language = language"));
        t.commit();
    }
    EXPECT_EQ(bar()->taskText(), before);

    {
        Transaction t;
        for (int slot = 3; slot <= 5; ++slot) insertTask(slot);
        t.commit();
    }
    const qint64 last = lastTaskId();
    EXPECT_EQ(bar()->taskText(), QStringLiteral("Поставлено в очередь станции заданий: 3 (№%1–%2)").arg(last - 2).arg(last));
    exec(QStringLiteral("delete from zadaniya where id < %1").arg(last));
    bar()->checkQueued();
    EXPECT_TRUE(bar()->taskText().startsWith(QStringLiteral("Поставлено"))) << "one of them still waits";
    exec(QStringLiteral("delete from zadaniya"));
    bar()->checkQueued();
    EXPECT_EQ(bar()->taskText(), QStringLiteral("Задания №%1–%2 приняты сервером заданий").arg(last - 2).arg(last));
}
