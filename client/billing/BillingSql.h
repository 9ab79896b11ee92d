#pragma once
// Every statement of the billing module. User-typed values are bound to "?" placeholders; only numbers the
// client computed itself are written into a statement's text.
#include <QString>

namespace kavrin::billing_sql {

// Settings (one row of `config`; the first one the table returns is the one in use).
inline const QString selectConfig = QStringLiteral(
    "select Id, language, autospisanie, use_coef, type_of_port, use_auto_null, use_auto_backup, billing_interval "
    "from config limit 1");
inline const QString updateConfig = QStringLiteral(
    "UPDATE config SET language=?, autospisanie=?, use_coef=?, type_of_port=?, use_auto_null=?, "
    "use_auto_backup=?, billing_interval=? WHERE Id=?");
inline const QString insertConfig = QStringLiteral(
    "INSERT INTO config (Id, language, autospisanie, use_coef, type_of_port, use_auto_null, use_auto_backup, "
    "billing_interval) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");

// Charging marks: one `spisanie` row per charged pass; rows are only appended, so the highest id is the latest.
inline const QString selectLastMark = QStringLiteral("select id, date from spisanie order by id desc limit 1");
inline const QString selectLastMarkId = QStringLiteral("select max(id) from spisanie");
inline const QString insertMark = QStringLiteral("INSERT INTO spisanie (id, date, time) VALUES (?, ?, ?)");
inline const QString truncateReport = QStringLiteral("TRUNCATE table tmp_ot4et");
// Held for the whole charging run, so that two programs never charge the same database at the same time.
inline const QString takeChargingLock = QStringLiteral("select GET_LOCK(CONCAT(DATABASE(), '.charging'), 0)");
inline const QString releaseChargingLock = QStringLiteral("select RELEASE_LOCK(CONCAT(DATABASE(), '.charging'))");

// The balances the payments import checks its lines against before it sends them (the database checks them
// again, under lock, when it books them).
inline const QString selectAllBalances = QStringLiteral("select Id, money from abons");

// The charge. The catalogue and the packages are read whole once per pass; the switched-on subscribers are
// read and locked once per pass, so that a payment made meanwhile waits instead of being overwritten.
QString selectChannelTerms();
QString selectPackageTerms();
QString selectSwitchedOnSubscribers();

// A pass writes its charges through a scratch table, a chunk at a time: the balances by the two rules of the
// charge (a balance that is no longer positive also switches the subscriber off), then the journal and the
// report rows in the subscribers' order. Each balance moves by its charge from the value it has when written
// (never set to a value computed from an earlier read; an empty balance counts as 0), and the journal takes
// the balance as written.
inline const QString dropChargeBatch = QStringLiteral("DROP TEMPORARY TABLE IF EXISTS charge_batch");
inline const QString createChargeBatch = QStringLiteral(
    "CREATE TEMPORARY TABLE charge_batch (seq INT NOT NULL PRIMARY KEY, id INT NOT NULL, kanals_count SMALLINT "
    "NOT NULL, summa INT NOT NULL, posle_oplati INT NOT NULL) ENGINE=MEMORY");
inline const QString clearChargeBatch = QStringLiteral("DELETE FROM charge_batch");
inline const QString insertChargeBatchHead =
    QStringLiteral("INSERT INTO charge_batch (seq, id, kanals_count, summa, posle_oplati) VALUES ");
inline const QString updateBalancesCharged =
    QStringLiteral("UPDATE abons a JOIN charge_batch c ON a.Id = c.id SET a.money = COALESCE(a.money, 0) + c.summa");
// The charge rows carry the day charged (bound, with the time of the run), so that a run that catches up on
// several days tells them apart, and the balance the charge left.
inline const QString insertChargeJournal = QStringLiteral(
    "INSERT INTO prihod_rashod (id_abona, tip_operacii, kanals_count, summa, posle_oplati, date) "
    "SELECT c.id, 2, c.kanals_count, c.summa, a.money, ? FROM charge_batch c JOIN abons a ON a.Id = c.id "
    "ORDER BY c.seq");
// When a debt is reset to 0, the reset follows as a row of its own, so the journal adds up to the balance;
// both are taken from the balance as the charge left it.
inline const QString insertDebtResets = QStringLiteral(
    "INSERT INTO prihod_rashod (id_abona, tip_operacii, kanals_count, summa, posle_oplati, date) "
    "SELECT c.id, 3, 0, -a.money, 0, ? FROM charge_batch c JOIN abons a ON a.Id = c.id WHERE a.money < 0 "
    "ORDER BY c.seq");
inline const QString resetDebts =
    QStringLiteral("UPDATE abons a JOIN charge_batch c ON a.Id = c.id SET a.money = 0 WHERE a.money < 0");
inline const QString switchOffCharged = QStringLiteral(
    "UPDATE abons a JOIN charge_batch c ON a.Id = c.id SET a.`lock` = 0 WHERE a.money <= 0");
inline const QString insertChargeReport = QStringLiteral(
    "INSERT INTO tmp_ot4et (id_abona, kanals_count, summa, posle_oplati) "
    "SELECT c.id, c.kanals_count, c.summa, a.money FROM charge_batch c JOIN abons a ON a.Id = c.id ORDER BY c.seq");

}  // namespace kavrin::billing_sql
