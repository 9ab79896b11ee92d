#include "register/SubscriberRegister.h"

#include "common/Clock.h"
#include "common/Dialogs.h"
#include "data/ClientDataSet.h"
#include "data/Datasets.h"
#include "data/Sql.h"
#include "register/ImmediateStore.h"
#include "register/PlannedStore.h"
#include "register/RegisterChanges.h"
#include "register/RegisterSql.h"
#include "register/Renumbering.h"
#include "register/SlotMap.h"
#include "register/SubscriberEdit.h"
#include "register/TaskQueue.h"
#include "rights/EntitlementWords.h"

#include <utility>

namespace kavrin {

namespace {

const QString kNoSlotMessage =
    QStringLiteral("Внимание! В базе данных обнаружена критическая ошибка. Рекомендуется перезалить базу.");
const QString kManySlotsMessage =
    QStringLiteral("Внимание! В базе данных обнаружена ошибка. Рекомендуется перезалить базу.");
const QString kRowGoneMessage = QStringLiteral("Запись не найдена или изменена другим пользователем (таблица abons)");

}  // namespace

SubscriberRegister::SubscriberRegister(Datasets& datasets)
    : ds_(datasets),
      changes_(std::make_unique<RegisterChanges>(datasets.abons)),
      immediate_(std::make_unique<ImmediateStore>(datasets)),
      store_(immediate_.get()) {
    ClientDataSet& a = ds_.abons;
    a.beforeInsert = [this](ClientDataSet&) { ClientDataSet1BeforeInsert(); };
    a.afterInsert = [this](ClientDataSet&) { ClientDataSet1AfterInsert(); };
    a.afterEdit = [this](ClientDataSet&) { ClientDataSet1AfterEdit(); };
    a.afterPost = [this](ClientDataSet&) { ClientDataSet1AfterPost(); };
    a.afterCancel = [this](ClientDataSet&) { ClientDataSet1AfterCancel(); };
    a.beforeDelete = [this](ClientDataSet&) { ClientDataSet1BeforeDelete(); };
    a.afterDelete = [this](ClientDataSet&) { ClientDataSet1AfterDelete(); };
}

SubscriberRegister::~SubscriberRegister() {
    ClientDataSet& a = ds_.abons;
    a.beforeInsert = a.afterInsert = a.afterEdit = a.afterPost = a.afterCancel = a.beforeDelete =
        a.afterDelete = nullptr;
}

SubscriberRegister& SubscriberRegister::shared() {
    static SubscriberRegister r(Datasets::shared());
    return r;
}

ClientDataSet& SubscriberRegister::abons() const { return ds_.abons; }

bool SubscriberRegister::is_id_text_valid(const QString& text, int* id) const {
    bool ok = false;
    const int v = text.trimmed().toInt(&ok, 10);
    if (!ok || v <= 0) return false;
    *id = v;
    return true;
}

// ---- New row ----------------------------------------------------------------------------------------------

void SubscriberRegister::ClientDataSet1BeforeInsert() {
    if (sortGridById) sortGridById();
    if (import_mode_ != 1) {
        const std::optional<QString> answer = Dialogs::current().inputBox(
            QStringLiteral("Добавление абонента"), QStringLiteral("Введите номер абонента"),
            QString::number(scalarSql(sql::kNextFreeSubscriberId).toLongLong()));
        new_id_text_ = answer.value_or(QStringLiteral("0"));
    }
    int id = 0;
    if (!is_id_text_valid(new_id_text_, &id)) {
        showMessage(QStringLiteral("Ошибка! Не может быть id абонента = ") + new_id_text_ +
                    QStringLiteral(" Загрузка продолжится со следующей строки."));
        new_id = -1;
        return;
    }
    new_id = id;
    id_free = store_->subscriberExists(id) ? 0 : 1;
}

bool SubscriberRegister::importRow(const QString& idText, const std::function<bool()>& fill) {
    ClientDataSet& a = ds_.abons;
    new_id_text_ = idText;
    import_mode_ = 1;
    struct Reset {
        int& mode;
        ~Reset() { mode = 0; }
    } reset{import_mode_};
    try {
        a.append();
        if (a.state() != ClientDataSet::State::Insert) return false;
        if (!fill()) {
            a.cancel();
            return false;
        }
        a.post();
        return true;
    } catch (...) {
        if (a.state() == ClientDataSet::State::Insert) a.cancel();
        throw;
    }
}

void SubscriberRegister::ClientDataSet1AfterInsert() {
    ClientDataSet& a = ds_.abons;
    if (new_id < 0) {
        a.cancel();
        return;
    }
    if (id_free == 0) {
        showMessage(QStringLiteral("Ошибка! Абонент с id = ") + new_id_text_ + QStringLiteral(" уже существует!"));
        a.cancel();
        return;
    }
    // An imported row takes its number the same way; only the manual defaults are not its own.
    a.setValue(QStringLiteral("Id"), new_id);
    if (import_mode_ == 0) {
        a.setValue(QStringLiteral("Data_Create"), Clock::current().today());
        a.setValue(QStringLiteral("lock"), 1);
        a.setValue(QStringLiteral("abonplata"), 0);
        a.setValue(QStringLiteral("money"), 0);
    }
    a.setValue(QStringLiteral("flag_for_abonplata"), 0);
    a.setValue(QStringLiteral("flag_packet_prioritet"), 0);
    a.setValue(QStringLiteral("id_selected_packet"), 0);
    for (int i = 1; i <= kWordCount; ++i) a.setValue(QLatin1String(word_column(i)), 0);
    edit_mode = 1;
    edit_id = 0;
}

// ---- Edit, post, cancel -----------------------------------------------------------------------------------

void SubscriberRegister::ClientDataSet1AfterEdit() {
    if (abon_saving == 1) return;
    const ClientDataSet& a = ds_.abons;
    edit_mode = 2;
    edit_id = a.value(QStringLiteral("Id")).toInt();
    lock_before = a.value(QStringLiteral("lock")).toInt() == 1 ? 1 : 0;
}

void SubscriberRegister::ClientDataSet1AfterPost() {
    if (abon_saving == 1) return;
    ClientDataSet& a = ds_.abons;
    const bool on = a.value(QStringLiteral("lock")).toInt() == 1;
    const int mode = std::exchange(edit_mode, 0);
    if (mode == 1) {
        zanyat_svobodnoe_mesto();
        if (on) {
            add_zadanie(ukazatel, 0);
            select_new_record(a.value(QStringLiteral("Id")).toInt());
        }
    } else if (mode == 2 && store_ == immediate_.get()) {
        saveEdit(edit_id, lock_before == 1);
    } else if (mode == 2) {
        queue_edited_state(edit_id, on || lock_before == 1);
    }
    Button2Click();
}

bool SubscriberRegister::saveEdit(int id, bool screenOn) {
    ClientDataSet& a = ds_.abons;
    const auto changes = a.pendingModification(QStringLiteral("Id"), id);
    const SubscriberEditResult r = saveSubscriberEdit(id, changes, screenOn);
    // The row shows what the database holds: a written row through the catch-up that follows (its stamp is
    // new), one left unwritten read here.
    a.forgetPendingModification(QStringLiteral("Id"), id);
    if (!r.found || !r.conflicts.isEmpty()) a.refreshKeys({id});
    if (!r.found) {
        showMessage(kRowGoneMessage);
        return false;
    }
    if (!r.conflicts.isEmpty()) {
        showMessage(editConflictText(r.conflicts));
        return false;
    }
    if (r.taskNeeded && r.occupiedSlots == 0) showMessage(kNoSlotMessage);
    if (r.occupiedSlots > 1) showMessage(kManySlotsMessage);
    return true;
}

void SubscriberRegister::ClientDataSet1AfterCancel() {
    edit_mode = 0;
    import_mode_ = 0;
}

// ---- Delete -----------------------------------------------------------------------------------------------

void SubscriberRegister::ClientDataSet1BeforeDelete() {
    const ClientDataSet& a = ds_.abons;
    // An unposted new row has neither a slot nor a database row: its removal needs no device work.
    if (a.state() == ClientDataSet::State::Insert) {
        delete_pending = 0;
        return;
    }
    delete_in_edit = a.state() == ClientDataSet::State::Edit ? 1 : 0;
    delete_pending = 1;
    edit_mode = 0;
    edit_id = a.value(QStringLiteral("Id")).toInt();
}

void SubscriberRegister::ClientDataSet1AfterDelete() {
    if (delete_pending != 1) return;
    delete_pending = 0;
    // Whether or not the row was being edited, a deleted subscriber must not keep a record in the head-end.
    delete_in_edit = 0;
    if (store_ == immediate_.get()) {
        // The slot, its delete record and the row go together, under the row's lock.
        Transaction transaction;
        execSql(sql::kLockSubscriber, {edit_id});
        del_zap(edit_id);
        store_->sendChanges();
        transaction.commit();
    } else {
        del_zap(edit_id);
    }
    Button2Click();
}

// ---- Apply step, positioning, renumbering -----------------------------------------------------------------

void SubscriberRegister::Button2Click() {
    store_->sendChanges();  // an import's store leaves them for its flush, and its Batch defers the re-read
    catchUp();
}

void SubscriberRegister::catchUp() {
    if (batchDepth_ > 0) {
        refreshDue_ = true;
        return;
    }
    changes_->catchUp();
}

void SubscriberRegister::refresh_register() {
    if (batchDepth_ > 0) {
        refreshDue_ = true;
        return;
    }
    refreshDue_ = false;
    if (ds_.abons.isOpen()) ds_.abons.refresh();
}

void SubscriberRegister::select_new_record(int id) {
    ClientDataSet& a = ds_.abons;
    // A row just posted is usually the current one already; no need to search the register for it.
    if (a.isOpen() && !a.isEmpty() && !a.isEditing() && a.value(QStringLiteral("Id")).toInt() == id) return;
    a.locate(QStringLiteral("Id"), id);
}

void SubscriberRegister::Button3Click() {
    ClientDataSet& a = ds_.abons;
    if (!a.isOpen() || a.isEmpty()) return;
    a.postIfEditing();
    store_->settle();  // the renumbering works on the slot map as stored
    a.applyPendingUpdates();
    const int oldId = a.value(QStringLiteral("Id")).toInt();
    const std::optional<QString> answer = Dialogs::current().inputBox(
        QStringLiteral("Изменение абонента"), QStringLiteral("Введите новый id абонента"), QString::number(oldId));
    if (!answer) return;
    int newId = 0;
    if (!is_id_text_valid(*answer, &newId)) {
        showMessage(QStringLiteral("Ошибка! Неправильно введён id абонента!"));
        return;
    }
    const Renumbered r = renumberSubscriber(oldId, newId);
    switch (r.outcome) {
    case Renumbered::Taken:
        showMessage(QStringLiteral("Ошибка! Абонент с таким id уже существует!"));
        return;
    case Renumbered::NoSlot:
        showMessage(kNoSlotMessage);
        return;
    case Renumbered::Gone:
        showMessage(kRowGoneMessage);
        break;
    case Renumbered::Done:
        if (r.occupiedSlots > 1) showMessage(kManySlotsMessage);
        break;
    }
    // The row takes its new number where it stands; the catch-up then re-reads it by that number.
    if (r.outcome == Renumbered::Done) a.renameKey(QStringLiteral("Id"), oldId, newId);
    Button2Click();
    select_new_record(newId);
}

// ---- Slots and tasks --------------------------------------------------------------------------------------

int SubscriberRegister::get_ukazatel(int id) {
    ukazatel = 0;
    const slotmap::Occupied o = store_->occupied(id);
    if (o.count == 0) {
        showMessage(kNoSlotMessage);
        return 0;
    }
    if (o.count > 1) showMessage(kManySlotsMessage);
    ukazatel = o.slot;
    return ukazatel;
}

int SubscriberRegister::return_max_id_user_in_mesta() { return store_->highest(); }

int SubscriberRegister::zanyat_svobodnoe_mesto() {
    ukazatel = 0;
    const int id = ds_.abons.value(QStringLiteral("Id")).toInt();
    ukazatel = store_->occupy(id);
    return ukazatel;
}

void SubscriberRegister::add_zadanie(int slot, int id) {
    const int recordId = id != 0 ? id : ds_.abons.value(QStringLiteral("Id")).toInt();
    store_->queueCurrentRecord(slot, recordId);
}

void SubscriberRegister::rewrite_zap(int id) {
    if (get_ukazatel(id) == 0) return;
    ClientDataSet& a = ds_.abons;
    if (a.isOpen() && !a.isEmpty() && a.value(QStringLiteral("Id")).toInt() == id) {
        add_zadanie(ukazatel, 0);
        return;
    }
    // A subscriber other than the current row: its own database row is the source.
    store_->queueStoredRecord(ukazatel, id);
}

void SubscriberRegister::queue_edited_state(int id, bool screenOn) {
    // Every edited subscriber holding a slot gets its stored state decided at the write: another desk may have
    // switched it on or off since this register read it. A missing slot is told only where the screen expects
    // a record.
    const slotmap::Occupied o = store_->occupied(id);
    if (screenOn && o.count != 1) showMessage(o.count == 0 ? kNoSlotMessage : kManySlotsMessage);
    if (o.count == 0) return;
    ukazatel = o.slot;
    store_->queueStoredState(o.slot, id, screenOn);
}

void SubscriberRegister::clear_kanals_for_abon(int id) {
    if (get_ukazatel(id) == 0) return;
    store_->queueChannelsOff(ukazatel, id);
}

void SubscriberRegister::del_zap(int id) {
    store_->settle();  // a delete is not planned: it works on the slot map as stored
    const slotmap::Occupied o = slotmap::occupied(id);
    if (o.count == 0) return;
    if (o.count > 1) showMessage(kManySlotsMessage);
    ukazatel = o.slot;
    slotmap::release(ukazatel);
    tasks::queueDelete(ukazatel, id, return_max_id_user_in_mesta());
}

// ---- Batch and Bulk -------------------------------------------------------------------------------------------

SubscriberRegister::Batch::Batch(SubscriberRegister& r) : r_(r) { ++r_.batchDepth_; }

SubscriberRegister::Batch::~Batch() {
    if (--r_.batchDepth_ > 0 || !r_.refreshDue_) return;
    try {
        r_.refresh_register();
    } catch (const DatabaseError& e) {
        showMessage(e.text());
    }
}

SubscriberRegister::Bulk::Bulk(SubscriberRegister& r)
    : r_(r), viewsPaused_(r.ds_.abons), batch_(r), store_(std::make_unique<PlannedStore>(r.ds_)) {
    if (r_.store_ != r_.immediate_.get()) throw std::logic_error("an import is already running on the register");
    r_.store_ = store_.get();
}

SubscriberRegister::Bulk::~Bulk() {
    r_.store_ = r_.immediate_.get();
    try {
        drop();
    } catch (const DatabaseError& e) {
        showMessage(e.text());
    }
}

void SubscriberRegister::Bulk::drop() {
    store_->writes().discard();
    // Rows of the register that no flush sent belong to the plan just dropped.
    ClientDataSet& a = r_.ds_.abons;
    if (a.isOpen() && a.isEditing()) a.cancel();
    a.cancelPendingUpdates();
}

BulkWrites& SubscriberRegister::Bulk::writes() { return store_->writes(); }

void SubscriberRegister::Bulk::flush() { store_->writes().flush(); }

}  // namespace kavrin
