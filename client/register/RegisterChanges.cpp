#include "register/RegisterChanges.h"

#include "common/Refusals.h"
#include "data/ClientDataSet.h"
#include "data/ResultStream.h"
#include "data/Sql.h"
#include "register/RegisterSql.h"

#include <QSqlQuery>
#include <algorithm>
#include <utility>
#include <cstdlib>

namespace kavrin {

namespace {

constexpr qint64 kMicrosPerSecond = 1000000;
constexpr qint64 kMicrosPerDay = 86400 * kMicrosPerSecond;

// What one look at the marks found.
struct Scan {
    qint64 now = 0;           // the moment the statement began
    qint64 boundAsTaken = 0;  // the bound as the server understood it
    QHash<qint64, qint64> stamps;  // Id -> newest stamp (written or gone)
};

Scan scan(const QString& sql) {
    Scan s;
    auto take = [&s](qint64 kind, qint64 value, qint64 moment) {
        if (kind == 0) {
            s.now = value;
            s.boundAsTaken = moment;
            return;
        }
        qint64& newest = s.stamps[value];
        newest = std::max(newest, moment);
    };
    const bool streamed = streamQuery(
        sql, [](const std::vector<StreamField>&) {},
        [&take](const char* const* v, const unsigned long*) {
            auto number = [](const char* text) { return text ? std::strtoll(text, nullptr, 10) : 0; };
            take(number(v[0]), number(v[1]), number(v[2]));
        });
    if (streamed) return s;
    QSqlQuery q = execSql(sql);
    while (q.next()) take(q.value(0).toLongLong(), q.value(1).toLongLong(), q.value(2).toLongLong());
    return s;
}

}  // namespace

RegisterChanges::RegisterChanges(ClientDataSet& abons) : abons_(abons) {
    abons_.beforeRead = [this](ClientDataSet&) { fullReadStarting(); };
}

RegisterChanges::~RegisterChanges() { abons_.beforeRead = nullptr; }

void RegisterChanges::fullReadStarting() {
    // Rows stamped within the window and already committed now are in the read that follows: taken as seen,
    // so the next catch-up does not read them again.
    seen_.clear();
    lastRead_.reset();
    try {
        noteAllStamps();
        Scan s = scan(sql::changedWithin(int(kOverlapSeconds)));
        lastRead_ = s.now;
        seen_ = std::move(s.stamps);
    } catch (const DatabaseError&) {
        // A database without the marks (not yet upgraded): every catch-up reads the whole register.
    }
}

void RegisterChanges::catchUp() {
    if (!abons_.isOpen()) return;
    if (!lastRead_) return abons_.refresh();
    const qint64 bound = *lastRead_ - kOverlapSeconds * kMicrosPerSecond;
    const Scan s = scan(sql::changedSince(bound));
    // The bound read back as another moment (local time ambiguous), or marks of departures possibly forgotten.
    if (s.boundAsTaken != bound || s.now - *lastRead_ > kDepartureDays * kMicrosPerDay / 2) return abons_.refresh();

    QVariantList keys;
    for (auto it = s.stamps.cbegin(); it != s.stamps.cend(); ++it)
        if (seen_.value(it.key(), -1) < it.value()) keys << it.key();
    abons_.refreshKeys(keys);
    for (const QVariant& k : keys) {
        seen_.insert(k.toLongLong(), s.stamps.value(k.toLongLong()));
        stamps_.insert(k.toLongLong(), s.stamps.value(k.toLongLong()));
    }
    // Stamps older than the next bound will not be returned again.
    const qint64 nextBound = s.now - kOverlapSeconds * kMicrosPerSecond;
    seen_.removeIf([nextBound](QHash<qint64, qint64>::iterator e) { return e.value() < nextBound; });
    lastRead_ = s.now;
    forgetDepartures(s.now);
    if (s.now - lastSweep_ >= kSweepSeconds * kMicrosPerSecond) sweep();
}

void RegisterChanges::noteAllStamps() {
    const Scan s = scan(sql::allStamps());
    stamps_ = s.stamps;
    lastSweep_ = s.now;
}

void RegisterChanges::sweep() {
    const QHash<qint64, qint64> held = std::exchange(stamps_, {});
    noteAllStamps();
    QVariantList keys;
    for (auto it = stamps_.cbegin(); it != stamps_.cend(); ++it)
        if (held.value(it.key(), -1) != it.value()) keys << it.key();
    for (auto it = held.cbegin(); it != held.cend(); ++it)
        if (!stamps_.contains(it.key())) keys << it.key();
    if (!keys.isEmpty()) abons_.refreshKeys(keys);
}

void RegisterChanges::forgetDepartures(qint64 now) {
    if (now - departuresForgotten_ < kMicrosPerDay) return;
    departuresForgotten_ = now;
    // Housekeeping of a desk whose account may delete these rows (an administrator's, the daily charge's); a
    // cashier's or an operator's refusal is no fault of what the operator is doing.
    try {
        execSql(sql::forgetDeparturesBefore(now - kDepartureDays * kMicrosPerDay));
    } catch (const DatabaseError& e) {
        if (access::refusalText(e.text()).isEmpty()) throw;
    }
}

}  // namespace kavrin
