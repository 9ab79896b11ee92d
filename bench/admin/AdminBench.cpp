// Over 20,000 generated subscribers (daily, one pass due), best of N runs each:
//   - the charging run as kavrin-admin charge makes it (pass and mark, no reload) beside its dry run;
//   - the charging run with the audit triggers in place beside the same run with none;
//   - the reload, and an update of every balance, with and without the audit triggers.
// Between runs the register is put back with the triggers paused, so every run starts from the same state; the
// two sides of a comparison are taken in turns after a round that warms up.
//
//   admin_bench [--port N] [--password P] [--runs N] [--subscribers N]
//
// Works in its own database `kavrin_bench_admin` (made from sql/schema.sql), never in `kavrin`.
#include "audit/AuditSchema.h"
#include "audit/AuditSql.h"
#include "billing/ChargingRun.h"
#include "common/Clock.h"
#include "data/Datasets.h"
#include "data/Sql.h"
#include "operations/DryRunCharge.h"
#include "register/SubscriberRegister.h"
#include "support/BenchDatabase.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlError>
#include <algorithm>
#include <cstdio>
#include <functional>

using namespace kavrin;

namespace {

struct Options {
    int port = 3306;
    QString password = QStringLiteral("kavrin");
    int runs = 3;
    int subscribers = 20000;
};

Options parse(const QStringList& args) {
    Options o;
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == "--port") o.port = args[++i].toInt();
        else if (args[i] == "--password") o.password = args[++i];
        else if (args[i] == "--runs") o.runs = args[++i].toInt();
        else if (args[i] == "--subscribers") o.subscribers = args[++i].toInt();
    }
    return o;
}

void connectAndCreate(const Options& o) {
    bench::createSchemaDatabase(bench::openServer(o.port, o.password), QStringLiteral("kavrin_bench_admin"));
}

QString sequenceColumns(const QString& pattern, int from, int to) {
    QStringList c;
    for (int i = from; i <= to; ++i) c << pattern.arg(i);
    return c.join(u',');
}

// 62 streams, two thirds of the positions scrambled; n subscribers with words on the first 20 streams, one in
// ten on a fixed fee, one in fifty about to run out of money, one in ten switched off.
void generate(int n) {
    execSql(QStringLiteral("insert into kanals (NStream,%1,%2) select seq,%3,%4 from seq_1_to_62")
                .arg(sequenceColumns(QStringLiteral("kod_%1"), 0, 14), sequenceColumns(QStringLiteral("cena_%1"), 0, 14),
                     sequenceColumns(QStringLiteral("MOD(seq+%1,3)<>0"), 0, 14),
                     sequenceColumns(QStringLiteral("50+MOD(seq*37+%1*11,450)"), 0, 14)));
    execSql(QStringLiteral("insert into abons (Id,Name1,`lock`,money,flag_for_abonplata,abonplata,%1) "
                           "select seq, concat('A',seq), MOD(seq,10)<>0, if(MOD(seq,50)=0, 300, 1000000+MOD(seq*7919,100000)), "
                           "MOD(seq,10)=3, 5000, %2 from seq_1_to_%3")
                .arg(sequenceColumns(QStringLiteral("`64_%1`"), 1, 20),
                     sequenceColumns(QStringLiteral("MOD(seq*31+%1*7,32768)"), 1, 20), QString::number(n)));
    execSql(QStringLiteral("create table bench_saved as select Id, money, `lock` from abons"));
}

// The register as generated, the last charge yesterday; the triggers paused while it is put back.
void restore() {
    execSql(audit_sql::pauseRow);
    execSql(audit_sql::pause);
    execSql(QStringLiteral("update abons a join bench_saved s on a.Id=s.Id set a.money=s.money, a.`lock`=s.`lock`"));
    execSql(QStringLiteral("delete from prihod_rashod"));
    execSql(QStringLiteral("delete from tmp_ot4et"));
    execSql(QStringLiteral("delete from spisanie where id>1"));
    execSql(QStringLiteral("update spisanie set date=?"), {Clock::current().today().addDays(-1)});
    execSql(audit_sql::resume);
    execSql(audit_sql::resumeRow);
    execSql(QStringLiteral("delete from audit"));
}

