#pragma once
// The subscriber register without its window: the handlers of the register dataset (new row, edit, post,
// cancel, delete), the apply step, the renumbering, and the slot and task operations every change that the
// head-end must know goes through. The main window, the channel editor, the imports and the charging run all
// call this one object, so each event queues exactly the tasks it should, in the order the server expects.
#include "data/ClientDataSet.h"

#include <QString>
#include <functional>
#include <memory>

namespace kavrin {

class BulkWrites;
class RegisterChanges;
struct Datasets;
class PlannedStore;
class SlotTaskStore;

// What the reload reports while it runs (the main window's Label1 and Gauge1).
struct ReloadProgress {
    std::function<void(int total)> started;     // not called for an empty register
    std::function<void(int handled)> advanced;  // subscribers handled so far, in steps
    std::function<void()> finished;
};

class SubscriberRegister {
public:
    // Hooks the handlers to the events of `datasets.abons`; unhooks them when destroyed.
    explicit SubscriberRegister(Datasets& datasets);
    ~SubscriberRegister();
    SubscriberRegister(const SubscriberRegister&) = delete;
    SubscriberRegister& operator=(const SubscriberRegister&) = delete;

    // The register of the program, over Datasets::shared().
    static SubscriberRegister& shared();

    Datasets& datasets() const { return ds_; }
    ClientDataSet& abons() const;

    // Client-wide state of the register (names kept from the main window's unit).
    int abon_saving = 0;     // while 1 the after-edit and after-post handlers do nothing
    int edit_mode = 0;       // 0 nothing pending, 1 new row prepared, 2 existing row in editing
    int edit_id = 0;         // Id of the row being edited or deleted
    int lock_before = 0;     // 1 when lock was 1 as the row went into editing
    int delete_pending = 0;
    int delete_in_edit = 0;
    int new_id = 0;          // the Id accepted for the next new row; -1 when refused
    int id_free = 0;
    int ukazatel = 0;        // slot found or allocated by the last slot operation, 0 = none
    // 1 while importRow() inserts a row: no prompt, no manual defaults.
    int import_mode() const { return import_mode_; }
    // The number typed for a new subscriber, or read from the last line of an import.
    const QString& new_id_text() const { return new_id_text_; }

    // One new subscriber of an import: inserts a row numbered `idText` without the prompt and the manual
    // defaults (the register checks the number; a refused one cancels the row after its message), lets
    // `fill` set its fields from the line, and posts it (slot, task, apply step). `fill` returns false to drop
    // the row, having said why. Returns whether the row was posted. However it ends, no half-filled row is
    // left and the next manual insert asks for its number again.
    bool importRow(const QString& idText, const std::function<bool()>& fill);
    // The number read from a line of the imports that change existing subscribers or book payments.
    void noteImportedId(const QString& idText) { new_id_text_ = idText; }

    // Register dataset handlers, hooked by the constructor.
    void ClientDataSet1BeforeInsert();
    void ClientDataSet1AfterInsert();
    void ClientDataSet1AfterEdit();
    void ClientDataSet1AfterPost();
    void ClientDataSet1AfterCancel();
    void ClientDataSet1BeforeDelete();
    void ClientDataSet1AfterDelete();

    // The apply step: sends the pending changes of the register, slot and journal datasets, then brings the
    // register up to date (catchUp).
    void Button2Click();
    // Brings the register up to date after a change, reading only the rows written since its last read, by this
    // client or another (see RegisterChanges); within an open Batch, the whole register once when it closes.
    void catchUp();
    // Re-reads the whole register (reload, explicit refresh, the end of bulk work).
    void refresh_register();
    // Saves the posted edit of subscriber `id` (see saveSubscriberEdit) and shows the row as stored; a conflict
    // with another program's change is told and nothing is written. `screenOn`: the row was on as shown.
    // Returns whether the edit was written. Within an import the planned store's way applies instead.
    bool saveEdit(int id, bool screenOn);
    // Renumbers the current subscriber, asking for the new number.
    void Button3Click();
    // Moves the register to the subscriber with this Id.
    void select_new_record(int id);
    // The reload: rebuilds the slot map and the task queue from the whole register.
    void N6Click(const ReloadProgress& progress = {});

    // Slot and task operations. Each sets ukazatel as well as returning it where it finds a slot.
    int get_ukazatel(int id);                  // the subscriber's occupied slot, or 0 (after a message)
    int return_max_id_user_in_mesta();         // highest slot number, 0 for an empty map
    int zanyat_svobodnoe_mesto();              // occupies a slot for the current subscriber
    void add_zadanie(int slot, int id);        // full record of the current subscriber; id 0 = its own Id
    void rewrite_zap(int id);                  // full record into the subscriber's slot, if it holds one
    void clear_kanals_for_abon(int id);        // all-channels-off record carrying the balance
    // Within an import: the record an edited subscriber's stored row calls for (see queueStoredState).
    // `screenOn`: on as the screen had it, before or after the edit.
    void queue_edited_state(int id, bool screenOn);
    void del_zap(int id);                      // frees the slot and queues a delete record

    // Called by the new-row handler to show the grid sorted by Id (the main window sets it).
    std::function<void()> sortGridById;

    // Sets abon_saving for its lifetime: a change to the current row whose device work the caller does itself.
    class Saving {
    public:
        explicit Saving(SubscriberRegister& r) : r_(r) { r_.abon_saving = 1; }
        ~Saving() { r_.abon_saving = 0; }
        Saving(const Saving&) = delete;
        Saving& operator=(const Saving&) = delete;

    private:
        SubscriberRegister& r_;
    };

    // Many rows in a row (imports): while a Batch is open the apply step sends changes but re-reads the
    // register only once, when the outermost Batch closes.
    class Batch {
    public:
        explicit Batch(SubscriberRegister& r);
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        SubscriberRegister& r_;
    };

    // An import: while it is open the register works on a planned store, so its handlers plan their slot and
    // task work in memory and the apply step sends nothing; flush() sends it all (see BulkWrites). Also a Batch.
    // What was not flushed when it closes is dropped, the register's unsent rows with it.
    class Bulk {
    public:
        explicit Bulk(SubscriberRegister& r);
        ~Bulk();
        Bulk(const Bulk&) = delete;
        Bulk& operator=(const Bulk&) = delete;

        BulkWrites& writes();
        void flush();
        // Forgets what was planned since the last flush, the register's unsent rows and open edit with it.
        void drop();

    private:
        SubscriberRegister& r_;
        ClientDataSet::ViewsPaused viewsPaused_;  // views catch up once, after the closing re-read
        Batch batch_;
        std::unique_ptr<PlannedStore> store_;
    };

private:
    bool is_id_text_valid(const QString& text, int* id) const;
    // The reload's slots and tasks from the stored register, map and queue empty; returns the subscribers.
    int queueWholeRegister(const ReloadProgress& progress);

    Datasets& ds_;
    std::unique_ptr<RegisterChanges> changes_;
    int import_mode_ = 0;
    QString new_id_text_;
    int batchDepth_ = 0;
    bool refreshDue_ = false;
    std::unique_ptr<SlotTaskStore> immediate_;
    SlotTaskStore* store_;  // the immediate store, or an open Bulk's planned one
};

}  // namespace kavrin
