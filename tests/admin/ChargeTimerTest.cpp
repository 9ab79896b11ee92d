// The daily charge exactly as the installed timer starts it: the unit's own command line, as the charge's own
// account, on a new installation's settings (the operator only switches automatic charging on). It must charge
// and leave its backup, every morning, out of the box.
#include "AdminFixture.h"
#include "../access/RoleAccounts.h"

#include <QDir>
#include <QRegularExpression>

namespace kavrin::test {
namespace {

// The unit's ExecStart, split into its words.
QStringList timerCommandLine() {
    QFile unit(sourcePath(QStringLiteral("packaging/systemd/kavrin-charge.service")));
    EXPECT_TRUE(unit.open(QIODevice::ReadOnly));
    for (const QString& line : QString::fromUtf8(unit.readAll()).split(u'\n'))
        if (line.startsWith(QLatin1String("ExecStart=")))
            return line.mid(10).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    ADD_FAILURE() << "no ExecStart in the unit";
    return {};
}

class ChargeTimerTest : public AdminTest {
protected:
    void TearDown() override {
        exec(QStringLiteral("DROP USER IF EXISTS '%1'@'%'").arg(kChargeAccount));
        AdminTest::TearDown();
    }
    const QString kChargeAccount = QStringLiteral("kvtest24_timer");
};

TEST_F(ChargeTimerTest, TheInstalledTimersCommandChargesAsTheChargeAccountWithTheDefaults) {
    // A new installation's settings (backup before a run among them), with automatic charging switched on; the
    // last charge yesterday; one subscriber watching a paid channel.
    exec(QStringLiteral("update config set autospisanie=0"));
    exec(QStringLiteral("update spisanie set date = CURDATE() - INTERVAL 1 DAY"));
    addStream(1, {{0, true, 300}});
    addSubscriber({.id = 1, .money = 10000, .words = {{1, 0x1}}});
    access::addAccount(kChargeAccount, QStringLiteral("charge"), kTestAccountPassword);

    // The unit's folder and login file, here.
    writePrivateFile(dir_.filePath(QStringLiteral("kavrin.conf")), QStringLiteral("127.0.0.1\n"));
    const DbParams p = testDbParams();
    const QString login = dir_.filePath(QStringLiteral("kavrin-admin.cnf"));
    writePrivateFile(login, QStringLiteral("[client]\nuser = %1\npassword = \"%2\"\nport = %3\n")
                                .arg(kChargeAccount, kTestAccountPassword)
                                .arg(p.port));
    QStringList command = timerCommandLine();
    ASSERT_EQ(command.value(0), QStringLiteral("/usr/bin/kavrin-admin"));
    command.removeFirst();
    command.replaceInStrings(QStringLiteral("/etc/kavrin/kavrin-admin.cnf"), login);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LANG"), QStringLiteral("ru_RU.UTF-8"));

    const ProgramRun run = runProgram(dir_.path(), command, env);

    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QStringList backups = QDir(dir_.filePath(QStringLiteral("db_backUP"))).entryList(QDir::Files);
    EXPECT_EQ(backups.size(), 1) << run.err.toStdString();
    EXPECT_EQ(intOf(QStringLiteral("select count(*) from spisanie where date = CURDATE()")), 1);
    EXPECT_EQ(intOf(QStringLiteral("select count(*) from prihod_rashod where id_abona = 1 and tip_operacii = 2")), 1);
    EXPECT_EQ(intOf(QStringLiteral("select money from abons where Id = 1")), 10000 - 300);
}

}  // namespace
}  // namespace kavrin::test