void dropTriggers() {
    QStringList names;
    for (QSqlQuery q = execSql(QStringLiteral("select TRIGGER_NAME from information_schema.TRIGGERS where "
                                              "TRIGGER_SCHEMA=DATABASE() and TRIGGER_NAME like 'audit\\_%'"));
         q.next();)
        names << q.value(0).toString();
    for (const QString& n : names) execSql(QStringLiteral("DROP TRIGGER `%1`").arg(n));
}

void createTriggers() { audit::upgrade([](const QString& sql) { return execSql(sql); }); }

double timedMs(const std::function<void()>& work) {
    QElapsedTimer t;
    t.start();
    work();
    return t.nsecsElapsed() / 1e6;
}

// The best of `runs` runs of each of two ways, taken in turns so that neither profits from a warmer cache.
// `prepare` puts the state back before each run; `setA` and `setB` switch between the two ways.
std::pair<double, double> bestOfPairs(int runs, const std::function<void()>& prepare, const std::function<void()>& setA,
                                      const std::function<void()>& a, const std::function<void()>& setB,
                                      const std::function<void()>& b) {
    double bestA = 1e300, bestB = 1e300;
    for (int r = 0; r <= runs; ++r) {  // the first round warms up and is not counted
        setA();
        prepare();
        const double ta = timedMs(a);
        setB();
        prepare();
        const double tb = timedMs(b);
        if (r == 0) continue;
        bestA = std::min(bestA, ta);
        bestB = std::min(bestB, tb);
    }
    return {bestA, bestB};
}

Settings daily() {
    Settings s;
    s.billingInterval = 1;
    s.useAutoBackup = false;
    return s;
}

void chargeRun(bool dry) {
    ChargingRun run;
    DryRunCharge preview;
    if (dry) preview.attach(run);
    if (run.Button9Click(daily()) != ChargingRun::Result::Charged) {
        std::fprintf(stderr, "the charging run did not charge\n");
        std::exit(2);
    }
}

void report(const char* what, double ms, const char* floorName, double floor) {
    std::printf("%-44s %9.1f ms   %-24s %9.1f ms   ratio %.2f\n", what, ms, floorName, floor, ms / floor);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const Options o = parse(app.arguments());
    connectAndCreate(o);
    generate(o.subscribers);
    std::printf("%d subscribers, best of %d runs\n", o.subscribers, o.runs);

    const auto nothing = [] {};
    const auto charge = [] { chargeRun(false); };
    const auto [dry, real] = bestOfPairs(o.runs, restore, nothing, [] { chargeRun(true); }, nothing, charge);
    report("charge --dry-run", dry, "real charging run", real);

    const auto [audited, bare] = bestOfPairs(o.runs, restore, createTriggers, charge, dropTriggers, charge);
    report("charging run with the audit trail", audited, "without triggers", bare);

    Datasets& ds = Datasets::shared();
    ds.abons.open();
    SubscriberRegister& reg = SubscriberRegister::shared();
    const auto reload = [&] { reg.N6Click(); };
    const auto [reloadAudited, reloadBare] = bestOfPairs(o.runs, nothing, createTriggers, reload, dropTriggers, reload);
    report("reload with the audit trail", reloadAudited, "without triggers", reloadBare);

    // An edit of every row (as a large import makes) pays for its trail in full: one audit row per change.
    const auto update = [] { execSql(QStringLiteral("update abons set money=money+1")); };
    const auto [edit, editBare] = bestOfPairs(o.runs, nothing, createTriggers, update, dropTriggers, update);
    report("update of every balance, audited", edit, "without triggers", editBare);
    createTriggers();
    ds.closeAll();
    return 0;
}
