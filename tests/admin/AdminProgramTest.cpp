// kavrin-admin as the scheduler starts it: two at once charge once, a dry run writes nothing and foresees the
// real run, an import stops at a bad line keeping the lines before it, and the login is never taken from the
// command line or from a file others can read.
#include "AdminFixture.h"

#include <QDir>
#include <QRegularExpression>
#include <QSqlRecord>
#include <map>

namespace kavrin::test {
namespace {

// The tables a charge writes, as one list for CHECKSUM TABLE, so a dry run can be shown to change
// none of them.
const QString kChargeTables = QStringLiteral("abons, prihod_rashod, tmp_ot4et, spisanie, zadaniya, svobodnie_mesta, audit");

// Automatic daily charging without the coefficient or backup, last charged `days` days before the server's today.
void chargeDue(int days) {
    exec(QStringLiteral("update config set autospisanie=0, use_coef=0, use_auto_backup=0, billing_interval=1"));
    // The date is set relative to the server's CURDATE rather than the test clock, because the
    // charge runs in a separate process; `days` is the number of daily passes due.
    exec(QStringLiteral("update spisanie set date=CURDATE() - INTERVAL %1 DAY").arg(days));
}

// n subscribers on stream 1 (price 300 per channel), balances from 100 to 100 + 20 * n kopecks.
void manySubscribers(int n) {
    addStream(1, {{0, true, 300}, {1, true, 200}});
    QStringList values;
    // Each row is (Id, name, `lock` 1, money, `64_1`). For example id 1 gives money 120 with
    // `64_1` 2, and id 3 gives 160 with `64_1` 1.
    for (int id = 1; id <= n; ++id) values << QStringLiteral("(%1,'A%1',1,%2,%3)").arg(id).arg(100 + 20 * id).arg(id % 3 + 1);
    exec(QStringLiteral("insert into abons (Id, Name1, `lock`, money, `64_1`) values ") + values.join(u','));
}

QString checksums() {
    QStringList out;
    // CHECKSUM TABLE returns one row per table with the checksum in the second column; joining
    // them in table order gives one comparable string.
    for (QSqlQuery q = exec(QStringLiteral("CHECKSUM TABLE ") + kChargeTables); q.next();) out << q.value(1).toString();
    return out.join(u',');
}

// Both processes are started before either is waited on. Whichever takes the charging lock first
// charges and the other exits kChargeBusy or finds nothing due. Either way there is one new
// spisanie row, one charge row per subscriber and one CHARGE audit entry.
TEST_F(AdminTest, TwoChargesStartedTogetherChargeOnce) {
    manySubscribers(3000);
    chargeDue(1);
    QProcess first, second;
    startProgram(first, dir_.path(), {QStringLiteral("--login-file"), loginFile_, QStringLiteral("charge")});
    startProgram(second, dir_.path(), {QStringLiteral("--login-file"), loginFile_, QStringLiteral("charge")});
    const ProgramRun a = finishProgram(first);
    const ProgramRun b = finishProgram(second);

    for (const ProgramRun& r : {a, b}) EXPECT_TRUE(r.exitCode == admin::kOk || r.exitCode == admin::kChargeBusy) << r.err.toStdString();
    EXPECT_EQ(intOf(QStringLiteral("select count(*) from spisanie")), 2);
    // Only rows with tip_operacii 2 are counted here; the next check confirms that no subscriber
    // appears twice among all rows.
    EXPECT_EQ(intOf(QStringLiteral("select count(*) from prihod_rashod where tip_operacii=2")), 3000);
    EXPECT_EQ(intOf(QStringLiteral("select count(distinct id_abona) from prihod_rashod")), 3000);
    EXPECT_EQ(intOf(QStringLiteral("select count(*) from audit where action='CHARGE'")), 1);
}

// The dry run must leave every checksum unchanged and still write a non-empty xlsx. Its
// per-subscriber listing on stdout is then compared field for field with what a real run writes.
TEST_F(AdminTest, DryRunWritesNothingAndForeseesTheRealRun) {
    manySubscribers(40);
    chargeDue(2);  // two passes: the second charges only who the first left switched on
    const QString before = checksums();
    const QString xlsx = dir_.filePath(QStringLiteral("dry.xlsx"));
    const ProgramRun dry = runProgram(dir_.path(), {QStringLiteral("--login-file"), loginFile_, QStringLiteral("charge"),
                                                    QStringLiteral("--dry-run"), QStringLiteral("--xlsx"), xlsx});
    ASSERT_EQ(dry.exitCode, admin::kOk) << dry.err.toStdString();
    EXPECT_EQ(checksums(), before);
    EXPECT_GT(QFileInfo(xlsx).size(), 0);

    // Id, name, passes, taken, balance after, switched off — as the listing prints them.
    std::map<int, QString> foreseen;
    // Captures the id, skips the name, then captures passes, amount taken, balance after, and "да"
    // or "нет" (yes or no) for switched off.
    static const QRegularExpression line(QStringLiteral("^\\s*(\\d+)\\s+\\S+\\s+(\\d+)\\s+(\\S+)\\s+(\\S+)\\s+(да|нет)$"));
    for (const QString& l : dry.out.split(u'\n')) {
        const auto m = line.match(l);
        if (m.hasMatch()) foreseen[m.captured(1).toInt()] = QStringList{m.captured(2), m.captured(3), m.captured(4), m.captured(5)}.join(u'|');
    }
    // "проходов 2" (passes 2) in the summary confirms that both due days were foreseen.
    EXPECT_TRUE(dry.out.contains(QStringLiteral("проходов 2"))) << dry.out.toStdString();

    const ProgramRun real = runProgram(dir_.path(), {QStringLiteral("--login-file"), loginFile_, QStringLiteral("charge")});
    ASSERT_EQ(real.exitCode, admin::kOk) << real.err.toStdString();
    std::map<int, QString> happened;
    // The inner join keeps only subscribers with at least one movement. summa is negated so that
    // the amount taken appears positive, as in the listing.
    for (QSqlQuery q = exec(QStringLiteral(
             "select a.Id, count(*), -sum(p.summa), a.money, a.`lock` from abons a join prihod_rashod p on p.id_abona=a.Id "
             "group by a.Id"));
         q.next();) {
        // Converts hundredths to the listing's form: 'g' with 12 digits drops trailing zeros and
        // the point becomes a comma, so 120 gives "1,2" and 300 gives "3".
        const auto money = [](qint64 k) { return QString::number(k / 100.0, 'g', 12).replace(u'.', u','); };
        // A nonzero `lock` is written "нет" and zero is written "да", matching the listing's
        // switched-off column.
        happened[q.value(0).toInt()] = QStringList{q.value(1).toString(), money(q.value(2).toLongLong()),
                                                   money(q.value(3).toLongLong()), q.value(4).toInt() ? QStringLiteral("нет") : QStringLiteral("да")}
                                           .join(u'|');
    }
    EXPECT_EQ(foreseen.size(), 40u);
    // foreseen holds all 40 ids, so the maps can only be equal if every subscriber was charged at
    // least once and every field matches.
    EXPECT_EQ(foreseen, happened);
}

TEST_F(AdminTest, ImportOfPaymentsStopsAtTheBadLineWithTheEarlierOnesBooked) {
    for (int id : {1, 2, 3}) addSubscriber({.id = id, .money = 0, .lock = 0});
    exec(QStringLiteral("insert into svobodnie_mesta (Id_mesta, zanyat, id_abona) values (1,1,1),(2,1,2),(3,1,3)"));
    QFile f(dir_.filePath(QStringLiteral("payments.txt")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Lines are id;amount;date. The third line's amount is a word, not a number, so the import
    // stops there; subscriber 3's line after it is never reached.
    f.write("1;10,00;01.03.2024\n2;5,50;01.03.2024\n2;пять;01.03.2024\n3;7,00;01.03.2024\n");
    f.close();

    const ProgramRun r = runProgram(dir_.path(), {QStringLiteral("--login-file"), loginFile_, QStringLiteral("import"),
                                                  QStringLiteral("payments"), f.fileName()});
    EXPECT_EQ(r.exitCode, admin::kFailed);
    EXPECT_TRUE(r.err.startsWith(QStringLiteral("Строка 3: Ошибка"))) << r.err.toStdString();
    // A single newline means one error message only, with no further lines after the stop.
    EXPECT_EQ(r.err.count(u'\n'), 1) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("проведено платежей 2"))) << r.out.toStdString();
    // Amounts are stored in hundredths, so 10,00 is stored as 1000 and 5,50 as 550.
    EXPECT_EQ(rows(QStringLiteral("select id_abona, summa, date(date) from prihod_rashod order by nomer_operacii")),
              (QStringList{QStringLiteral("1|1000|2024-03-01"), QStringLiteral("2|550|2024-03-01")}));
    EXPECT_EQ(rows(QStringLiteral("select money from abons order by Id")),
              (QStringList{QStringLiteral("1000"), QStringLiteral("550"), QStringLiteral("0")}));
}

// The first case's second line names subscriber 99, who is absent, so the stop's message does not
// start with "Ошибка". The exit code must still be kFailed, and the summary counts only the one
// subscriber changed before the stop.
TEST_F(AdminTest, AnImportThatStopsExitsWithFailureWhateverItsMessageSaysAndCountsTheRowsItChanged) {
    for (int id : {1, 2}) addSubscriber({.id = id, .money = 0, .lock = 0});
    exec(QStringLiteral("insert into svobodnie_mesta (Id_mesta, zanyat, id_abona) values (1,1,1),(2,1,2)"));
    const struct {
        const char* kind;
        const char* lines;
        int exitCode;
        const char* summary;
    } cases[] = {
        // The stop's message begins "Не найдено", not "Ошибка".
        {"modify", "1;Первый;;;;;;;;;;;;;\n99;Второй;;;;;;;;;;;;;\n", admin::kFailed,
         "Импорт прерван: строк в файле 2, добавлено абонентов 0, изменено абонентов 1, проведено платежей 0."},
        {"modify", "1;Первый;;;;;;;;;;;;;\n2;Второй;;;;;;;;;;;;;\n", admin::kOk,
         "Импорт завершён: строк в файле 2, добавлено абонентов 0, изменено абонентов 2, проведено платежей 0."},
    };
    // Both cases reuse one file, truncated each time. The second case runs after the first has
    // already changed subscriber 1, and still counts two changes.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        QFile f(dir_.filePath(QStringLiteral("import.txt")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.lines);
        f.close();
        const ProgramRun r = runProgram(dir_.path(), {QStringLiteral("--login-file"), loginFile_, QStringLiteral("import"),
                                                      QLatin1String(c.kind), f.fileName()});
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err.toStdString();
        // stdout, trimmed, must be exactly the one summary line.
        EXPECT_EQ(r.out.trimmed(), QString::fromUtf8(c.summary));
    }
}

// The environment is stripped of KAVRIN_USER and KAVRIN_PASSWORD so that only the command line or
// a file can supply the login. Every refusal exits kUsage with a message that starts "Ошибка!".
TEST_F(AdminTest, LoginNeverFromTheCommandLineNorFromAFileOthersCanRead) {
    QProcessEnvironment noLogin = QProcessEnvironment::systemEnvironment();
    noLogin.remove(QStringLiteral("KAVRIN_USER"));
    noLogin.remove(QStringLiteral("KAVRIN_PASSWORD"));
    const QString open = dir_.filePath(QStringLiteral("open.cnf"));
    QFile::copy(loginFile_, open);
    // The copy is also readable by others, which the program must refuse while naming chmod 600.
    QFile(open).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);

