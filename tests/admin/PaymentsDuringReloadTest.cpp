// A payments import at one desk while another desk reloads the head-end (kavrin-admin reload, a program of its
// own, between two of the import's batches): every task the import leaves carries the slot its subscriber holds in
// the register when the task commits, and the register's slot count, not what the map said when the import began.
#include "AdminFixture.h"

#include "io/FileImports.h"
#include "register/SubscriberRegister.h"
#include "support/ScriptedDialogs.h"

namespace kavrin::test {
namespace {

TEST_F(AdminTest, PaymentsBookedWhileAnotherDeskReloadsCarryTheSlotsOfTheRegister) {
    // Subscribers 1..n, all on, in slots the other way round: the reload gives subscriber k slot k.
    const int n = 40;
    const QString day = QDate::currentDate().addDays(-1).toString(QStringLiteral("dd.MM.yyyy"));
    QStringList subscribers, slotRows, lines;
    for (int id = 1; id <= n; ++id) {
        subscribers << QStringLiteral("(%1, 'A%1', 1, 100)").arg(id);
        slotRows << QStringLiteral("(%1, 1, %2)").arg(n + 1 - id).arg(id);
        lines << QStringLiteral("%1;%1,00;%2").arg(id).arg(day);
    }
    exec(QStringLiteral("insert into abons (Id, Name1, `lock`, money) values ") + subscribers.join(u','));
    exec(QStringLiteral("insert into svobodnie_mesta (Id_mesta, zanyat, id_abona) values ") + slotRows.join(u','));
    const QString path = dir_.filePath(QStringLiteral("bank.txt"));
    writePrivateFile(path, lines.join(u'\n') + u'\n');

    ScriptedDialogs dialogs;
    dialogs.file(path);
    Datasets::shared().openAll();
    ProgramRun reload;
    {
        SubscriberRegister reg(Datasets::shared());
        FileImports imports(reg);
        imports.setLinesPerFlush(5);
        imports.lineBegins = [&](int line) {
            if (line == n / 2 + 1)
                reload = runProgram(dir_.path(), {QStringLiteral("--login-file"), loginFile_, QStringLiteral("reload")});
        };
        imports.importPayments();
    }
    ASSERT_EQ(reload.exitCode, admin::kOk) << reload.err.toStdString();
    EXPECT_EQ(dialogs.messages(),
              QStringList{QStringLiteral("Операция завершена. Записано строк: 40 из 40. Кодировка файла: UTF-8.")});
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from svobodnie_mesta where zanyat = 1 and Id_mesta = id_abona")).toInt(), n);

    // The queue: the reload's record of each subscriber, then the records of the payments booked after it.
    const QStringList queue = rows(QStringLiteral("select n_Rec, n_mesta, count_mest, balans from zadaniya order by id"));
    ASSERT_EQ(queue.size(), n + n / 2);
    for (int id = n / 2 + 1; id <= n; ++id)
        EXPECT_EQ(queue[n + id - n / 2 - 1], QStringLiteral("%1|%1|%2|%3").arg(id).arg(n).arg(100 + id * 100));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from zadaniya z where not exists (select 1 from svobodnie_mesta s where "
                                    "s.zanyat = 1 and s.Id_mesta = z.n_mesta and s.id_abona = z.n_Rec)"))
                  .toInt(),
              0);
}

}  // namespace
}  // namespace kavrin::test
