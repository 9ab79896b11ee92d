// The way back from a backup, with the real mysqldump and mysql client against the test server: a backup, a
// change, a restore brings every table back; "Нет" changes nothing; a file that is no backup is refused.
#include "billing/Backup.h"
#include "billing/Restore.h"
#include "common/Clock.h"
#include "support/ScriptedDialogs.h"
#include "support/TestDatabase.h"

#include <QFile>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kavrin::test {
namespace {

// Every table of the database with its row count and checksum.
QString everyTable() {
    // Base tables of schema kavrin, in name order, so two snapshots compare line by line.
    QStringList tables;
    QSqlQuery names = exec(QStringLiteral("select table_name from information_schema.tables where "
                                          "table_schema='kavrin' and table_type='BASE TABLE' order by table_name"));
    while (names.next()) tables << names.value(0).toString();
    QStringList rows;
    for (const QString& t : tables) {
        // CHECKSUM TABLE returns the table name and then the checksum, so value(1) is the
        // checksum. If no row comes back, the checksum part is left empty.
        QSqlQuery q = exec(QStringLiteral("checksum table `%1`").arg(t));
        // Each line reads "table=checksum/rowcount". Two snapshots match only if every table has
        // the same content and the same number of rows.
        rows << t + u'=' + (q.next() ? q.value(1).toString() : QString()) + u'/' +
                    scalar(QStringLiteral("select count(*) from `%1`").arg(t)).toString();
    }
    return rows.join(u'\n');
}

class RestoreTest : public DatabaseTest {
protected:
    // When either client is missing, the test is skipped before the database fixture is set up.
    // TearDown still runs and only uninstalls the clock.
    void SetUp() override {
        if (QStandardPaths::findExecutable(QStringLiteral("mysqldump")).isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("mysql")).isEmpty())
            GTEST_SKIP() << "mysqldump or mysql is not installed";
        DatabaseTest::SetUp();
        ASSERT_TRUE(dir_.isValid());
        work_ = QDir(dir_.path());
        // A fixed time, so whatever Backup and Restore read from Clock is the same on every run.
        // TearDown removes it again with nullptr.
        clock_.set(QDateTime(QDate(2026, 12, 12), QTime(23, 0)));
        Clock::install(&clock_);
        // Rows with Cyrillic text in several related tables, so a restore that drops rows or
        // alters text shows up in a checksum.
        exec("insert into street (Id, Name_Street) values (1, 'Садовая'), (2, 'Лесная')");
        exec("insert into abons (Id, Name1, N_Street, `lock`, money) values (1, 'Иванов', 1, 1, 1250), (2, 'Петров', 2, 0, -75)");
        exec("insert into svobodnie_mesta (Id_mesta, zanyat, id_abona) values (1, 1, 1)");
        exec("insert into prihod_rashod (id_abona, tip_operacii, summa, posle_oplati) values (1, 1, 1250, 1250)");
        exec("insert into kanals (NStream, kan_0, kod_0, cena_0) values (1, 'Кино', 1, 300)");
    }
    void TearDown() override { Clock::install(nullptr); }

    DumpLogin login() const {
        const DbParams p = testDbParams();
        return DumpLogin{p.user, p.host, p.password, p.port};
    }
    QString backupNow() {
        Backup b(login(), work_);
        // The backup must report Compressed; otherwise the dialog texts are printed to explain
        // why. The path of the file made is returned.
        EXPECT_EQ(b.Button10Click(), Backup::Compressed) << dialogs_.texts().join('\n').toStdString();
        return b.savedFile();
    }
    // An update, a delete, an insert and a whole-table delete, so the restore has to undo each
    // kind of change.
    void change() {
        exec("update abons set money = 0, Name1 = 'Сидоров' where Id = 1");
        exec("delete from street where Id = 2");
        exec("insert into prihod_rashod (id_abona, tip_operacii, summa, posle_oplati) values (2, 1, 500, 425)");
        exec("delete from kanals");
    }
    // Files in the backup folder sorted by name, used to count backups and to see that none were
    // added.
    QStringList folder() { return QDir(work_.filePath(Backup::folderName())).entryList(QDir::Files, QDir::Name); }

    QTemporaryDir dir_;
    QDir work_;
    ManualClock clock_;
    ScriptedDialogs dialogs_;
};

