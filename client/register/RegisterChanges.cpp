#include "register/RegisterChanges.h"

#include "data/ClientDataSet.h"
#include "data/Sql.h"
#include "register/RegisterSql.h"

#include <QSqlQuery>
#include <algorithm>

namespace kavrin {

namespace {

constexpr qint64 kMicrosPerSecond = 1000000;
constexpr qint64 kMicrosPerDay = 86400 * kMicrosPerSecond;

}  // namespace

RegisterChanges::RegisterChanges(ClientDataSet& abons) : abons_(abons) {
    abons_.beforeRead = [this](ClientDataSet&) { fullReadStarting(); };
}

RegisterChanges::~RegisterChanges() { abons_.beforeRead = nullptr; }

void RegisterChanges::fullReadStarting() {
    // Whatever is committed when this moment is taken is in the read that follows.
    lastRead_ = scalarSql(sql::kServerMoment).toLongLong();
    seen_.clear();
}

void RegisterChanges::catchUp() {
    if (!abons_.isOpen()) return;
    abons_.postIfEditing();
    if (!lastRead_) return abons_.refresh();
    const qint64 bound = *lastRead_ - kOverlapSeconds * kMicrosPerSecond;
    QSqlQuery q;
    try {
        q = execSql(sql::changedSince(bound));
    } catch (const DatabaseError&) {
        // A database without the marks (not yet upgraded): the whole register is the only way to be current.
        return abons_.refresh();
    }
    qint64 now = 0;
    qint64 boundAsTaken = 0;
    QHash<qint64, qint64> fresh;  // Id -> newest stamp not yet brought in
    while (q.next()) {
        const int kind = q.value(0).toInt();
        if (kind == 0) {
            now = q.value(1).toLongLong();
            boundAsTaken = q.value(2).toLongLong();
            continue;
        }
        const qint64 id = q.value(1).toLongLong();
        const qint64 stamp = q.value(2).toLongLong();
        if (seen_.value(id, -1) >= stamp) continue;
        qint64& newest = fresh[id];
        newest = std::max(newest, stamp);
    }
    q.finish();
    // The bound read back as another moment (local time ambiguous), or marks of departures possibly forgotten.
    if (boundAsTaken != bound || now - *lastRead_ > kDepartureDays * kMicrosPerDay / 2) return abons_.refresh();

    QVariantList keys;
    keys.reserve(fresh.size());
    for (auto it = fresh.cbegin(); it != fresh.cend(); ++it) keys << it.key();
    abons_.refreshKeys(keys);
    for (auto it = fresh.cbegin(); it != fresh.cend(); ++it) seen_.insert(it.key(), it.value());
    // Stamps older than the next bound will not be returned again.
    const qint64 nextBound = now - kOverlapSeconds * kMicrosPerSecond;
    seen_.removeIf([nextBound](QHash<qint64, qint64>::iterator e) { return e.value() < nextBound; });
    lastRead_ = now;
    forgetDepartures(now);
}

void RegisterChanges::forgetDepartures(qint64 now) {
    if (now - departuresForgotten_ < kMicrosPerDay) return;
    departuresForgotten_ = now;
    execSql(sql::forgetDeparturesBefore(now - kDepartureDays * kMicrosPerDay));
}

}  // namespace kavrin
