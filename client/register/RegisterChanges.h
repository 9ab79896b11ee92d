#pragma once
// Brings the register dataset up to date after a change by reading only what changed: the rows the operator's
// own work wrote and the rows other clients wrote since the last read, instead of the whole register.
//
// The server keeps the marks itself: every `abons` row carries `changed_at`, the moment it was last written
// (an invisible TIMESTAMP(6) ... ON UPDATE column with an index), and `abons_deleted` notes every number that
// left the register: a trigger notes deleted rows, the renumbering the old number (a trigger on every update
// would cost bulk updates as much as their own work; a number changed by hand in the SQL console stays shown
// under its old number until the next full read). A catch-up asks, in one statement, for the numbers written
// or gone since the last read, then re-reads those rows alone by key (ClientDataSet::refreshKeys).
//
// A row is stamped when its statement runs but others see it only when its transaction commits, so it may
// appear after a read that began later than its stamp. Each catch-up therefore looks back kOverlapSeconds
// before the moment the previous read began, and skips a number whose stamp it has already brought in: rows
// are de-duplicated by key and stamp, so the overlap costs a look at the stamp index, not a re-read of rows.
// A full read notes the stamps of the window just before it as brought in. The window covers the longest
// transaction this client writes (a charging pass over the whole register).
//
// A transaction open longer than the window, or a server clock stepped back by more, commits rows whose stamps
// lie before any later look-back. So that such a row is never missed for long, a catch-up sweeps the register
// once kSweepSeconds have passed since the last sweep: it reads every number with its stamp (a few bytes a
// row) and re-reads the rows whose stamp differs from the one it holds, the new ones and the gone ones.
// The bound: a change is shown by the first catch-up that begins kSweepSeconds (60 s) or more after its
// commit, however long its transaction ran.
// Within the window after another client's bulk change, each catch-up looks at that many stamps again (a few
// bytes each). All moments are the server's own, compared as microseconds since the epoch; when the server's
// local time is ambiguous (the hour a daylight-saving change repeats) a catch-up reads the whole register.
#include <QHash>
#include <QtGlobal>
#include <optional>

namespace kavrin {

class ClientDataSet;

class RegisterChanges {
public:
    static constexpr qint64 kOverlapSeconds = 120;
    // The longest a late commit stays unseen by an active client (see above).
    static constexpr qint64 kSweepSeconds = 60;
    // Numbers that left the register are kept this long; a client idle longer reads the whole register.
    static constexpr qint64 kDepartureDays = 7;

    // Hooks the register dataset's full reads (open and refresh) to note their moment; unhooks when destroyed.
    explicit RegisterChanges(ClientDataSet& abons);
    ~RegisterChanges();
    RegisterChanges(const RegisterChanges&) = delete;
    RegisterChanges& operator=(const RegisterChanges&) = delete;

    // Reads what changed since the last read; the whole register when that moment is not known (or too old).
    void catchUp();

private:
    void fullReadStarting();
    void forgetDepartures(qint64 now);
    void sweep();
    void noteAllStamps();  // reads every number's stamp into stamps_ and notes the sweep's moment

    ClientDataSet& abons_;
    std::optional<qint64> lastRead_;  // server moment, in microseconds, at which the last read began
    QHash<qint64, qint64> seen_;      // Id -> newest stamp already brought in, within the window
    qint64 departuresForgotten_ = 0;  // server moment of the last clean-up of abons_deleted
    QHash<qint64, qint64> stamps_;    // Id -> stamp, of every row as last swept or brought in
    qint64 lastSweep_ = 0;            // server moment of the last sweep
};

}  // namespace kavrin