TEST_F(RestoreTest, BackupChangeRestoreBringsEveryTableBack) {
    const QString before = everyTable();
    const QString file = backupNow();
    change();
    const QString changed = everyTable();
    // Without a visible change, equality after the restore would prove nothing.
    ASSERT_NE(changed, before);

    // Programs of the same names in the working folder never run: they would read the password.
    const QString marker = work_.filePath(QStringLiteral("impostor-ran"));
    // Each fake is a shell script that creates the marker file if it is run. The marker must be
    // absent afterwards, so Restore may not pick its tools from the working folder.
    for (const QString& name : {QStringLiteral("mariadb"), QStringLiteral("mysql"), QStringLiteral("gzip")}) {
        QFile fake(work_.filePath(name));
        ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
        fake.write(QStringLiteral("#!/bin/sh\ntouch '%1'\n").arg(marker).toUtf8());
        fake.close();
        fake.setPermissions(fake.permissions() | QFileDevice::ExeOwner);
    }

    dialogs_.answer(Answer::Yes);
    Restore r(login(), work_);
    EXPECT_EQ(r.run(file), Restore::Restored) << dialogs_.texts().join('\n').toStdString();
    EXPECT_EQ(everyTable(), before);
    EXPECT_FALSE(QFileInfo::exists(marker));

    // One dialog only, the question. A successful restore shows no further message.
    ASSERT_EQ(dialogs_.calls().size(), 1u);
    const DialogCall& q = dialogs_.calls()[0];
    // The question defaults to No, so a stray Enter does not restore.
    EXPECT_EQ(q.buttons, Buttons::YesNoDefaultNo);
    EXPECT_TRUE(q.text.startsWith("Восстановить базу из резервной копии?\n\nФайл: " + QFileInfo(file).fileName() +
                                  "\nСделана: "))
        << q.text.toStdString();
    // The state before the restore is a backup of its own beside the one restored from.
    EXPECT_EQ(folder().size(), 2) << folder().join(' ').toStdString();
    // The state just before the restore was saved as its own file, separate from the source file,
    // and the source survives.
    EXPECT_NE(r.safetyBackup(), file);
    EXPECT_TRUE(QFileInfo::exists(file));
    dialogs_.answer(Answer::Yes);
    // Restoring that safety backup brings back the changed state, which proves it captured every
    // table.
    EXPECT_EQ(Restore(login(), work_).run(r.safetyBackup()), Restore::Restored);
    EXPECT_EQ(everyTable(), changed);
}

// Declining must change no table and leave the folder exactly as it was, so no safety backup is
// made before the answer.
TEST_F(RestoreTest, NoChangesNothingAndMakesNoBackup) {
    const QString file = backupNow();
    change();
    const QString changed = everyTable();
    const QStringList files = folder();
    dialogs_.answer(Answer::No);
    EXPECT_EQ(Restore(login(), work_).run(file), Restore::Declined);
    EXPECT_EQ(everyTable(), changed);
    EXPECT_EQ(folder(), files);
}

TEST_F(RestoreTest, AFileThatIsNoBackupIsRefusedWithoutAQuestion) {
    const QString changed = everyTable();
    // Two kinds of non-backup: plain SQL in a .sql file, and bytes that are not gzip in a .sql.gz
    // file.
    for (const QByteArray& content : {QByteArray("drop table abons;\n"), QByteArray("not gzip at all")}) {
        dialogs_.clear();
        QFile f(work_.filePath(content.startsWith("drop") ? "other.sql" : "broken.sql.gz"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        // Each is refused with a single Message dialog and no question.
        EXPECT_EQ(Restore(login(), work_).run(f.fileName()), Restore::Failed);
        ASSERT_EQ(dialogs_.calls().size(), 1u);
        EXPECT_EQ(dialogs_.calls()[0].kind, DialogCall::Message);
        EXPECT_TRUE(dialogs_.calls()[0].text.startsWith("Ошибка! База не восстановлена: ")) << dialogs_.calls()[0].text.toStdString();
    }
    // The drop statement never ran, and the folder is still empty, so a refused file gets no
    // safety backup either.
    EXPECT_EQ(everyTable(), changed);
    EXPECT_TRUE(folder().isEmpty());
}

}  // namespace
}  // namespace kavrin::test
