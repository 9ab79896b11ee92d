/*
 * Turns the import's slot and task requests into plans held by writes_, sending nothing. Every
 * full record passes through queueRecord, which takes the package's words when the subscriber has
 * package priority and the package is known, else the subscriber's own words. Where the record
 * comes from depends on the call: queueCurrentRecord reads the register dataset's current row, and
 * queueStoredRecord asks writes_ for the subscriber's record. Stored-state tasks are handed on
 * whole, to be decided at the flush.
 */
#include "register/PlannedStore.h"

#include "data/ClientDataSet.h"
#include "data/Datasets.h"
#include "rights/EntitlementWords.h"

namespace kavrin {

SubscriberRecord PlannedStore::currentRecord() const {
    const ClientDataSet& a = ds_.abons;
    SubscriberRecord r;
    r.packagePriority = a.value(QStringLiteral("flag_packet_prioritet")).toInt() == 1;
    r.packageId = a.value(QStringLiteral("id_selected_packet")).toLongLong();
    r.balance = a.value(QStringLiteral("money")).toInt();
    for (int i = 0; i < kWordCount; ++i)
        r.words[size_t(i)] = quint16(a.value(QLatin1String(word_column(i + 1))).toUInt());
    return r;
}

void PlannedStore::queueRecord(int slot, int recordId, const SubscriberRecord& r) {
    // A package that no longer exists leaves the subscriber's own words, as in the immediate store.
    const auto package = r.packagePriority ? writes_.packageWords(r.packageId) : std::nullopt;
    writes_.queueRecord(slot, recordId, package.value_or(r.words), r.balance);
}

void PlannedStore::queueCurrentRecord(int slot, int recordId) { queueRecord(slot, recordId, currentRecord()); }

// A subscriber with neither a known record nor a database row queues nothing.
void PlannedStore::queueStoredRecord(int slot, int subscriberId) {
    if (const auto r = writes_.subscriber(subscriberId)) queueRecord(slot, subscriberId, *r);
}

void PlannedStore::queueStoredState(int slot, int subscriberId, bool offToo) {
    writes_.queueStoredState(slot, subscriberId, offToo);
}

void PlannedStore::queueChannelsOff(int slot, int subscriberId) {
    const ClientDataSet& a = ds_.abons;
    int balance = 0;
    // The open register row supplies the balance only when it is this subscriber's row; otherwise
    // the record known to writes_ does, and with neither the balance stays 0.
    if (a.isOpen() && !a.isEmpty() && a.value(QStringLiteral("Id")).toInt() == subscriberId)
        balance = a.value(QStringLiteral("money")).toInt();
    else if (const auto r = writes_.subscriber(subscriberId))
        balance = r->balance;
    writes_.queueRecord(slot, subscriberId, tasks::Words{}, balance);
}

}  // namespace kavrin