    struct Case {
        QStringList args;
        QString says;
    } cases[] = {
        {{QStringLiteral("--login-file"), open, QStringLiteral("reload")}, QStringLiteral("chmod 600")},
        {{QStringLiteral("--password"), QStringLiteral("kavrin"), QStringLiteral("reload")}, QStringLiteral("не принимается в командной строке")},
        {{QStringLiteral("reload")}, QStringLiteral("KAVRIN_USER")},
        {{QStringLiteral("--login-file"), loginFile_, QStringLiteral("charge"), QStringLiteral("--fix")}, QStringLiteral("не подходят")},
    };
    for (const Case& c : cases) {
        const ProgramRun r = runProgram(dir_.path(), c.args, noLogin);
        EXPECT_EQ(r.exitCode, admin::kUsage) << c.args.join(u' ').toStdString();
        EXPECT_TRUE(r.err.startsWith(QStringLiteral("Ошибка!")) && r.err.contains(c.says)) << r.err.toStdString();
    }

    // From the environment the same command works, and piped it draws no progress bar.
    QProcessEnvironment env = noLogin;
    const DbParams p = testDbParams();
    env.insert(QStringLiteral("KAVRIN_USER"), p.user);
    env.insert(QStringLiteral("KAVRIN_PASSWORD"), p.password);
    addSubscriber({.id = 1, .money = 100});
    const ProgramRun r = runProgram(dir_.path(), {QStringLiteral("--port"), QString::number(p.port), QStringLiteral("--host"),
                                                  p.host, QStringLiteral("reload")}, env);
    EXPECT_EQ(r.exitCode, admin::kOk) << r.err.toStdString();
    // Exact text: reload done, 1 subscriber, 1 task queued.
    EXPECT_EQ(r.out, QStringLiteral("Перезагрузка базы выполнена: абонентов 1, заданий в очереди 1.\n"));
    // Output goes to a pipe, so no carriage return or bar characters may appear on stderr.
    EXPECT_FALSE(r.err.contains(u'\r') || r.err.contains(QStringLiteral("[#"))) << r.err.toStdString();
}

