// The search box and the subscriber card over a generated register of 100,000 subscribers (surnames, names,
// phones, streets and houses filled in), shown in the register's sorted grid:
//   - search as you type: the box entered (the search texts prepared, shown apart), then every keystroke of a
//     surname, a phone's digits, a street with a house and a number, from the first character to the last, then
//     the box emptied; the grid re-filtered and its first row made current; figure: the slowest keystroke and
//     the mean, beside the budget of 50 ms a keystroke;
//   - the card: reading one subscriber's card (data, slot and queue, channels with prices, cost, the last
//     operations) and showing it in its window; figure: the slowest and the mean over --runs subscribers,
//     beside the budget of 100 ms.
//
//   register_search_card_bench [--port N] [--password P] [--runs N]
//
// Works in its own database `kavrin_bench_search` (made from sql/schema.sql), never in `kavrin`.
#include "common/Clock.h"
#include "data/DataSetModel.h"
#include "data/Datasets.h"
#include "data/FilterProxyModel.h"
#include "io/SubscriberSearch.h"
#include "operations/SubscriberCard.h"
#include "support/BenchDatabase.h"
#include "ui/SearchBox.h"
#include "ui/SubscriberCardDialog.h"
#include "RegisterBenchData.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QTableView>
#include <algorithm>
#include <cstdio>
#include <numeric>
#include <vector>

namespace {

using kavrin::bench::run;

constexpr int kSubscribers = 100000;
constexpr double kKeystrokeBudgetMs = 50;
constexpr double kCardBudgetMs = 100;

double elapsedMs(const std::function<void()>& f) {
    QElapsedTimer t;
    t.start();
    f();
    return t.nsecsElapsed() / 1e6;
}

void fillRegister() {
    kavrin::bench::generateRegister(kSubscribers);
    QStringList streets;
    for (int s = 1; s <= 60; ++s) streets << QStringLiteral("(%1,'Улица %1')").arg(s);
    run(QStringLiteral("insert into street (Id, Name_Street) values ") + streets.join(','));
    run(QStringLiteral("update abons set Name1=concat(elt(1 + Id mod 5,'Иванов','Петренко','Сидорук','Коваль','Бойко'), Id), "
                       "Name2=elt(1 + Id mod 4,'Иван','Олег','Анна','Мария'), N_Street=1 + Id mod 60, Dom=Id mod 150, "
                       "Kvartira=Id mod 90, Tel=concat('2', lpad(Id mod 1000000, 6, '0')), "
                       "Mob=concat('+38050', lpad(Id, 7, '0'))"));
    run(QStringLiteral("insert into svobodnie_mesta (Id_mesta,zanyat,id_abona) select row_number() over (order by Id), 1, Id from abons"));
    QStringList channels;
    for (int s = 1; s <= 62; ++s)
        channels << QStringLiteral("(%1,'Канал %1',1,%2,'Второй %1',1,%3)").arg(s).arg(100 + s).arg(50 + s);
    run(QStringLiteral("insert into kanals (NStream,kan_0,kod_0,cena_0,kan_1,kod_1,cena_1) values ") + channels.join(','));
    run(QStringLiteral("insert into prihod_rashod (id_abona, tip_operacii, summa, posle_oplati, date) "
                       "select Id, 1 + Id mod 2, 1000, money, now() - interval Id mod 30 day from abons"));
    run(QStringLiteral("insert into prihod_rashod (id_abona, tip_operacii, summa, posle_oplati, date) "
                       "select Id, 2, -300, money, now() from abons where Id mod 3 = 0"));
}

struct Typing {
    const char* what;
    QString text;
};

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const kavrin::bench::Options o = kavrin::bench::parseOptions(app.arguments(), 50);
    kavrin::bench::connectAndCreate(o, QStringLiteral("kavrin_bench_search"));
    fillRegister();

    kavrin::Datasets& ds = kavrin::Datasets::shared();
    ds.abons.open();
    ds.streets.open();
    QVector<kavrin::DataSetColumn> columns;
    for (const char* f : {"Id", "Name1", "Name2", "Name3", "N_Street", "Dom", "Drob", "Kvartira", "Tel", "Mob", "money"})
        columns.push_back({QLatin1String(f), QLatin1String(f)});
    kavrin::DataSetModel model(ds.abons, columns);
    kavrin::FilterProxyModel view;
    view.setSourceModel(&model);
    QTableView grid;
    grid.setModel(&view);
    grid.setSortingEnabled(true);
    grid.sortByColumn(0, Qt::AscendingOrder);
    kavrin::SearchBox box(ds.abons, ds.streets, view, grid);
    grid.resize(1000, 600);
    grid.show();
    box.show();
    QApplication::processEvents();

    // The operator enters the box (a click or the shortcut): the search texts of the whole register are
    // prepared then, once.
    const double entering = elapsedMs([&] {
        box.edit()->setFocus();
        QApplication::processEvents();
    });
    const Typing typings[] = {
        {"surname", QStringLiteral("Петренко4271")},
        {"phone digits", QStringLiteral("0501234")},
        {"street and house", QStringLiteral("Улица 17 42")},
        {"number", QStringLiteral("77777")},
    };
    std::printf("search as you type over %d subscribers (ms a keystroke; budget %.0f)\n", kSubscribers, kKeystrokeBudgetMs);
    std::printf("%-18s %5s %9s %8s %8s\n", "typed", "keys", "slowest", "mean", "found");
    double slowestOverall = 0;
    bool first = true;
    for (const Typing& t : typings) {
        std::vector<double> times;
        for (int i = 1; i <= t.text.size(); ++i)
            times.push_back(elapsedMs([&] { box.edit()->setText(t.text.left(i)); }));
        if (first) std::printf("%-18s %5s %9.2f %8s %8s\n", "(box entered)", "", entering, "", "");
        first = false;
        const int found = view.rowCount();
        times.push_back(elapsedMs([&] { box.edit()->clear(); }));
        const double slowest = *std::max_element(times.begin(), times.end());
        slowestOverall = std::max(slowestOverall, slowest);
        std::printf("%-18s %5d %9.2f %8.2f %8d\n", t.what, int(t.text.size()) + 1, slowest,
                    std::accumulate(times.begin(), times.end(), 0.0) / times.size(), found);
    }
    std::printf("slowest keystroke %.2f ms = %.0f%% of the budget\n\n", slowestOverall,
                100.0 * slowestOverall / kKeystrokeBudgetMs);

    std::vector<double> reads, shows;
    kavrin::SubscriberCardDialog card;
    auto* rng = QRandomGenerator::global();
    for (int i = 0; i < o.runs; ++i) {
        const int id = 7 * (1 + int(rng->bounded(kSubscribers)));
        reads.push_back(elapsedMs([&] { (void)kavrin::readSubscriberCard(id, QDate::currentDate()); }));
        shows.push_back(elapsedMs([&] {
            card.load(id);
            card.show();
            QApplication::processEvents();
        }));
    }
    const auto report = [&](const char* what, std::vector<double>& t) {
        std::sort(t.begin(), t.end());
        std::printf("%-22s slowest %7.2f  median %7.2f  (%.0f%% of the budget)\n", what, t.back(), t[t.size() / 2],
                    100.0 * t.back() / kCardBudgetMs);
    };
    std::printf("subscriber card over %d subscribers, %d cards (ms; budget %.0f)\n", kSubscribers, o.runs, kCardBudgetMs);
    report("read", reads);
    report("read and shown", shows);
    run(QStringLiteral("DROP DATABASE kavrin_bench_search"));
    return 0;
}
