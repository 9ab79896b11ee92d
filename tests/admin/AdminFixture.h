#pragma once
// What the kavrin-admin tests share: a private login file for the test server, the commands run in-process
// (so the test clock counts) or as the program itself, and the rows of a query for comparisons.
#include "../billing/BillingFixture.h"
#include "admin/AdminCommands.h"
#include "data/Datasets.h"
#include "support/TestDatabase.h"

#include <QFile>
#include <QProcess>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kavrin::test {

inline void writePrivateFile(const QString& path, const QString& text) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.toUtf8());
    f.close();
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// A login file for the test server in `dir`.
inline QString writeTestLoginFile(const QString& dir) {
    const DbParams p = testDbParams();
    const QString path = dir + QStringLiteral("/login.cnf");
    writePrivateFile(path, QStringLiteral("# test server\n[client]\nuser = %1\npassword = \"%2\"\nhost = %3\nport = %4\n")
                               .arg(p.user, p.password, p.host)
                               .arg(p.port));
    return path;
}

// The command in this process (an installed test clock counts); the test's connection is back afterwards.
inline int runAdmin(const QString& loginFile, const QStringList& args) {
    const int rc = admin::run(QStringList{QStringLiteral("kavrin-admin"), QStringLiteral("--login-file"), loginFile} + args);
    openTestConnection();
    return rc;
}

// Every row of a query, its columns joined by "|", in the query's order.
inline QStringList rows(const QString& sql) {
    QStringList out;
    QSqlQuery q = exec(sql);
    while (q.next()) {
        QStringList cols;
        for (int c = 0; c < q.record().count(); ++c) cols << q.value(c).toString();
        out << cols.join(u'|');
    }
    return out;
}

class AdminTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        ASSERT_TRUE(dir_.isValid());
        loginFile_ = writeTestLoginFile(dir_.path());
    }
    void TearDown() override { Datasets::shared().closeAll(); }

    int runAdmin(const QStringList& args) const { return test::runAdmin(loginFile_, args); }

    QTemporaryDir dir_;
    QString loginFile_;
};

#ifdef KAVRIN_ADMIN_PROGRAM
struct ProgramRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// The program itself as the scheduler starts it (or `program` starting it): Russian regional settings, output
// piped.
inline void startProgram(QProcess& p, const QString& folder, const QStringList& args,
                         QProcessEnvironment env = QProcessEnvironment::systemEnvironment(),
                         const QString& program = QStringLiteral(KAVRIN_ADMIN_PROGRAM)) {
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("ru_RU.UTF-8"));
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(folder);
    p.start(program, args);
}
inline ProgramRun finishProgram(QProcess& p) {
    EXPECT_TRUE(p.waitForFinished(180000));
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}
inline ProgramRun runProgram(const QString& folder, const QStringList& args,
                             QProcessEnvironment env = QProcessEnvironment::systemEnvironment(),
                             const QString& program = QStringLiteral(KAVRIN_ADMIN_PROGRAM)) {
    QProcess p;
    startProgram(p, folder, args, env, program);
    return finishProgram(p);
}
#endif

}  // namespace kavrin::test
