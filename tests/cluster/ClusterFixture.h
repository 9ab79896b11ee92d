#pragma once
// The three-node Galera cluster that the cluster tests start (scripts/cluster, on ports of their own), a
// connection to each node, and a fresh `kavrin` on it for every test.
#include "support/TestDatabase.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QStringList>
#include <QTemporaryDir>

namespace kavrin::test {

inline const QString kProvider = QStringLiteral("/usr/lib/galera/libgalera_smm.so");

int basePort();
int galeraPort();
// Node n's SQL port, and its address as a host list takes it.
int port(int node);
QString address(int node);

// scripts/cluster with the given arguments; its exit code.
int cluster(const QStringList& args);

// A connection named `name` to node n, opened (made when missing).
QSqlDatabase openNode(const QString& name, int n);
// The test's own connection to a node; its reads wait for the cluster's latest commits.
QSqlDatabase node(int n);
void closeNodes();
int intOf(const QString& sql, int n = 1);

class ClusterTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (QFile::exists(kProvider)) ASSERT_EQ(cluster({QStringLiteral("up")}), 0);
    }
    static void TearDownTestSuite() {
        closeNodes();
        if (QFile::exists(kProvider)) cluster({QStringLiteral("down")});
    }

    void SetUp() override {
        if (!QFile::exists(kProvider)) GTEST_SKIP() << "Galera is not installed";
        ASSERT_EQ(cluster({QStringLiteral("up")}), 0);  // a node an earlier test left stopped comes back
        closeNodes();
        {
            QSqlDatabase admin = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), QStringLiteral("cluster-admin"));
            admin.setHostName(QStringLiteral("127.0.0.1"));
            admin.setPort(port(1));
            admin.setUserName(QStringLiteral("root"));
            admin.setPassword(QStringLiteral("kavrin"));
            ASSERT_TRUE(admin.open()) << admin.lastError().text().toStdString();
            exec(QStringLiteral("DROP DATABASE IF EXISTS kavrin"), admin);
            exec(QStringLiteral("CREATE DATABASE kavrin CHARACTER SET utf8mb4"), admin);
            admin.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("cluster-admin"));
        runSqlFile(node(1), sourcePath(QStringLiteral("sql/schema.sql")));
        ASSERT_TRUE(dir_.isValid());
    }

    // n subscribers on stream 1, switched on, with balances from 500 kopecks up; their starting balances are
    // kept aside for the journal check. Daily charging, last charged `days` days ago, nothing cut at zero.
    void subscribers(int n, int days) {
        QSqlDatabase db = node(1);
        exec(QStringLiteral("insert into kanals (NStream, kod_0, cena_0, kod_1, cena_1) values (1, 1, 300, 1, 200)"), db);
        for (int from = 1; from <= n; from += 5000) {
            QStringList values;
            for (int id = from; id < from + 5000 && id <= n; ++id)
                values << QStringLiteral("(%1,'A%1',1,%2,%3)").arg(id).arg(500 + 7 * id).arg(id % 3 + 1);
            exec(QStringLiteral("insert into abons (Id, Name1, `lock`, money, `64_1`) values ") + values.join(u','), db);
        }
        exec(QStringLiteral("insert into svobodnie_mesta (Id_mesta, zanyat, id_abona) select Id, 1, Id from abons"), db);
        exec(QStringLiteral("create table start_balance (id INT PRIMARY KEY, money INT) select Id as id, money from abons"), db);
        exec(QStringLiteral("update config set autospisanie=0, use_coef=0, use_auto_backup=0, use_auto_null=0, "
                            "billing_interval=1"), db);
        exec(QStringLiteral("update spisanie set date=CURDATE() - INTERVAL %1 DAY").arg(days), db);
    }

    QString writeFile(const QString& name, const QStringList& lines) {
        QFile f(dir_.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write((lines.join(u'\n') + u'\n').toUtf8());
        return f.fileName();
    }
    // `count` payments of 1,50 to subscribers spread over 1..n.
    QString paymentsFile(int count, int n) {
        QStringList lines;
        for (int i = 0; i < count; ++i) lines << QStringLiteral("%1;1,50;01.03.2024").arg(i * 7 % n + 1);
        return writeFile(QStringLiteral("payments.txt"), lines);
    }

    // Every balance equals its starting balance plus its journal; every payment booked once; one mark per day.
    void expectBooksBalance(int payments, int days, int n = 1) {
        EXPECT_EQ(intOf(QStringLiteral("select count(*) from abons a join start_balance b on b.id = a.Id left join "
                                       "(select id_abona, sum(summa) s from prihod_rashod group by id_abona) j on "
                                       "j.id_abona = a.Id where a.money <> b.money + coalesce(j.s, 0)"), n), 0);
        EXPECT_EQ(intOf(QStringLiteral("select count(*) from prihod_rashod where tip_operacii = 1"), n), payments);
        EXPECT_EQ(intOf(QStringLiteral("select count(*) from spisanie"), n), days + 1);
        EXPECT_EQ(intOf(QStringLiteral("select count(distinct date) from spisanie"), n), days + 1);
        EXPECT_EQ(intOf(QStringLiteral("select max(date) = CURDATE() from spisanie"), n), 1);
    }

    // The three nodes hold the same rows.
    void expectNodesAgree() {
        const QString tables = QStringLiteral(
            "abons, prihod_rashod, spisanie, zadaniya, svobodnie_mesta, tmp_ot4et, ostrel_state, ostrel_lease");
        QStringList sums;
        for (int n = 1; n <= 3; ++n) {
            QSqlDatabase db = node(n);
            scalar(QStringLiteral("select count(*) from abons"), db);  // waits for the node to apply all commits
            QStringList one;
            for (QSqlQuery q = exec(QStringLiteral("CHECKSUM TABLE ") + tables, db); q.next();) one << q.value(1).toString();
            sums << one.join(u',');
        }
        EXPECT_EQ(sums[1], sums[0]);
        EXPECT_EQ(sums[2], sums[0]);
    }

    // Waits until the query on node 1 gives a positive number (some work committed); false after two minutes.
    static bool committed(const QString& sql) {
        for (int i = 0; i < 2400; ++i) {
            if (intOf(sql) > 0) return true;
            QThread::msleep(50);
        }
        return false;
    }

    QTemporaryDir dir_;
};

}  // namespace kavrin::test
