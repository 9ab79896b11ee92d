// The operator's single actions over generated registers of 1,000, 20,000 and 100,000 subscribers, shown in a
// sorted grid model, each beside its floor measured in the same run:
//   - one edit of a switched-on subscriber: the post, its full-record task, the apply step and the register
//     brought up to date; floor: the row read and locked (SELECT ... FOR UPDATE), UPDATE of the row, INSERT of
//     the task, COMMIT;
//   - one payment through the money dialog, then the register brought up to date; floor: the row read and
//     locked, UPDATE of the balance, INSERT of the task, INSERT of the journal row, COMMIT;
//   - one renumbering; floor: the row read and locked, UPDATE of the slot, INSERT of the task, UPDATE of the
//     row's number, UPDATE of the journal and report rows, COMMIT.
// The generated rows are stamped as changed an hour back (a register at work). Last, one edit within the
// catch-up's look-back window after another client changed every row.
// Floors run the same statements bare through the client library (mysql_real_query, one transaction).
// Figures are the best of --runs runs, each action taken in turns with its floor.
//
//   register_change_bench [--port N] [--password P] [--runs N]
//
// Works in its own database `kavrin_bench_change` (made from sql/schema.sql), never in `kavrin`.
#include "common/Dialogs.h"
#include "data/ClientDataSet.h"
#include "data/DataSetModel.h"
#include "data/Datasets.h"
#include "data/FilterProxyModel.h"
#include "register/RegisterSql.h"
#include "register/SubscriberRegister.h"
#include "ui/TForm7.h"
#include "support/BenchDatabase.h"
#include "RegisterBenchData.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <tuple>
#include <mysql.h>
#include <vector>

namespace {

using kavrin::bench::run;

// Answers every input box with the next text; messages go to stderr (none is expected).
class AnsweringDialogs : public kavrin::Dialogs {
public:
    QString nextInput;
    void message(const QString& text, const QString&, kavrin::Icon) override {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
    }
    kavrin::Answer question(const QString&, const QString&, kavrin::Buttons, kavrin::Icon) override {
        return kavrin::Answer::Yes;
    }
    std::optional<QString> inputBox(const QString&, const QString&, const QString&) override { return nextInput; }
    QString openFile(const QString&, const QString&) override { return {}; }
};

MYSQL* bareHandle() {
    const QVariant h = QSqlDatabase::database().driver()->handle();
    return *static_cast<MYSQL* const*>(h.data());
}

// Runs statements bare through the client library as one transaction.
void bareTransaction(const QStringList& statements) {
    MYSQL* m = bareHandle();
    const QStringList all =
        QStringList{QStringLiteral("START TRANSACTION")} + statements + QStringList{QStringLiteral("COMMIT")};
    for (const QString& s : all) {
        const QByteArray text = s.toUtf8();
        if (mysql_real_query(m, text.constData(), text.size()) != 0) {
            std::fprintf(stderr, "%s\n%s\n", mysql_error(m), text.left(200).constData());
            std::exit(2);
        }
        if (MYSQL_RES* r = mysql_store_result(m)) mysql_free_result(r);
    }
}

// The subscriber's row read and locked, as every write of the register does first.
QString lockRow(int id) { return QStringLiteral("SELECT * FROM abons WHERE Id=%1 FOR UPDATE").arg(id); }

// A statement with its "?" replaced by the numbers, in order.
QString literal(QString sql, const std::vector<qint64>& values) {
    for (qint64 v : values) sql.replace(sql.indexOf(QLatin1Char('?')), 1, QString::number(v));
    return sql;
}

// The best of the runs: on a shared machine the others only add time that is not the action's.
double best(const std::vector<double>& times) { return *std::min_element(times.begin(), times.end()); }

double elapsedMs(const std::function<void()>& f) {
    QElapsedTimer t;
    t.start();
    f();
    return t.nsecsElapsed() / 1e6;
}

double bestMs(int runs, const std::function<void(int)>& f) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) times.push_back(elapsedMs([&] { f(i); }));
    return best(times);
}

