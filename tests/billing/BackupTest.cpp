// The backup with stand-in `mysqldump` and `rar` programs written into a scratch working directory, and once
// with the real `mysqldump` against the test server.
#include "BillingFixture.h"
#include "billing/Backup.h"
#include "common/Clock.h"
#include "support/ScriptedDialogs.h"
#include "support/TestDatabase.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace kavrin::test {
namespace {

// The base name Backup is expected to give for the fixture clock's 05.03.2010 12:00:00, written as
// dd.MM.yyyy_HH-mm-ss.
const QString kBase = QStringLiteral("kavrin_mysql_backup_05.03.2010_12-00-00");
// The completion mark every working fake dumper ends with. A dump missing it is rejected, as the
// cut-short case shows.
const QString kComplete = QStringLiteral("echo '-- Dump completed on 2010-03-05 12:00:00'");

// Two scratch folders are used: dir_ as the working folder, and binDir_ as the only folder the
// backup takes programs from. The manual clock fixes the file names.
class BackupTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        ASSERT_TRUE(binDir_.isValid());
        work_ = QDir(dir_.path());
        bin_ = QDir(binDir_.path());
        clock_.set(QDateTime(QDate(2010, 3, 5), QTime(12, 0)));
        Clock::install(&clock_);
    }
    void TearDown() override { Clock::install(nullptr); }

    // A program in the folder the backup takes its programs from (or in `where`).
    void script(const QString& name, const QString& body, const QDir* where = nullptr) {
        // Writes into bin_ unless where is given. The shebang is added and the file is made
        // readable, writable and executable by its owner only.
        QFile f((where ? *where : bin_).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(("#!/bin/sh\n" + body + "\n").toUtf8());
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // A dumper that notes its arguments and what its option file holds (beside the program), then dumps.
    void fakeDumper(const QString& body = {}) {
        // The fake dumper writes its argument line first, then the option file named in its first
        // argument, then that file's octal mode. A second note keeps the option file's path so the
        // test can later check it was removed.
        const QString notes = bin_.filePath(QStringLiteral("dump_args.txt"));
        script(QStringLiteral("mysqldump"),
               QStringLiteral("echo \"args: $*\" > '%1'\n"
                              "/bin/cat \"${1#--defaults-extra-file=}\" >> '%1'\n"
                              "/usr/bin/stat -c %a \"${1#--defaults-extra-file=}\" >> '%1'\n"
                              "echo \"${1#--defaults-extra-file=}\" > '%2'\n")
                       .arg(notes, bin_.filePath(QStringLiteral("option_file.txt"))) +
                   (body.isEmpty() ? QStringLiteral("echo \"-- dump $$\"\n") + kComplete : body));
    }
    // An archiver that "packs" by copying: rar a <archive> <file>.
    void fakeArchiver() { script(QStringLiteral("rar"), QStringLiteral("[ \"$1\" = a ] && /bin/cp \"$3\" \"$2\"")); }
    // A symlink to the system gzip makes gzip the only compressor in the program folder.
    void linkGzip() {
        const QString gzip = QStandardPaths::findExecutable(QStringLiteral("gzip"), {QStringLiteral("/usr/bin"), QStringLiteral("/bin")});
        ASSERT_FALSE(gzip.isEmpty());
        ASSERT_TRUE(QFile::link(gzip, bin_.filePath(QStringLiteral("gzip"))));
    }

    // programDirs holds only bin_, so no other folder can supply mysqldump or rar. showTask and
    // hideTask append to tasks_ in call order.
    Backup backup() {
        Backup b(DumpLogin{QStringLiteral("oper"), QStringLiteral("db.local"), QStringLiteral("s3cret \"x\""), 3307}, work_);
        b.programDirs = {bin_.absolutePath()};
        b.showTask = [this](const QString& t) { tasks_ << t; };
        b.hideTask = [this] { tasks_ << QStringLiteral("hidden"); };
        return b;
    }
    static unsigned mode(const QString& path) {
        struct stat st {};
        // A failed stat gives 01000, which no mode masked with 0777 can equal, so a missing file
        // fails every mode check.
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 0777 : 01000;
    }
    static QString read(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    QString saved(const QString& name) { return work_.filePath(Backup::folderName() + QLatin1Char('/') + name); }
    QStringList folder() { return QDir(work_.filePath(Backup::folderName())).entryList(QDir::Files); }

    QTemporaryDir dir_, binDir_;
    QDir work_, bin_;
    ManualClock clock_;
    ScriptedDialogs dialogs_;
    QStringList tasks_;
};

TEST_F(BackupTest, DumpIsArchivedIntoAPrivateFolderAndThePasswordStaysOffTheCommandLine) {
    fakeDumper();
    fakeArchiver();
    EXPECT_EQ(backup().Button10Click(), Backup::Archived);
    EXPECT_EQ(dialogs_.texts(), QStringList());
    EXPECT_EQ(tasks_, (QStringList{QStringLiteral("Задача: BackUP"), QStringLiteral("hidden")}));
    EXPECT_EQ(folder(), QStringList{kBase + QStringLiteral(".rar")});
    // The fake archiver copies, so the archive starts with the fake dump's "-- dump" line.
    EXPECT_TRUE(read(saved(kBase + QStringLiteral(".rar"))).startsWith(QStringLiteral("-- dump")));
    EXPECT_EQ(mode(saved(kBase + QStringLiteral(".rar"))), 0600);
    EXPECT_EQ(mode(work_.filePath(Backup::folderName())), 0700);

    const QString args = read(bin_.filePath(QStringLiteral("dump_args.txt")));
    // The first note line holds the user, port, host and database on the command line.
    EXPECT_TRUE(args.contains(QStringLiteral(" -uoper -P3307 -hdb.local kavrin\n"))) << args.toStdString();
    // The password is absent from the argument line; it reaches the dumper only through the option
    // file.
    EXPECT_FALSE(args.section(QLatin1Char('\n'), 0, 0).contains(QStringLiteral("s3cret")));
    // In the option file the password is quoted, with its inner quotes escaped by backslashes.
    EXPECT_TRUE(args.contains(QStringLiteral("[client]\npassword=\"s3cret \\\"x\\\"\"\n"))) << args.toStdString();
    EXPECT_TRUE(args.contains(QStringLiteral("\n600\n"))) << args.toStdString();  // readable by its owner only
    EXPECT_FALSE(QFile::exists(read(bin_.filePath(QStringLiteral("option_file.txt"))).trimmed()));  // removed afterwards
}

TEST_F(BackupTest, TwoBackupsOfOneDayAreTwoFiles) {
    fakeDumper(QStringLiteral("echo first; ") + kComplete);
    fakeArchiver();
    ASSERT_EQ(backup().Button10Click(), Backup::Archived);
    fakeDumper(QStringLiteral("echo second; ") + kComplete);
    // A second backup in the same second gets the _2 suffix instead of overwriting the first.
    ASSERT_EQ(backup().Button10Click(), Backup::Archived);  // the same second
    clock_.set(QDateTime(QDate(2010, 3, 5), QTime(18, 30, 5)));
    ASSERT_EQ(backup().Button10Click(), Backup::Archived);
    // entryList sorts by name, which puts the files in this order.
    EXPECT_EQ(folder(), (QStringList{kBase + QStringLiteral(".rar"), kBase + QStringLiteral("_2.rar"),
                                     QStringLiteral("kavrin_mysql_backup_05.03.2010_18-30-05.rar")}));
    EXPECT_TRUE(read(saved(kBase + QStringLiteral(".rar"))).startsWith(QStringLiteral("first\n")));
    EXPECT_TRUE(read(saved(kBase + QStringLiteral("_2.rar"))).startsWith(QStringLiteral("second\n")));
}

TEST_F(BackupTest, ProgramsOfTheWorkingFolderOrPathNeverRun) {
    // A planted dumper in the working folder (and first on PATH) would read the password and hand back anything.
    script(QStringLiteral("mysqldump"), QStringLiteral("cat \"${1#--defaults-extra-file=}\" > stolen.txt; echo 33-bytes-of-nothing"), &work_);
    const QByteArray savedPath = qgetenv("PATH");
    // The working folder is put first on PATH; the backup must still look only in programDirs.
    qputenv("PATH", work_.absolutePath().toUtf8() + ':' + savedPath);
    const Backup::Outcome outcome = backup().Button10Click();
    // PATH is restored before any check, so a failing check leaves later tests the original PATH.
    qputenv("PATH", savedPath);
    // Nothing found in bin_ makes DumperMissing. The planted script never runs, no task is shown,
    // and no backup folder is made.
    EXPECT_EQ(outcome, Backup::DumperMissing);
    EXPECT_EQ(dialogs_.messages(), QStringList{QStringLiteral("Файл mysqldump не найден в ") + bin_.absolutePath() +
                                               QStringLiteral(". Установите пакет mariadb-client.")});
    EXPECT_FALSE(work_.exists(QStringLiteral("stolen.txt")));
    EXPECT_TRUE(tasks_.isEmpty());
    EXPECT_FALSE(work_.exists(Backup::folderName()));
}

TEST_F(BackupTest, WithoutRarTheDumpIsGzippedIntoTheFolderWithoutAQuestion) {
    fakeDumper(QStringLiteral("echo '-- dump of kavrin'; ") + kComplete);
    linkGzip();
    Backup b = backup();
    EXPECT_EQ(b.Button10Click(), Backup::Compressed);
    EXPECT_EQ(dialogs_.texts(), QStringList());
    const QString packed = kBase + QStringLiteral(".sql.gz");
    EXPECT_EQ(folder(), QStringList{packed});
    // savedFile is absolute, and savedText quotes that same path.
    EXPECT_EQ(b.savedFile(), QFileInfo(saved(packed)).absoluteFilePath());
    EXPECT_EQ(b.savedText(), QStringLiteral("Резервная копия базы сохранена: ") + b.savedFile());
    EXPECT_EQ(mode(b.savedFile()), 0600);
    QProcess unpack;
    unpack.start(QStringLiteral("/bin/gzip"), {QStringLiteral("-dc"), b.savedFile()});
    ASSERT_TRUE(unpack.waitForFinished());
    // Decompressing gives back the dump's exact bytes, completion mark included.
    EXPECT_EQ(unpack.readAllStandardOutput(), QByteArray("-- dump of kavrin\n-- Dump completed on 2010-03-05 12:00:00\n"));
}

TEST_F(BackupTest, WithoutAnyCompressorThePlainDumpIsKept) {
    fakeDumper();
    // With neither rar nor gzip in bin_, the plain .sql is kept and the message says so.
    EXPECT_EQ(backup().Button10Click(), Backup::Unpacked);
    EXPECT_EQ(dialogs_.messages(), QStringList{QStringLiteral("Файл rar не найден в ") + bin_.absolutePath() +
                                               QStringLiteral(". Резервная копия сохранена без упаковки.")});
    EXPECT_EQ(folder(), QStringList{kBase + QStringLiteral(".sql")});
}

TEST_F(BackupTest, ArchiverThatMakesNoArchiveLeavesTheDumpInTheFolder) {
    fakeDumper();
    script(QStringLiteral("rar"), QStringLiteral("exit 3"));
    // rar exits 3 and writes nothing, so the dump stays as .sql. The warning names its path
    // relative to the working folder.
    EXPECT_EQ(backup().Button10Click(), Backup::Unpacked);
    EXPECT_EQ(dialogs_.messages(), QStringList{QStringLiteral("Внимание! Архиватор не создал архив. Резервная копия "
                                                              "сохранена без упаковки: db_backUP/") + kBase + ".sql"});
    EXPECT_EQ(folder(), QStringList{kBase + QStringLiteral(".sql")});
}

TEST_F(BackupTest, FailedEmptyOrUnfinishedDumpIsAFailedBackup) {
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
        {"cut short", QStringLiteral("echo 'CREATE TABLE abons (Id INT);'; echo 'INSERT INTO abons VALUES (1'"),
         QStringLiteral("Ошибка! Резервная копия базы не создана: дамп базы оборван: в конце нет отметки о завершении.")},
    };
    fakeArchiver();
    // The dialogs are cleared before each case so every message list holds only that case's
    // message. An empty folder after each case shows that nothing partial is kept.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs_.clear();
        fakeDumper(c.body);
        EXPECT_EQ(backup().Button10Click(), Backup::Failed);
        EXPECT_EQ(dialogs_.messages(), QStringList{c.message});
        EXPECT_EQ(folder(), QStringList());
    }
}

