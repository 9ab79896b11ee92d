// The cluster's price for availability: one charging pass over 20,000 subscribers and the booking of 20,000
// imported payments (1,000 lines per transaction, as the import sends them) on one server and on a node of a
// three-node cluster, in the same run, with their ratio. The single server is the floor. Works in its own
// database `kavrin_bench` on each (user root, password KAVRIN_BENCH_DB_PASSWORD or "kavrin"); the single
// server is KAVRIN_BENCH_DB_PORT (default 3306), the cluster node KAVRIN_BENCH_CLUSTER_PORT (default 4311).
#include "billing/ChargePass.h"
#include "billing/PaymentBatch.h"
#include "data/Sql.h"
#include "support/BenchDatabase.h"

#include <QCoreApplication>
#include <QStringList>
#include <chrono>
#include <cstdio>

using namespace kavrin;

namespace {

constexpr int kSubscribers = 20000;
constexpr int kPayments = 20000;
constexpr int kLinesPerSend = 1000;

int envPort(const char* name, int fallback) {
    return qEnvironmentVariableIsSet(name) ? qEnvironmentVariableIntValue(name) : fallback;
}

QString password() {
    return qEnvironmentVariableIsSet("KAVRIN_BENCH_DB_PASSWORD") ? qEnvironmentVariable("KAVRIN_BENCH_DB_PASSWORD")
                                                                 : QStringLiteral("kavrin");
}

double secondsOf(const std::function<void()>& work) {
    const auto t0 = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// A fresh `kavrin_bench` with one priced stream and the subscribers on it, all switched on.
void prepare() {
    bench::createSchemaDatabase(connection(), QStringLiteral("kavrin_bench"));
    execSql(QStringLiteral("insert into kanals (NStream, kod_0, cena_0, kod_1, cena_1) values (1, 1, 300, 1, 200)"));
    for (int from = 1; from <= kSubscribers; from += 1000) {
        QStringList rows;
        for (int id = from; id < from + 1000; ++id) rows << QStringLiteral("(%1,1,%2,%3)").arg(id).arg(100000 + id).arg(id % 3 + 1);
        execSql(QStringLiteral("insert into abons (Id, `lock`, money, `64_1`) values ") + rows.join(u','));
    }
}

struct Figures {
    double charge = 0;
    double payments = 0;
};

Figures measure(int port) {
    bench::openServer(port, password());
    prepare();
    Figures f;
    f.charge = secondsOf([] {
        ChargePass pass;
        pass.run(PassMark{2, QDate::currentDate()});
    });
    f.payments = secondsOf([] {
        execSql(QStringLiteral("CALL kavrin_start_payment_import('bench.txt', 1, repeat('0', 64), 1, @kavrin_import)"));
        PaymentBatch batch;
        batch.setImportId(scalarSql(QStringLiteral("select @kavrin_import")).toInt());
        for (int i = 0; i < kPayments; ++i) {
            MoneyRequest r;
            r.subscriberId = i * 7 % kSubscribers + 1;
            r.units = QStringLiteral("1");
            r.kopecks = QStringLiteral("50");
            batch.add(r, QDate::currentDate());
            if ((i + 1) % kLinesPerSend == 0) {
                Transaction t;
                batch.flush();
                t.commit();
            }
        }
    });
    execSql(QStringLiteral("DROP DATABASE kavrin_bench"));
    QSqlDatabase::database().close();
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    try {
        const Figures one = measure(envPort("KAVRIN_BENCH_DB_PORT", 3306));
        QSqlDatabase::removeDatabase(QLatin1String(QSqlDatabase::defaultConnection));
        const Figures node = measure(envPort("KAVRIN_BENCH_CLUSTER_PORT", 4311));
        std::printf("%-34s %12s %12s %8s\n", "", "server, ms", "cluster, ms", "ratio");
        std::printf("%-34s %12.0f %12.0f %8.2f\n", "charging pass, 20000 subscribers", one.charge * 1000,
                    node.charge * 1000, node.charge / one.charge);
        std::printf("%-34s %12.0f %12.0f %8.2f\n", "payments, 20000 lines by 1000", one.payments * 1000,
                    node.payments * 1000, node.payments / one.payments);
    } catch (const DatabaseError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.text()));
        return 1;
    }
    return 0;
}