// An action and its floor taken in turns, so that both meet the same load on a shared machine. `select`
// puts the register on the row the operator acts on, untimed (the operator's click).
std::pair<double, double> besideFloor(int runs, const std::function<void(int)>& select,
                                      const std::function<void(int)>& action, const std::function<void(int)>& floor) {
    std::vector<double> a, f;
    for (int i = 0; i < runs; ++i) {
        select(i);
        a.push_back(elapsedMs([&] { action(i); }));
        f.push_back(elapsedMs([&] { floor(i); }));
    }
    return {best(a), best(f)};
}

int scalarInt(const QString& sql) {
    QSqlQuery q;
    q.exec(sql);
    return q.next() ? q.value(0).toInt() : 0;
}

struct Row {
    int size;
    double edit, editFloor, payment, paymentFloor, renumber, renumberFloor, editAfterBulk;
};

Row measure(int n, int runs) {
    kavrin::bench::generateRegister(n);
    run(QStringLiteral("TRUNCATE svobodnie_mesta"));
    run(QStringLiteral("TRUNCATE zadaniya"));
    run(QStringLiteral("TRUNCATE prihod_rashod"));
    run(QStringLiteral("TRUNCATE abons_deleted"));
    run(QStringLiteral("insert into svobodnie_mesta (Id_mesta,zanyat,id_abona) "
                       "select row_number() over (order by Id), 1, Id from abons"));
    // A register at work, not one written a moment ago: its rows were last changed an hour back.
    run(QStringLiteral("update abons set changed_at = NOW(6) - INTERVAL 1 HOUR"));
    // ...and the server has long since cleaned up after the rows' writing: until its purge has gone through the
    // old versions, every look for recent stamps walks past all of them, which no register at work pays.
    run(QStringLiteral("SET GLOBAL innodb_max_purge_lag_wait = 0"));

    kavrin::Datasets& ds = kavrin::Datasets::shared();
    kavrin::SubscriberRegister& reg = kavrin::SubscriberRegister::shared();
    ds.abons.open();
    ds.packages.open();
    ds.journal.open();
    // The register as the main window shows it: a model over the dataset, sorted by surname in a proxy.
    kavrin::DataSetModel model(ds.abons, {{QStringLiteral("Id"), QStringLiteral("ID")},
                                          {QStringLiteral("Name1"), QStringLiteral("Фамилия")},
                                          {QStringLiteral("Tel"), QStringLiteral("Тел.")},
                                          {QStringLiteral("money"), QStringLiteral("Счёт")}});
    kavrin::FilterProxyModel grid;
    grid.setSourceModel(&model);
    grid.sort(1, Qt::DescendingOrder);

    const int slotCount = scalarInt(QStringLiteral("select max(Id_mesta) from svobodnie_mesta"));
    // Switched-on subscribers without package priority, from the middle of the register.
    auto onSubscriber = [n](int i) { return 7 * (n / 2 + 3 * i + 1); };
    auto slotOf = [](int id) {
        return scalarInt(QStringLiteral("select Id_mesta from svobodnie_mesta where id_abona=%1").arg(id));
    };

    Row r{n, 0, 0, 0, 0, 0, 0, 0};
    auto selectSubscriber = [&](int i) { ds.abons.locate(QStringLiteral("Id"), onSubscriber(i)); };
    std::tie(r.edit, r.editFloor) = besideFloor(runs, selectSubscriber, [&](int i) {
        ds.abons.setValue(QStringLiteral("Tel"), QStringLiteral("55-%1").arg(i));
        ds.abons.post();
    }, [&](int i) {
        const int id = onSubscriber(i);
        bareTransaction({lockRow(id), QStringLiteral("UPDATE abons SET Tel='66-%1' WHERE Id=%2").arg(i).arg(id),
                         literal(kavrin::sql::fullRecordFromSubscriber(), {slotOf(id), id, slotCount, id})});
    });

    kavrin::TForm7 money;
    std::tie(r.payment, r.paymentFloor) = besideFloor(runs, selectSubscriber, [&](int) {
        money.FormShow();
        money.cxMaskEdit1->setText(QStringLiteral("10"));
        money.cxMaskEdit2->setText(QStringLiteral("50"));
        money.Button1Click();
        reg.catchUp();  // as the main window does when the dialog closes
    }, [&](int i) {
        const int id = onSubscriber(i);
        bareTransaction({lockRow(id),
                         QStringLiteral("UPDATE abons SET money=money+1050, `lock`=1 WHERE Id=%1").arg(id),
                         literal(kavrin::sql::fullRecordFromSubscriber(), {slotOf(id), id, slotCount, id}),
                         literal(QStringLiteral("INSERT INTO prihod_rashod (id_abona, tip_operacii, kanals_count, "
                                                "summa, posle_oplati) VALUES (?, 1, 0, ?, ?)"),
                                 {id, 1050, 2000})});
    });

    AnsweringDialogs dialogs;
    kavrin::Dialogs::install(&dialogs);
    std::tie(r.renumber, r.renumberFloor) = besideFloor(runs, selectSubscriber, [&](int i) {
        dialogs.nextInput = QString::number(7 * n + 1000 + i);
        reg.Button3Click();
    }, [&](int i) {
        const int oldId = onSubscriber(runs + i);
        const int newId = 7 * n + 1000 + runs + i;
        const int slot = slotOf(oldId);
        bareTransaction({lockRow(oldId), literal(kavrin::sql::kReassignSlot, {newId, slot}),
                         literal(kavrin::sql::fullRecordFromSubscriber(), {slot, newId, slotCount, oldId}),
                         QStringLiteral("UPDATE abons SET Id=%1 WHERE Id=%2").arg(newId).arg(oldId),
                         literal(kavrin::sql::kMoveJournal, {newId, oldId}),
                         literal(kavrin::sql::kMoveLastRun, {newId, oldId})});
    });
    kavrin::Dialogs::install(nullptr);
    // Another client changes every row (a charging pass): the first catch-up brings them all in once; until the
    // look-back window has passed, each later one looks at all their stamps again.
    run(QStringLiteral("update abons set changed_at = NOW(6)"));
    reg.catchUp();
    r.editAfterBulk = bestMs(runs, [&](int i) {
        selectSubscriber(i);
        ds.abons.setValue(QStringLiteral("Tel"), QStringLiteral("77-%1").arg(i));
        ds.abons.post();
    });
    if (ds.abons.recordCount() != n || grid.rowCount() != n)
        std::fprintf(stderr, "register holds %d rows, grid %d, database %d\n", ds.abons.recordCount(),
                     grid.rowCount(), n);
    ds.closeAll();
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const kavrin::bench::Options o = kavrin::bench::parseOptions(app.arguments(), 31);
    kavrin::bench::connectAndCreate(o, QStringLiteral("kavrin_bench_change"));
    mysql_autocommit(bareHandle(), 1);

    std::vector<Row> rows;
    for (int n : {1000, 20000, 100000}) rows.push_back(measure(n, o.runs));

    std::printf("one operator action, best of %d (ms)\n", o.runs);
    std::printf("subscribers   edit  floor ratio   payment  floor ratio   renumber  floor ratio\n");
    for (const Row& r : rows)
        std::printf("%11d %6.2f %6.2f %5.2f   %7.2f %6.2f %5.2f   %8.2f %6.2f %5.2f\n", r.size, r.edit, r.editFloor,
                    r.edit / r.editFloor, r.payment, r.paymentFloor, r.payment / r.paymentFloor, r.renumber,
                    r.renumberFloor, r.renumber / r.renumberFloor);
    std::printf("\none edit within the look-back window after another client changed every row (ms)\n");
    for (const Row& r : rows) std::printf("%11d %6.2f\n", r.size, r.editAfterBulk);
    const Row& small = rows.front();
    const Row& large = rows.back();
    std::printf("100,000 over 1,000:  edit %.2f   payment %.2f   renumber %.2f\n", large.edit / small.edit,
                large.payment / small.payment, large.renumber / small.renumber);
    run(QStringLiteral("DROP DATABASE kavrin_bench_change"));
    return 0;
}