TEST_F(BackupTest, FolderThatCannotBeMadeIsExplainedInRussian) {
    fakeDumper();
    // A plain file with the folder's name stops the folder from being made. The message names the
    // absolute path, and no task is shown.
    QFile blocker(work_.filePath(Backup::folderName()));  // a file where the folder should be
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_EQ(backup().Button10Click(), Backup::Failed);
    EXPECT_EQ(dialogs_.messages(),
              QStringList{QStringLiteral("Ошибка! Резервная копия базы не создана: не удалось создать папку ") +
                          QDir(work_.filePath(Backup::folderName())).absolutePath() +
                          QStringLiteral(". Проверьте, что путь указан верно, диск доступен и у программы есть права на "
                                         "запись, и повторите действие.")});
    EXPECT_TRUE(tasks_.isEmpty());
}

TEST(BackupName, DateWithSlashesStillMakesAFileName) {
    const QLocale saved;
    // Under the US English locale the short date format uses slashes. The expected "3-5-" prefix
    // shows they are replaced with dashes in the name.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QString name = Backup::baseName(QDateTime(QDate(2010, 3, 5), QTime(9, 7, 3)));
    // The saved locale is restored before the checks, so a failure does not leave other tests on
    // US English.
    QLocale::setDefault(saved);
    EXPECT_FALSE(name.contains(QLatin1Char('/'))) << name.toStdString();
    EXPECT_TRUE(name.startsWith(QStringLiteral("kavrin_mysql_backup_3-5-"))) << name.toStdString();
    EXPECT_TRUE(name.endsWith(QStringLiteral("_09-07-03"))) << name.toStdString();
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
    // The password goes through MYSQL_PWD, and --no-defaults keeps local option files out of the
    // load.
    env.insert(QStringLiteral("MYSQL_PWD"), p.password);
    client.setProcessEnvironment(env);
    // The unpack program's output is piped into the client's input: gzip -dc for .gz files, cat
    // otherwise.
    unpack.setStandardOutputProcess(&client);
    client.start(QStringLiteral("mariadb"), {QStringLiteral("--no-defaults"), QStringLiteral("-h") + p.host,
                                             QStringLiteral("-P%1").arg(p.port), QStringLiteral("-u") + p.user,
                                             QStringLiteral("kavrin")});
    if (file.endsWith(QLatin1String(".gz"))) unpack.start(QStringLiteral("gzip"), {QStringLiteral("-dc"), file});
    else unpack.start(QStringLiteral("cat"), {file});
    ASSERT_TRUE(unpack.waitForFinished(120000));
    ASSERT_TRUE(client.waitForFinished(120000));
    // Both processes get up to 120 s. A non-zero client exit fails the test with the client's
    // stderr.
    ASSERT_EQ(client.exitCode(), 0) << client.readAllStandardError().toStdString();
}

