/*
 * Builds, from the abons and pakets tables and the slot map, the 132-byte record each slot of the
 * file should hold, compares it with the file byte range by byte range, and queues tasks that
 * rewrite the differing slots. compare reads every subscriber and package into hashes first, then
 * walks the slot map in order, tracking the highest slot for the header check. fix takes compare's
 * result and the register and works only by queuing tasks, through the register for occupied slots
 * and the task queue for free ones.
 */
#include "operations/SlotFileCheck.h"

#include "data/Sql.h"
#include "register/RegisterSql.h"
#include "register/SubscriberRegister.h"
#include "register/TaskQueue.h"
#include "rights/EffectiveWords.h"

#include <QHash>
#include <QtEndian>
#include <optional>

namespace kavrin {
namespace {

// Column order matters: compare reads Id, lock, money, priority and package at indexes 0 to 4 and
// the stream words from index 5 once wordColumns is appended.
const QString kSubscribers = QStringLiteral("select Id, `lock`, money, flag_packet_prioritet, id_selected_packet");
const QString kPackages = QStringLiteral("select Id");
const QString kLockOf = QStringLiteral("select `lock` from abons where Id=?");
const QString kFirstOccupant =
    QStringLiteral("select id_abona from svobodnie_mesta where zanyat=1 order by Id_mesta limit 1");

// Yields ", `64_1`, `64_2`" and so on up to kStreamsInUse, with a leading comma so it can follow a
// fixed column list.
QString wordColumns() {
    QString s;
    for (int w = 1; w <= kStreamsInUse; ++w) s += QStringLiteral(", `64_%1`").arg(w);
    return s;
}

struct Subscriber {
    bool on = false;
    qint32 balance = 0;
    bool priority = false;
    qint64 packageId = 0;
    Mas64 words{};
};

// Words are stored from index 1, so words[0] stays zero; column first holds stream 1.
Mas64 readWords(const QSqlQuery& q, int first) {
    Mas64 words{};
    for (int w = 1; w <= kStreamsInUse; ++w) words[w] = q.value(first + w - 1).toInt();
    return words;
}

// The 132 bytes a slot must hold.
QByteArray expectedRecord(int subscriberId, const Subscriber& s, const QHash<qint64, Mas64>& packages) {
    // Layout: bytes 0–3 the record number, 4–127 the stream words as 16-bit little-endian, 128–131
    // the balance; whatever is not written stays zero.
    QByteArray r(SlotFileCheck::kRecordSize, '\0');
    auto put32 = [&r](int at, qint32 v) { qToLittleEndian<qint32>(v, r.data() + at); };
    // The record number comes from the subscriber Id: Id 5 gives 8, Id 1 gives 0.
    put32(0, subscriberId * 2 - 2);
    // A switched-off subscriber keeps every channel word zero but still carries its record number
    // and balance.
    if (s.on) {
        std::optional<Mas64> package;
        // A package Id missing from pakets passes nullopt to effective_words.
        if (auto it = packages.constFind(s.packageId); it != packages.constEnd()) package = *it;
        const Mas64 words = effective_words(s.words, s.priority, package);
        for (int w = 1; w <= kStreamsInUse; ++w) qToLittleEndian<quint16>(quint16(words[w]), r.data() + 4 + (w - 1) * 2);
    }
    put32(128, s.balance);
    return r;
}

QString whatDiffers(const QByteArray& expected, const QByteArray& actual) {
    // A slot past the file's end makes mid() return fewer bytes, reported as a missing record
    // instead of field by field.
    if (actual.size() < SlotFileCheck::kRecordSize) return QStringLiteral("записи нет в файле");
    QStringList parts;
    if (expected.mid(0, 4) != actual.mid(0, 4))
        parts << QStringLiteral("номер записи %1 вместо %2")
                     .arg(qFromLittleEndian<qint32>(actual.constData()))
                     .arg(qFromLittleEndian<qint32>(expected.constData()));
    if (expected.mid(4, 124) != actual.mid(4, 124)) {
        QStringList streams;
        for (int w = 1; w <= kStreamsInUse; ++w)
            if (expected.mid(2 + 2 * w, 2) != actual.mid(2 + 2 * w, 2)) streams << QString::number(w);
        parts << QStringLiteral("каналы потоков %1").arg(streams.join(QStringLiteral(", ")));
    }
    if (expected.mid(128, 4) != actual.mid(128, 4))
        parts << QStringLiteral("баланс %1 вместо %2")
                     .arg(qFromLittleEndian<qint32>(actual.constData() + 128))
                     .arg(qFromLittleEndian<qint32>(expected.constData() + 128));
    return parts.join(QStringLiteral("; "));
}

// The record a subscriber's slot should hold: full while switched on, all channels off otherwise.
void requeue(SubscriberRegister& reg, int id) {
    // The lock is read afresh, so the choice follows the subscriber's state at fix time, not at
    // compare time.
    if (scalarSql(kLockOf, {id}).toInt() == 1) reg.rewrite_zap(id);
    else reg.clear_kanals_for_abon(id);
}

}  // namespace

std::vector<SlotDifference> SlotFileCheck::compare(const QByteArray& file) {
    QHash<qint32, Subscriber> subscribers;
    for (QSqlQuery q = execSql(kSubscribers + wordColumns() + QStringLiteral(" from abons")); q.next();) {
        Subscriber s;
        s.on = q.value(1).toInt() == 1;
        s.balance = q.value(2).toInt();
        s.priority = q.value(3).toInt() == 1;
        s.packageId = q.value(4).toLongLong();
        s.words = readWords(q, 5);
        subscribers.insert(q.value(0).toInt(), s);
    }
    QHash<qint64, Mas64> packages;
    for (QSqlQuery q = execSql(kPackages + wordColumns() + QStringLiteral(" from pakets")); q.next();)
        packages.insert(q.value(0).toLongLong(), readWords(q, 1));

    std::vector<SlotDifference> out;
    int highest = 0;
    const QByteArray zero(kRecordSize, '\0');
    for (QSqlQuery q = execSql(sql::kSlotMapInOrder); q.next();) {
        const int slot = q.value(0).toInt();
        highest = std::max(highest, slot);
        const bool occupied = q.value(1).toInt() == 1;
        const int id = q.value(2).toInt();
        const auto s = subscribers.constFind(id);
        // An occupied slot whose occupant is not in abons is expected to be all zero, like a free
        // slot.
        const QByteArray expected = occupied && s != subscribers.constEnd() ? expectedRecord(id, *s, packages) : zero;
        // Slot n starts at 4 + (n-1)·132: slot 1 at byte 4, slot 3 at byte 268.
        const QByteArray actual = file.mid(kHeaderSize + (slot - 1) * kRecordSize, kRecordSize);
        if (actual == expected) continue;
        out.push_back({slot, id, occupied, whatDiffers(expected, actual)});
    }
    // A file shorter than the header yields -1, which differs from any highest count, 0 included,
    // so the header difference is reported.
    const qint32 header = file.size() >= kHeaderSize ? qFromLittleEndian<qint32>(file.constData()) : -1;
    if (header != highest)
        out.insert(out.begin(), {0, 0, false, QStringLiteral("в заголовке %1 мест вместо %2").arg(header).arg(highest)});
    return out;
}

int SlotFileCheck::fix(const std::vector<SlotDifference>& differences, SubscriberRegister& reg) {
    // The current slot count, passed to every delete task.
    const int count = reg.return_max_id_user_in_mesta();
    int queued = 0;
    for (const SlotDifference& d : differences) {
        if (d.slot == 0) continue;  // every task carries the slot count, so any record below corrects the header
        if (d.occupied) requeue(reg, d.subscriberId);
        else tasks::queueDelete(d.slot, d.subscriberId, count);
        ++queued;
    }
    // An empty list returns 0; any queued slot task already carries the count, so the header needs
    // nothing more.
    if (queued > 0 || differences.empty()) return queued;
    // Only the header is wrong: the record of the first occupied slot carries the right count.
    const QVariant first = scalarSql(kFirstOccupant);
    // No occupied slot: nothing can carry the count, and 0 is returned.
    if (first.isNull()) return 0;
    requeue(reg, first.toInt());
    return 1;
}

}  // namespace kavrin