// Without a host given, the server is the one kavrin.conf in the working folder names, as for Kavrin; but a
// command run from cron or a shell leaves no kavrin.conf behind where there was none.
TEST_F(AdminTest, WithoutAHostTheWorkingFolderIsReadButNotWrittenTo) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const DbParams p = testDbParams();
    env.insert(QStringLiteral("KAVRIN_USER"), p.user);
    env.insert(QStringLiteral("KAVRIN_PASSWORD"), p.password);
    // No --host is given, so the server comes from kavrin.conf in the working folder, and none
    // exists yet.
    const QStringList reload = {QStringLiteral("--port"), QString::number(p.port), QStringLiteral("reload")};
    const QString conf = dir_.filePath(QStringLiteral("kavrin.conf"));
    ProgramRun r = runProgram(dir_.path(), reload, env);
    EXPECT_EQ(r.exitCode, admin::kOk) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(conf));

    QFile wrong(conf);
    ASSERT_TRUE(wrong.open(QIODevice::WriteOnly));
    // The file holds a host name with a CRLF ending instead of an address; the run reports a wrong
    // IP address in kavrin.conf and exits kFailed.
    wrong.write("localhost\r\n");
    wrong.close();
    r = runProgram(dir_.path(), reload, env);
    EXPECT_EQ(r.exitCode, admin::kFailed);
    EXPECT_TRUE(r.err.contains(QStringLiteral("Неправильно указан ip адрес в файле kavrin.conf!"))) << r.err.toStdString();
}

