// The backup with stand-in `mysqldump` and `rar` programs written into a scratch working directory, and once
// with the real `mysqldump` against the test server.
#include "BillingFixture.h"
#include "billing/Backup.h"
#include "common/Clock.h"
#include "support/ScriptedDialogs.h"
#include "support/TestDatabase.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kavrin::test {
namespace {

const QString kBase = QStringLiteral("kavrin_mysql_backup_05.03.2010");

class BackupTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        work_ = QDir(dir_.path());
        clock_.set(QDateTime(QDate(2010, 3, 5), QTime(12, 0)));
        Clock::install(&clock_);
        // The programs are looked for on PATH as well: hide the real ones.
        savedPath_ = qgetenv("PATH");
        qputenv("PATH", "/nonexistent");
    }
    void TearDown() override {
        qputenv("PATH", savedPath_);
        Clock::install(nullptr);
    }

    void script(const QString& name, const QString& body) {
        QFile f(work_.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(("#!/bin/sh\n" + body + "\n").toUtf8());
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // A dumper that prints its arguments and what its option file holds, so both can be checked.
    void fakeDumper(const QString& extra = {}) {
        script(QStringLiteral("mysqldump"),
               QStringLiteral("echo \"args: $*\" > dump_args.txt\n"
                              "/bin/cat \"${1#--defaults-extra-file=}\" >> dump_args.txt\n"
                              "/usr/bin/stat -c %a \"${1#--defaults-extra-file=}\" >> dump_args.txt\n"
                              "echo \"${1#--defaults-extra-file=}\" > option_file.txt\n") +
                   (extra.isEmpty() ? QStringLiteral("echo \"-- dump $$\"") : extra));
    }
    // An archiver that "packs" by copying: rar a <archive> <file>.
    void fakeArchiver() { script(QStringLiteral("rar"), QStringLiteral("[ \"$1\" = a ] && /bin/cp \"$3\" \"$2\"")); }

    Backup backup() {
        Backup b(DumpLogin{QStringLiteral("oper"), QStringLiteral("db.local"), QStringLiteral("s3cret \"x\""), 3307}, work_);
        b.showTask = [this](const QString& t) { tasks_ << t; };
        b.hideTask = [this] { tasks_ << QStringLiteral("hidden"); };
        return b;
    }
    QString read(const QString& path) {
        QFile f(work_.filePath(path));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    QStringList folder() { return QDir(work_.filePath(Backup::folderName())).entryList(QDir::Files); }

    QTemporaryDir dir_;
    QDir work_;
    ManualClock clock_;
    ScriptedDialogs dialogs_;
    QStringList tasks_;
    QByteArray savedPath_;
};

TEST_F(BackupTest, DumpIsArchivedIntoTheFolderAndThePasswordStaysOffTheCommandLine) {
    fakeDumper();
    fakeArchiver();
    EXPECT_EQ(backup().Button10Click(), Backup::Archived);
    EXPECT_EQ(dialogs_.texts(), QStringList());
    EXPECT_EQ(tasks_, (QStringList{QStringLiteral("Задача: BackUP"), QStringLiteral("hidden")}));
    EXPECT_EQ(folder(), QStringList{kBase + QStringLiteral(".rar")});
    EXPECT_FALSE(work_.exists(kBase + QStringLiteral(".sql")));
    EXPECT_FALSE(work_.exists(kBase + QStringLiteral(".rar")));
    EXPECT_TRUE(read(Backup::folderName() + QLatin1Char('/') + kBase + QStringLiteral(".rar")).startsWith(QStringLiteral("-- dump")));

    const QString args = read(QStringLiteral("dump_args.txt"));
    EXPECT_TRUE(args.contains(QStringLiteral(" -uoper -P3307 -hdb.local kavrin\n"))) << args.toStdString();
    EXPECT_FALSE(args.section(QLatin1Char('\n'), 0, 0).contains(QStringLiteral("s3cret")));
    EXPECT_TRUE(args.contains(QStringLiteral("[client]\npassword=\"s3cret \\\"x\\\"\"\n"))) << args.toStdString();
    EXPECT_TRUE(args.contains(QStringLiteral("\n600\n"))) << args.toStdString();  // readable by its owner only
    EXPECT_FALSE(QFile::exists(read(QStringLiteral("option_file.txt")).trimmed()));  // removed afterwards
}

TEST_F(BackupTest, SecondBackupOfTheDayReplacesTheFirst) {
    fakeDumper(QStringLiteral("echo first"));
    fakeArchiver();
    ASSERT_EQ(backup().Button10Click(), Backup::Archived);
    fakeDumper(QStringLiteral("echo second"));
    ASSERT_EQ(backup().Button10Click(), Backup::Archived);
    EXPECT_EQ(folder(), QStringList{kBase + QStringLiteral(".rar")});
    EXPECT_EQ(read(Backup::folderName() + QLatin1Char('/') + kBase + QStringLiteral(".rar")), QStringLiteral("second\n"));
}

TEST_F(BackupTest, WithoutRarTheDumpIsGzippedIntoTheFolderWithoutAQuestion) {
    fakeDumper(QStringLiteral("echo '-- dump of kavrin'"));
    const QString gzip = QStandardPaths::findExecutable(QStringLiteral("gzip"), {QStringLiteral("/usr/bin"), QStringLiteral("/bin")});
    ASSERT_FALSE(gzip.isEmpty());
    ASSERT_TRUE(QFile::link(gzip, work_.filePath(QStringLiteral("gzip"))));
    Backup b = backup();
    EXPECT_EQ(b.Button10Click(), Backup::Compressed);
    EXPECT_EQ(dialogs_.texts(), QStringList());
    const QString packed = kBase + QStringLiteral(".sql.gz");
    EXPECT_EQ(folder(), QStringList{packed});
    EXPECT_FALSE(work_.exists(kBase + QStringLiteral(".sql")));
    EXPECT_EQ(b.savedFile(), work_.absoluteFilePath(Backup::folderName() + QLatin1Char('/') + packed));
    EXPECT_EQ(b.savedText(), QStringLiteral("Резервная копия базы сохранена: ") + b.savedFile());
    QProcess unpack;
    unpack.start(gzip, {QStringLiteral("-dc"), b.savedFile()});
    ASSERT_TRUE(unpack.waitForFinished());
    EXPECT_EQ(unpack.readAllStandardOutput(), QByteArray("-- dump of kavrin\n"));
}

TEST_F(BackupTest, WithoutAnyCompressorThePlainDumpIsKept) {
    fakeDumper();
    EXPECT_EQ(backup().Button10Click(), Backup::Unpacked);
    EXPECT_EQ(dialogs_.messages(), QStringList{QStringLiteral("Файл rar не найден. Поместите его в папку с программой или "
                                                              "в один из каталогов PATH.")});
    EXPECT_EQ(folder(), QStringList{kBase + QStringLiteral(".sql")});
    EXPECT_FALSE(work_.exists(kBase + QStringLiteral(".sql")));
}

TEST_F(BackupTest, ArchiverThatMakesNoArchiveLeavesTheDumpInTheFolder) {
    fakeDumper();
    script(QStringLiteral("rar"), QStringLiteral("exit 3"));
    EXPECT_EQ(backup().Button10Click(), Backup::Unpacked);
    EXPECT_EQ(dialogs_.messages(), QStringList{QStringLiteral("Внимание! Архиватор не создал архив. Резервная копия "
                                                              "сохранена без упаковки: db_backUP/") + kBase + ".sql"});
    EXPECT_EQ(folder(), QStringList{kBase + QStringLiteral(".sql")});
}

TEST_F(BackupTest, WithoutDumperNothingHappens) {
    fakeArchiver();
    EXPECT_EQ(backup().Button10Click(), Backup::DumperMissing);
    EXPECT_EQ(dialogs_.messages(), QStringList{QStringLiteral("Файл mysqldump не найден. Поместите его в папку с "
                                                              "программой или в один из каталогов PATH.")});
    EXPECT_TRUE(tasks_.isEmpty());
    EXPECT_FALSE(work_.exists(Backup::folderName()));
}

TEST_F(BackupTest, FailedOrEmptyDumpIsAFailedBackup) {
    struct {
        const char* name;
        QString body;
        QString message;
    } cases[] = {
        {"exit code", QStringLiteral("echo partial; echo 'Access denied' >&2; exit 2"),
         QStringLiteral("Ошибка! Резервная копия базы не создана: программа mysqldump завершилась с ошибкой (код 2).\n"
                        "Access denied")},
        {"empty", QStringLiteral(":"),
         QStringLiteral("Ошибка! Резервная копия базы не создана: программа mysqldump не выдала данных.")},
    };
    fakeArchiver();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs_.clear();
        fakeDumper(c.body);
        EXPECT_EQ(backup().Button10Click(), Backup::Failed);
        EXPECT_EQ(dialogs_.messages(), QStringList{c.message});
        EXPECT_EQ(folder(), QStringList());
        EXPECT_FALSE(work_.exists(kBase + QStringLiteral(".sql")));
    }
}

TEST_F(BackupTest, SystemErrorIsExplainedInRussianWithTheOriginalAfterIt) {
    fakeDumper();
    ASSERT_TRUE(work_.mkdir(kBase + QStringLiteral(".sql")));  // the dump file's place is taken by a folder
    EXPECT_EQ(backup().Button10Click(), Backup::Failed);
    ASSERT_EQ(dialogs_.messages().size(), 1);
    const QString text = dialogs_.messages().constFirst();
    EXPECT_TRUE(text.startsWith(QStringLiteral("Ошибка! Резервная копия базы не создана: не удалось создать файл ") +
                                work_.filePath(kBase + QStringLiteral(".sql")) +
                                QStringLiteral(". Проверьте, что путь указан верно, диск доступен и у программы есть "
                                               "права на запись, и повторите действие.\n\nСообщение системы: ")))
        << text.toStdString();
    EXPECT_GT(text.section(QStringLiteral("Сообщение системы: "), 1).size(), 0);
}

TEST(BackupName, DateWithSlashesStillMakesAFileName) {
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QString name = Backup::baseName(QDate(2010, 3, 5));
    QLocale::setDefault(saved);
    EXPECT_FALSE(name.contains(QLatin1Char('/'))) << name.toStdString();
    EXPECT_TRUE(name.startsWith(QStringLiteral("kavrin_mysql_backup_3-5-"))) << name.toStdString();
}

class RealDumpTest : public DatabaseTest {};

// What a restore must bring back whole: the register and the money journal.
QString contents() {
    QStringList rows;
    for (const char* table : {"abons", "prihod_rashod", "svobodnie_mesta"}) {
        QSqlQuery q = exec(QStringLiteral("checksum table %1").arg(QLatin1String(table)));
        if (q.next()) rows << QLatin1String(table) + QLatin1Char('=') + q.value(1).toString();
        rows << scalar(QStringLiteral("select count(*) from %1").arg(QLatin1String(table))).toString();
    }
    return rows.join(QLatin1Char(' '));
}

// Loads an SQL file (plain, or gzip-compressed) into `kavrin` with the mariadb client, as an operator would.
void restore(const QString& file) {
    const DbParams p = testDbParams();
    QProcess unpack, client;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MYSQL_PWD"), p.password);
    client.setProcessEnvironment(env);
    unpack.setStandardOutputProcess(&client);
    client.start(QStringLiteral("mariadb"), {QStringLiteral("--no-defaults"), QStringLiteral("-h") + p.host,
                                             QStringLiteral("-P%1").arg(p.port), QStringLiteral("-u") + p.user,
                                             QStringLiteral("kavrin")});
    if (file.endsWith(QLatin1String(".gz"))) unpack.start(QStringLiteral("gzip"), {QStringLiteral("-dc"), file});
    else unpack.start(QStringLiteral("cat"), {file});
    ASSERT_TRUE(unpack.waitForFinished(120000));
    ASSERT_TRUE(client.waitForFinished(120000));
    ASSERT_EQ(client.exitCode(), 0) << client.readAllStandardError().toStdString();
}

TEST_F(RealDumpTest, BackupRestoresIntoAnEmptyDatabaseWithRegisterAndJournalWhole) {
    const QString real = QStandardPaths::findExecutable(QStringLiteral("mysqldump"));
    if (real.isEmpty()) GTEST_SKIP() << "mysqldump is not installed";
    runSqlFile(QSqlDatabase::database(), sourcePath(QStringLiteral("sql/sample.sql")));
    exec(QStringLiteral("insert into street (Name_Street) values ('Пушкинская')"));
    exec(QStringLiteral("insert into prihod_rashod (id_abona, tip_operacii, kanals_count, summa, posle_oplati, date) values "
                        "(5, 1, 3, 10050, 25050, '2010-03-04 10:00:00'), (9, 2, 2, -2500, -5000, '2010-03-05 00:00:01')"));
    const QString before = contents();

    QTemporaryDir dir;
    QDir work(dir.path());
    ManualClock clock(QDateTime(QDate(2010, 3, 5), QTime(12, 0)));
    Clock::install(&clock);
    ScriptedDialogs dialogs;
    const DbParams p = testDbParams();
    Backup backup(DumpLogin{p.user, p.host, p.password, p.port}, work);
    const Backup::Outcome outcome = backup.Button10Click();
    Clock::install(nullptr);
    ASSERT_NE(outcome, Backup::Failed) << dialogs.messages().join('\n').toStdString();
    if (outcome == Backup::Archived) GTEST_SKIP() << "rar packed the dump; restoring a rar archive is not tried here";
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join('\n').toStdString();
    ASSERT_TRUE(QFile::exists(backup.savedFile())) << backup.savedFile().toStdString();

    exec(QStringLiteral("DROP DATABASE kavrin"));
    exec(QStringLiteral("CREATE DATABASE kavrin CHARACTER SET utf8mb4"));
    exec(QStringLiteral("USE kavrin"));
    ASSERT_EQ(scalar(QStringLiteral("select count(*) from information_schema.tables where table_schema='kavrin'")).toInt(), 0);
    restore(backup.savedFile());
    EXPECT_EQ(contents(), before);
    EXPECT_EQ(scalar(QStringLiteral("select Name_Street from street where Name_Street='Пушкинская'")).toString(),
              QStringLiteral("Пушкинская"));
}

}  // namespace
}  // namespace kavrin::test