TEST_F(RealDumpTest, BackupRestoresIntoAnEmptyDatabaseWithRegisterAndJournalWhole) {
    const QString real = QStandardPaths::findExecutable(QStringLiteral("mysqldump"));
    // The test skips when there is no real mysqldump, since Backup here uses its default program
    // folders.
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
    // The clock is removed right after the backup, before any ASSERT could leave the test early
    // with it installed.
    Clock::install(nullptr);
    ASSERT_NE(outcome, Backup::Failed) << dialogs.messages().join('\n').toStdString();
    // Only plain or gzip output is restored here; a rar archive makes the test skip.
    if (outcome == Backup::Archived) GTEST_SKIP() << "rar packed the dump; restoring a rar archive is not tried here";
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join('\n').toStdString();
    ASSERT_TRUE(QFile::exists(backup.savedFile())) << backup.savedFile().toStdString();

    exec(QStringLiteral("DROP DATABASE kavrin"));
    // The database is rebuilt empty with utf8mb4. The emptiness check proves the restore alone
    // brings the tables back.
    exec(QStringLiteral("CREATE DATABASE kavrin CHARACTER SET utf8mb4"));
    exec(QStringLiteral("USE kavrin"));
    ASSERT_EQ(scalar(QStringLiteral("select count(*) from information_schema.tables where table_schema='kavrin'")).toInt(), 0);
    restore(backup.savedFile());
    EXPECT_EQ(contents(), before);
    // The Cyrillic street must come back unchanged, which checks the dump's character set end to
    // end.
    EXPECT_EQ(scalar(QStringLiteral("select Name_Street from street where Name_Street='Пушкинская'")).toString(),
              QStringLiteral("Пушкинская"));
}

}  // namespace
}  // namespace kavrin::test
