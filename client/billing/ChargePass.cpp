/*
 * Reads the channel catalogue, the packages and the locked switched-on subscribers, and computes
 * every charge in memory with snyat_dengi_abona. It then writes the charges chunk by chunk through
 * the temporary charge_batch table, and records the audit entry and the spisanie mark before
 * committing. All of this happens under one Transaction, so an exception before commit leaves
 * nothing of the pass. The started and progressed callbacks report the count read and the count
 * written.
 */
#include "billing/ChargePass.h"

#include "audit/ChargeAudit.h"
#include "billing/BillingSql.h"
#include "common/Clock.h"
#include "data/Sql.h"

#include <QSqlRecord>

namespace kavrin {
namespace {

// An integer column; an empty value counts as 0.
qint64 number(const QSqlQuery& q, int column) { return q.value(column).toLongLong(); }

void readWords(const QSqlQuery& q, int firstColumn, ChannelWords& words) {
    // Stream r's word is at column firstColumn+r; the cast keeps only the low 16 bits of the
    // value.
    for (int r = 0; r < kBilledStreams; ++r) words[r] = static_cast<quint16>(q.value(firstColumn + r).toUInt());
}

}  // namespace

ChargeCatalogue zapolnit_matr_64x16_kanals() {
    ChargeCatalogue catalogue;
    QSqlQuery q = execSql(billing_sql::selectChannelTerms());
    while (q.next()) {
        qint64 stream = number(q, 0);
        // Stream numbers outside 1..kBilledStreams are ignored, and stream 1 lands at index 0.
        if (stream < 1 || stream > kBilledStreams) continue;
        StreamTerms& terms = catalogue.streams[stream - 1];
        if (terms.exists) continue;  // the first row of a stream is the one that counts
        terms.exists = true;
        for (int j = 0; j < kPricedPositions; ++j) {
            // Only a kod value of exactly 1 marks a position as scrambled: kod_0=1 and kod_3=1
            // give a mask of 0b1001 (9).
            if (number(q, 1 + j) == 1) terms.scrambledMask |= quint16(1u << j);
            terms.price[j] = static_cast<qint32>(number(q, 1 + kPricedPositions + j));
        }
    }
    return catalogue;
}

PackageCatalogue readPackageTerms() {
    PackageCatalogue packages;
    QSqlQuery q = execSql(billing_sql::selectPackageTerms());
    while (q.next()) {
        PackageTerms terms;
        terms.cost = number(q, 1);
        readWords(q, 2, terms.words);
        // emplace leaves an existing entry in place, so a repeated package Id keeps its first row.
        packages.emplace(number(q, 0), terms);
    }
    return packages;
}

void forEachSwitchedOnSubscriber(const std::function<void(const ChargeSubject&)>& visit) {
    QSqlQuery q = execSql(billing_sql::selectSwitchedOnSubscribers());
    ChargeSubject subject;
    while (q.next()) {
        subject.id = static_cast<qint32>(number(q, 0));
        subject.money = number(q, 1);
        subject.feeFlag = number(q, 2);
        subject.fee = number(q, 3);
        subject.packagePriority = number(q, 4);
        subject.packageId = number(q, 5);
        readWords(q, 6, subject.words);
        visit(subject);
    }
}

int ChargePass::run(const PassMark& mark) {
    Transaction transaction;
    audit::ChargeAudit audit;
    const ChargeCatalogue catalogue = zapolnit_matr_64x16_kanals();
    const PackageCatalogue packages = readPackageTerms();

    std::vector<Charge> charges;
    // Every charge is computed before anything is written, so a BillingError from one subscriber
    // stops the pass with no rows changed.
    forEachSwitchedOnSubscriber([&](const ChargeSubject& subject) {
        charges.push_back(snyat_dengi_abona(subject, packages, catalogue, coef, useAutoNull));
    });
    const int total = static_cast<int>(charges.size());
    if (started) started(total);

    execSql(billing_sql::dropChargeBatch);
    execSql(billing_sql::createChargeBatch);
    // A chunkSize of zero or less counts as 1. With 2500 charges and a chunk of 1000, the chunks
    // are 1000, 1000 and 500 at seqBase 0, 1000 and 2000, and progressed reports 1000, 2000 and
    // 2500.
    const int chunk = std::max(1, chunkSize);
    // The journal date is the mark's charged day combined with the current time of day.
    const QDateTime day(mark.date, Clock::current().now().time());
    for (int done = 0; done < total; done += chunk) {
        writeChunk(charges.data() + done, std::min(chunk, total - done), done, day);
        if (progressed) progressed(std::min(done + chunk, total));
    }
    execSql(billing_sql::dropChargeBatch);

    qint64 sum = 0;
    int switchedOff = 0;
    for (const Charge& c : charges) {
        sum += c.summa;
        switchedOff += c.switchOff() ? 1 : 0;
    }
    audit.record(mark.id, mark.date, coef, total, sum, switchedOff);
    execSql(billing_sql::insertMark, {mark.id, mark.date, Clock::current().now().time()});
    transaction.commit();
    return total;
}

void ChargePass::writeChunk(const Charge* first, int count, int seqBase, const QDateTime& day) {
    // The batch is emptied first, so the joins below see only this chunk's rows.
    execSql(billing_sql::clearChargeBatch);
    QString sql = billing_sql::insertChargeBatchHead;
    sql.reserve(sql.size() + count * 48);
    for (int i = 0; i < count; ++i) {
        const Charge& c = first[i];
        if (i) sql += QLatin1Char(',');
        sql += QStringLiteral("(%1,%2,%3,%4,%5)")
                   .arg(seqBase + i)
                   .arg(c.id)
                   .arg(c.kanalsCount)
                   .arg(c.summa)
                   .arg(c.posleOplati);
    }
    execSql(sql);
    // The balances move first, because the journal, the debt resets and the report all read
    // a.money as this update leaves it.
    execSql(billing_sql::updateBalancesCharged);
    execSql(billing_sql::insertChargeJournal, {day});
    if (useAutoNull) {
        // The reset rows must be written while a.money is still negative; resetDebts then sets it
        // to 0, and switchOffCharged still matches that 0.
        execSql(billing_sql::insertDebtResets, {day});
        execSql(billing_sql::resetDebts);
    }
    execSql(billing_sql::switchOffCharged);
    execSql(billing_sql::insertChargeReport);
}

}  // namespace kavrin
