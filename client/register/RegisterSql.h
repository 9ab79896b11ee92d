#pragma once
// Every statement of the register module: the slot map, the task rows and the register's own look-ups.
// Values always travel as bound parameters or as numbers formatted here; no user text is spliced in.
#include <QString>

namespace kavrin::sql {

// Slot map (table svobodnie_mesta).
// How many slots the subscriber occupies, and the lowest of them (several are a fault; the lowest is used, so
// the choice is stable), in one look.
inline const QString kOccupiedSlots = QStringLiteral(
    "select count(id_abona), coalesce(min(Id_mesta),0) from svobodnie_mesta where zanyat=1 and id_abona=?");
inline const QString kHighestSlot = QStringLiteral("select coalesce(max(Id_mesta),0) from svobodnie_mesta");
// The lowest free slot, so that freed places are refilled from the bottom.
inline const QString kFirstFreeSlot =
    QStringLiteral("select Id_mesta from svobodnie_mesta where zanyat=0 order by Id_mesta limit 1");
inline const QString kOccupySlot =
    QStringLiteral("update svobodnie_mesta set zanyat=1, id_abona=? where Id_mesta=? and zanyat=0");
inline const QString kCreateSlot =
    QStringLiteral("insert into svobodnie_mesta (Id_mesta,zanyat,id_abona) values (?,1,?)");
// A freed slot keeps its last occupant's number.
inline const QString kReleaseSlot = QStringLiteral("update svobodnie_mesta set zanyat=0 where Id_mesta=?");
inline const QString kReassignSlot = QStringLiteral("update svobodnie_mesta set id_abona=? where Id_mesta=?");
// The whole map in one read, and the parts an import's flush holds until it commits.
inline const QString kSlotMapInOrder =
    QStringLiteral("select Id_mesta, zanyat, id_abona from svobodnie_mesta order by Id_mesta");
inline const QString kLockFreeSlots =
    QStringLiteral("select Id_mesta from svobodnie_mesta where zanyat=0 order by Id_mesta for update");
inline const QString kLockLastSlot =
    QStringLiteral("select Id_mesta from svobodnie_mesta order by Id_mesta desc limit 1 for update");
// Emptied by DELETE, not TRUNCATE: TRUNCATE commits on its own, and the reload must be one transaction.
inline const QString kEmptySlots = QStringLiteral("delete from svobodnie_mesta");
inline const QString kInsertSlotsHead = QStringLiteral("insert into svobodnie_mesta (Id_mesta,zanyat,id_abona) values ");

// Task queue (table zadaniya, layout and types in TaskRowLayout.h). The server reads these rows by column
// position.
QString taskColumns();                    // "n_mesta,n_Rec,n_zadaniya,count_mest,64_1,...,64_64,balans"
QString fullRecordFromSubscriber();       // binds: slot, n_Rec, count_mest, subscriber Id
QString fullRecordFromPackage();          // binds: slot, n_Rec, count_mest, balance, package Id
QString allChannelsOffRecord();           // binds: slot, n_Rec, count_mest, balance
QString deleteRecord();                   // binds: slot, n_Rec, count_mest
// DELETE keeps the id counter growing: the server deletes a finished task by id, so an id must never come back.
QString emptyTasks();

// Register look-ups.
inline const QString kTaskSource =
    QStringLiteral("select flag_packet_prioritet, id_selected_packet, money from abons where Id=?");
// The row a task is made from, locked until the writing transaction ends.
inline const QString kStoredStateForUpdate = QStringLiteral(
    "select `lock`, flag_packet_prioritet, id_selected_packet, money from abons where Id=? FOR UPDATE");
inline const QString kSubscriberExists = QStringLiteral("select count(*) from abons where Id=?");
inline const QString kSubscriberIds = QStringLiteral("select Id from abons");
// The number offered for a new subscriber: one above the highest in use.
inline const QString kNextFreeSubscriberId = QStringLiteral("select coalesce(max(Id),0)+1 from abons");
QString subscriberRecord();               // binds: Id -> priority flag, package Id, money, 64_1..64_64
// The rows with these numbers (digits and commas, formatted by the caller), locked until the writing
// transaction ends: Id, lock, priority flag, package Id, money, 64_1..64_64.
QString storedRecordsForUpdate(const QString& idList);
// Whether a column of `abons` is one of those the rows above are made of.
bool isStoredRecordColumn(const QString& column);
// The reload's read: Id, lock, priority flag, package Id, money, 64_1..64_64, in number order, share-locked.
QString registerForReload();
QString packageWords();                   // "select Id,64_1..64_64 from pakets"
inline const QString kLockSubscriber = QStringLiteral("select Id from abons where Id=? FOR UPDATE");
inline const QString kRenumberSubscriber = QStringLiteral("update abons set Id=? where Id=?");
inline const QString kMoveJournal = QStringLiteral("update prihod_rashod set id_abona=? where id_abona=?");
inline const QString kMoveLastRun = QStringLiteral("update tmp_ot4et set id_abona=? where id_abona=?");
// The old number of a renumbered subscriber left the register (see RegisterChanges).
inline const QString kNoteDeparture = QStringLiteral("insert into abons_deleted (Id) values (?)");

// Change marks of the register (see RegisterChanges). Moments are microseconds since the epoch, as the server
// counts them; a bound goes into the text as a number.
// Rows (kind, value, moment): kind 0 once with the moment of this read and the bound as the server takes it back;
// kind 1 per row written since the bound (Id, its stamp); kind 2 per number gone since the bound (Id, when).
QString changedSince(qint64 boundMicros);
QString changedWithin(int seconds);  // the same, bound this many seconds before the moment of the read
// The same rows for the whole register: kind 0 with the moment of the read, kind 1 with every Id and its stamp.
QString allStamps();
// Numbers gone before the given moment (microseconds) are forgotten.
QString forgetDeparturesBefore(qint64 momentMicros);

// Channel table: the longest channel name over all sixteen positions.
QString longestChannelNames();

}  // namespace kavrin::sql