TEST_F(AdminTest, HelpPrintsTheUsageAndSucceeds) {
    for (const QString& flag : {QStringLiteral("--help"), QStringLiteral("-h")}) {
        const ProgramRun r = runProgram(dir_.path(), {flag});
        EXPECT_EQ(r.exitCode, admin::kOk) << flag.toStdString() << ": " << r.err.toStdString();
        EXPECT_TRUE(r.out.startsWith(QStringLiteral("Использование: kavrin-admin"))) << r.out.toStdString();
        EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    }
}

TEST_F(AdminTest, ProgressBarOnATerminal) {
    for (int id = 1; id <= 30; ++id) addSubscriber({.id = id, .money = 100});
    // script(1) gives the program a pseudo-terminal and copies what it shows there.
    const QString command = QStringLiteral("%1 --login-file %2 reload").arg(QStringLiteral(KAVRIN_ADMIN_PROGRAM), loginFile_);
    // script is run with -q (quiet), -e (its exit code is the command's) and -c (the command); its
    // own log goes to /dev/null, so stdout is the terminal output. The bar is expected full: 40
    // '#' and 30/30.
    const ProgramRun r = runProgram(dir_.path(), {QStringLiteral("-qec"), command, QStringLiteral("/dev/null")},
                                    QProcessEnvironment::systemEnvironment(), QStringLiteral("script"));
    ASSERT_EQ(r.exitCode, admin::kOk) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Задача: Перезагрузка базы"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("[") + QString(40, u'#') + QStringLiteral("] 30/30"))) << r.out.toStdString();
}

TEST_F(AdminTest, BackupLandsInTheWorkingFolder) {
    addSubscriber({.id = 1, .money = 100});
    const ProgramRun r = runProgram(dir_.path(), {QStringLiteral("--login-file"), loginFile_, QStringLiteral("backup")});
    ASSERT_EQ(r.exitCode, admin::kOk) << r.err.toStdString();
    // The backup folder is db_backUP under the working folder, and it must hold exactly one
    // non-empty file.
    const QFileInfoList made = QDir(dir_.filePath(QStringLiteral("db_backUP"))).entryInfoList(QDir::Files);
    ASSERT_EQ(made.size(), 1);
    EXPECT_GT(made.first().size(), 0);
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("Резервная копия базы сохранена"))) << r.out.toStdString();
}

TEST_F(AdminTest, RestoreAsksAndWithoutAnAnswerChangesNothing) {
    addSubscriber({.id = 1, .money = 100});
    const QStringList login{QStringLiteral("--login-file"), loginFile_};
    ASSERT_EQ(runProgram(dir_.path(), login + QStringList{QStringLiteral("backup")}).exitCode, admin::kOk);
    const QFileInfoList made = QDir(dir_.filePath(QStringLiteral("db_backUP"))).entryInfoList(QDir::Files);
    ASSERT_EQ(made.size(), 1);
    const QString backup = made.first().absoluteFilePath();
    exec(QStringLiteral("update abons set money = 5 where Id = 1"));

    // Nobody at the terminal to answer: the question is answered "no".
    ProgramRun r = runProgram(dir_.path(), login + QStringList{QStringLiteral("restore"), backup});
    EXPECT_EQ(r.exitCode, admin::kFailed);
    EXPECT_TRUE(r.err.contains(QStringLiteral("Восстановить базу из резервной копии?"))) << r.err.toStdString();
    EXPECT_EQ(scalar(QStringLiteral("select money from abons where Id = 1")).toInt(), 5);

    r = runProgram(dir_.path(), login + QStringList{QStringLiteral("restore"), backup, QStringLiteral("--yes")});
    ASSERT_EQ(r.exitCode, admin::kOk) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("База восстановлена из "))) << r.out.toStdString();
    EXPECT_EQ(scalar(QStringLiteral("select money from abons where Id = 1")).toInt(), 100);
}

}  // namespace
}  // namespace kavrin::test
