// The reload (slot map and task queue rebuilt from the register) over generated registers of 1,000, 5,000 and
// 20,000 subscribers, each time beside the floor measured in the same run: the same slot rows and the same task
// rows written by one bulk insert each, after emptying both tables, all in one transaction. Then the opening of
// the channel editor over a full channel table (62 streams x 16 channels), beside the floor of the database reads
// it needs.
//
//   register_reload_bench [--port N] [--password P] [--runs N]
//
// Works in its own database `kavrin_bench_register` (made from sql/schema.sql), never in `kavrin`.
#include "data/ClientDataSet.h"
#include "data/Datasets.h"
#include "register/ChannelNames.h"
#include "register/SubscriberRegister.h"
#include "ui/TForm2.h"
#include "support/BenchDatabase.h"
#include "RegisterBenchData.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using kavrin::bench::generateRegister;
using kavrin::bench::run;
using kavrin::bench::wordColumns;

using Options = kavrin::bench::Options;

// The floor: the rows the reload wrote, written again by one statement per table.
struct Floor {
    QString slotRows;
    QString tasks;
};

Floor floorStatements() {
    Floor f;
    QStringList rows;
    QSqlQuery q;
    q.setForwardOnly(true);
    q.exec(QStringLiteral("select Id_mesta, zanyat, id_abona from svobodnie_mesta order by Id_mesta"));
    while (q.next())
        rows << QStringLiteral("(%1,%2,%3)").arg(q.value(0).toInt()).arg(q.value(1).toInt()).arg(q.value(2).toInt());
    f.slotRows = QStringLiteral("insert into svobodnie_mesta (Id_mesta,zanyat,id_abona) values ") + rows.join(',');
    rows.clear();
    q.exec(QStringLiteral("select * from zadaniya order by id"));
    while (q.next()) {
        QStringList v;
        for (int c = 1; c < 70; ++c) v << q.value(c).toString();
        rows << QLatin1Char('(') + v.join(',') + QLatin1Char(')');
    }
    f.tasks = QStringLiteral("insert into zadaniya (n_mesta,n_Rec,n_zadaniya,count_mest,") + wordColumns() +
              QStringLiteral(",balans) values ") + rows.join(',');
    return f;
}

template <class F>
double bestMs(int runs, F&& f) {
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        best = std::min(best, t.nsecsElapsed() / 1e6);
    }
    return best;
}

void benchReload(const Options& o) {
    std::printf("reload              subscribers   reload ms    floor ms   ratio   us/subscriber\n");
    for (int n : {1000, 5000, 20000}) {
        generateRegister(n);
        kavrin::Datasets ds;
        kavrin::SubscriberRegister reg(ds);
        ds.abons.open();
        ds.packages.open();
        ds.slotMap.open();
        ds.tasks.open();
        const double reload = bestMs(o.runs, [&] { reg.N6Click(); });
        const Floor floor = floorStatements();
        const double bulk = bestMs(o.runs, [&] {
            // The same statements the reload needs at the least, in one transaction as it is.
            run(QStringLiteral("start transaction"));
            run(QStringLiteral("delete from svobodnie_mesta"));
            run(QStringLiteral("delete from zadaniya"));
            run(floor.slotRows);
            run(floor.tasks);
            run(QStringLiteral("commit"));
        });
        std::printf("                    %11d  %10.1f  %10.1f  %6.2f  %14.1f\n", n, reload, bulk, reload / bulk,
                    reload * 1000.0 / n);
        ds.closeAll();
    }
}

void benchChannelEditor(const Options& o) {
    run(QStringLiteral("TRUNCATE kanals"));
    for (int s = 1; s <= 62; ++s) {
        QStringList names;
        for (int j = 0; j < 16; ++j) names << QStringLiteral("'Канал %1-%2'").arg(s).arg(j + 1);
        QStringList cols;
        for (int j = 0; j < 16; ++j) cols << QStringLiteral("kan_%1").arg(j);
        run(QStringLiteral("insert into kanals (NStream,%1) values (%2,%3)").arg(cols.join(',')).arg(s).arg(names.join(',')));
    }
    kavrin::Datasets ds;
    kavrin::SubscriberRegister reg(ds);
    ds.abons.open();
    ds.packages.open();
    ds.channels.open();
    QElapsedTimer created;
    created.start();
    kavrin::TForm2 form(reg);
    const double createMs = created.nsecsElapsed() / 1e6;
    const double open = bestMs(o.runs * 3, [&] {
        form.show();
        form.Button3Click();
    });
    const double floor = bestMs(o.runs * 3, [&] {
        kavrin::return_max_len_kanal_name();
        ds.packages.refresh();
        ds.channels.refresh();
    });
    std::printf("\nchannel editor (62 streams x 16 channels)\n");
    std::printf("  created once at start   %8.1f ms\n", createMs);
    std::printf("  opening                 %8.1f ms   floor (its database reads) %6.1f ms\n", open, floor);
}

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const Options o = kavrin::bench::parseOptions(app.arguments(), 3);
    kavrin::bench::connectAndCreate(o, QStringLiteral("kavrin_bench_register"));
    benchReload(o);
    benchChannelEditor(o);
    run(QStringLiteral("DROP DATABASE kavrin_bench_register"));
    return 0;
}
