// The reload: the slot map and the task queue rebuilt from the whole register as the database holds it, read
// inside the reload's transaction (what this client's screen holds plays no part, so a subscriber another desk
// added is kept and one it deleted gets no slot). Subscriber k in number order gets slot k and one type-1 task
// whose slot count is k. The work is linear: the rows are read once and go out in multi-row inserts, slots
// before their tasks, all in one transaction; the server sees the new queue whole, once it is committed.
#include "data/ClientDataSet.h"
#include "data/Datasets.h"
#include "data/Sql.h"
#include "register/RegisterSql.h"
#include "register/SlotMap.h"
#include "register/SlotTaskStore.h"
#include "register/SubscriberRegister.h"
#include "register/TaskQueue.h"

#include <QHash>

namespace kavrin {

namespace {

struct StoredRecord {
    tasks::Words words{};
};

// Id -> the 64 words of each package.
QHash<qint64, StoredRecord> readPackages() {
    QHash<qint64, StoredRecord> records;
    QSqlQuery q = execSql(sql::packageWords());
    while (q.next()) {
        StoredRecord r;
        for (int i = 0; i < 64; ++i) r.words[size_t(i)] = quint16(q.value(i + 1).toUInt());
        records.insert(q.value(0).toLongLong(), r);
    }
    return records;
}

// What the reload needs of one subscriber, as stored.
struct Subscriber {
    int id = 0;
    bool on = false;
    bool packagePriority = false;
    qint64 packageId = 0;
    int balance = 0;
    tasks::Words words{};
};

// Every subscriber in number order, read under a shared lock: no desk changes one until the reload commits.
std::vector<Subscriber> readRegister() {
    std::vector<Subscriber> all;
    QSqlQuery q = execSql(sql::registerForReload());
    while (q.next()) {
        Subscriber s;
        s.id = q.value(0).toInt();
        s.on = q.value(1).toInt() == 1;
        s.packagePriority = q.value(2).toInt() == 1;
        s.packageId = q.value(3).toLongLong();
        s.balance = q.value(4).toInt();
        for (int i = 0; i < 64; ++i) s.words[size_t(i)] = quint16(q.value(i + 5).toUInt());
        all.push_back(s);
    }
    return all;
}

}  // namespace

void SubscriberRegister::N6Click(const ReloadProgress& progress) {
    ClientDataSet& a = ds_.abons;
    // A row still being edited is saved the ordinary way first, while its slot still exists.
    if (a.isOpen()) a.postIfEditing();
    store_->settle();
    // Full records copy the stored rows, so the register's own changes go out first. They are the operator's
    // edits and stand whatever becomes of the reload, so they are not part of its transaction.
    a.applyPendingUpdates();

    // One transaction: a reload that fails leaves the map and the queue as they were, never an empty map
    // under which the next new subscriber would take slot 1 over a live record of the head-end.
    Transaction transaction;
    slotmap::clear();
    tasks::clear();
    const int n = queueWholeRegister(progress);
    transaction.commit();
    // Changes waiting in the slot and task datasets describe a map and a queue that no longer exist.
    ds_.slotMap.cancelPendingUpdates();
    ds_.tasks.cancelPendingUpdates();
    if (n == 0) return;

    if (progress.finished) progress.finished();
    refresh_register();
}

int SubscriberRegister::queueWholeRegister(const ReloadProgress& progress) {
    const std::vector<Subscriber> subscribers = readRegister();
    const int n = int(subscribers.size());
    if (n == 0) return 0;
    const QHash<qint64, StoredRecord> packages = readPackages();

    if (progress.started) progress.started(n);
    constexpr int kStep = 1000;
    std::vector<std::pair<int, int>> slotRows;
    std::vector<tasks::Row> taskRows;
    slotRows.reserve(kStep);
    taskRows.reserve(kStep);
    auto flush = [&](int handled) {
        slotmap::insertOccupied(slotRows);
        tasks::insertFullRecords(taskRows);
        slotRows.clear();
        taskRows.clear();
        if (progress.advanced) progress.advanced(handled);
    };

    for (int row = 0; row < n; ++row) {
        const Subscriber& s = subscribers[size_t(row)];
        const int slot = row + 1;
        slotRows.emplace_back(slot, s.id);
        tasks::Row task;
        task.slot = slot;
        task.recordId = s.id;
        task.slotCount = slot;
        task.balance = s.balance;
        const auto package = s.packagePriority ? packages.constFind(s.packageId) : packages.constEnd();
        if (!s.on) {
            // all channels off
        } else if (package != packages.constEnd()) {
            task.words = package->words;
        } else {
            task.words = s.words;  // own words: no priority, or a priority whose package no longer exists
        }
        taskRows.push_back(task);
        if (slotRows.size() == size_t(kStep)) flush(row + 1);
    }
    if (!slotRows.empty()) flush(n);
    return n;
}

}  // namespace kavrin
