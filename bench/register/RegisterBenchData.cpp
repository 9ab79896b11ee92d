/*
 * Helpers shared by the register benchmarks: reading the command line, creating the schema
 * database, running statements that must succeed, and filling abons and pakets with generated
 * rows. Every statement goes through the default connection, so connectAndCreate comes first.
 */
#include "RegisterBenchData.h"

#include "support/BenchDatabase.h"

#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <cstdio>
#include <cstdlib>

namespace kavrin::bench {

Options parseOptions(const QStringList& args, int defaultRuns) {
    Options o;
    o.runs = defaultRuns;
    // Index 0 is the program name, and each flag consumes its value. A flag in last place with no
    // value after it is ignored.
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == "--port") o.port = args[++i].toInt();
        else if (args[i] == "--password") o.password = args[++i];
        else if (args[i] == "--runs") o.runs = args[++i].toInt();
    }
    return o;
}

void connectAndCreate(const Options& o, const QString& database) {
    createSchemaDatabase(openServer(o.port, o.password), database);
}

void run(const QString& sql) {
    QSqlQuery q;
    if (!q.exec(sql)) {
        std::fprintf(stderr, "%s\n%s\n", qPrintable(q.lastError().text()), qPrintable(sql.left(200)));
        // Exit code 2 marks a failed statement.
        std::exit(2);
    }
}

QString wordColumns() {
    QStringList c;
    for (int i = 1; i <= 64; ++i) c << QStringLiteral("64_%1").arg(i);
    return c.join(',');
}

void generateRegister(int n) {
    run(QStringLiteral("TRUNCATE abons"));
    run(QStringLiteral("TRUNCATE pakets"));
    run(QStringLiteral("insert into pakets (Id,Name_Paket) values (1,'Первый'),(2,'Второй'),(3,'Третий')"));
    auto* rng = QRandomGenerator::global();
    const QString head = QStringLiteral("insert into abons (Id,Name1,`lock`,money,flag_packet_prioritet,"
                                        "id_selected_packet,") + wordColumns() + QStringLiteral(") values ");
    QStringList rows;
    for (int i = 1; i <= n; ++i) {
        // For i=5 this gives Id 35, lock 1, priority 0 and package 1+5%3=3.
        QString r = QStringLiteral("(%1,'Абонент %1',%2,%3,%4,%5").arg(i * 7).arg(i % 10 == 0 ? 0 : 1)
                        .arg(int(rng->bounded(-5000, 50000))).arg(i % 20 == 0 ? 1 : 0).arg(1 + i % 3);
        // Words 63 and 64 stay zero. The others take values from 0 to 32767.
        for (int w = 1; w <= 64; ++w) r += QLatin1Char(',') + QString::number(w <= 62 ? rng->bounded(0x8000) : 0);
        rows << r + QLatin1Char(')');
        // Rows are sent in batches of 2000, so n=5000 makes three inserts: 2000, 2000 and 1000.
        if (rows.size() == 2000 || i == n) {
            run(head + rows.join(','));
            rows.clear();
        }
    }
}

}  // namespace kavrin::bench
