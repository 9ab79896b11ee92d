#include "io/FileImports.h"

#include "billing/PaymentBatch.h"
#include "common/Dialogs.h"
#include "data/ClientDataSet.h"
#include "data/Datasets.h"
#include "data/Sql.h"
#include "io/ImportLine.h"
#include "io/ImportText.h"
#include "io/PaymentLine.h"
#include "io/SubscriberLine.h"
#include "register/BulkWrites.h"
#include "register/SubscriberRegister.h"

#include <utility>

namespace kavrin {

namespace {

const QString kFindStreet = QStringLiteral("select Id from street where Name_Street=? order by Id limit 1");
const QString kAddStreet = QStringLiteral("insert into street (Name_Street) values (?)");
const QString kDropUnusedStreet =
    QStringLiteral("delete from street where Id=? and not exists (select 1 from abons where N_Street=?)");

const QString kAborted = QStringLiteral(" Операция прервана.");

QString quoted(const QString& s) { return u'"' + s + u'"'; }

// Queues what a booked payment changes on the head-end: the record with the new balance while the subscriber
// is on (which also switches it on), all channels off when the payment switched it off.
void queueBalanceTask(SubscriberRegister& reg, BulkWrites& writes, const PaymentBatch::Booked& b) {
    writes.knowSubscriber(b.subscriberId, SubscriberRecord{b.packagePriority, b.packageId, b.balance, b.words});
    if (b.isOn)
        reg.rewrite_zap(b.subscriberId);
    else if (b.wasOn)
        reg.clear_kanals_for_abon(b.subscriberId);
}

}  // namespace

std::optional<ImportFile> FileImports::chooseFile(const QString& title) {
    const QString path = Dialogs::current().openFile(title);
    if (path.isEmpty()) return std::nullopt;
    return readImportFile(path);
}

void FileImports::finish(const std::optional<ImportFile>& file, const QString& ended, int written) {
    if (!file) return;
    if (!file->error.isEmpty())
        showMessage(file->error);
    else if (!ended.isEmpty())
        showMessage(ended);
    else
        showMessage(QStringLiteral("Операция завершена. Записано строк: %1 из %2. Кодировка файла: %3.")
                        .arg(written)
                        .arg(file->lines.size())
                        .arg(file->encoding));
}

// ---- Streets ----------------------------------------------------------------------------------------------

int FileImports::return_id_street(const QString& name) {
    if (name.isEmpty()) return 0;
    if (auto it = streetIds_.constFind(name); it != streetIds_.constEnd()) return *it;
    QVariant id = scalarSql(kFindStreet, {name});
    if (!id.isValid()) {
        id = execSql(kAddStreet, {name}).lastInsertId();
        streetAdded_ = true;
        addedStreets_ << id.toInt();
    }
    streetIds_.insert(name, id.toInt());
    return id.toInt();
}

void FileImports::dropAddedStreets() {
    for (int id : std::exchange(addedStreets_, {})) {
        streetIds_.remove(streetIds_.key(id));
        // Unless another client's subscriber took the street meanwhile. A street left over is only an unused
        // name, so a failure here must not hide the import's own message.
        try {
            execSql(kDropUnusedStreet, {id, id});
        } catch (const DatabaseError&) {
        }
    }
}

void FileImports::refreshStreetLists() {
    Datasets& ds = reg_.datasets();
    for (ClientDataSet* list : {&ds.streets, &ds.streetEditor})
        if (list->isOpen()) list->refresh();
    streetIds_.clear();
    streetAdded_ = false;
}

// ---- Register rows ----------------------------------------------------------------------------------------

bool FileImports::find_abon_by_id(int id) {
    ClientDataSet& a = reg_.abons();
    // Rows keep their places while an import changes them, so one index of the register serves every line.
    const int idColumn = a.fieldIndex(QStringLiteral("Id"));
    if (rowById_.isEmpty())
        for (int r = 0; r < a.recordCount(); ++r) rowById_.insert(a.value(r, idColumn).toInt(), r);
    const int row = rowById_.value(id, -1);
    if (row >= 0 && a.value(row, idColumn).toInt() == id) {
        a.setRecNo(row + 1);
        return true;
    }
    const int at = a.recNo();
    if (a.locate(QStringLiteral("Id"), id)) return true;
    if (at > 0) a.setRecNo(at);
    return false;
}

void FileImports::setFields(const SubscriberLine& s) {
    ClientDataSet& a = reg_.abons();
    auto set = [&a](const char* field, const auto& v) {
        if (v) a.setValue(QLatin1String(field), *v);
    };
    set("Name1", s.name1);
    set("Name2", s.name2);
    set("Name3", s.name3);
    if (s.street) a.setValue(QStringLiteral("N_Street"), return_id_street(*s.street));
    set("Dom", s.dom);
    set("Drob", s.drob);
    set("Kvartira", s.kvartira);
    set("Tel", s.tel);
    set("Mob", s.mob);
    set("Data_Create", s.dataCreate);
    set("lock", s.lock);
    set("money", s.money);
    set("abonplata", s.abonplata);
    set("flag_for_abonplata", s.flagForAbonplata);
}

bool FileImports::modify_abon_from_line(const QString& line) {
    const auto s = SubscriberLine::parse(line);
    if (!s) return false;
    ClientDataSet& a = reg_.abons();
    a.edit();
    try {
        setFields(*s);
        a.post();
    } catch (...) {
        // A row refused on its way to the database must not stay in editing for the operator to trip over.
        if (a.state() == ClientDataSet::State::Edit) a.cancel();
        throw;
    }
    return true;
}

// ---- New subscribers --------------------------------------------------------------------------------------

ImportRun FileImports::subscriberRun(SubscriberRegister::Bulk& bulk, std::function<ImportStep(const QString&)> step) {
    ImportRun::Hooks hooks;
    hooks.step = std::move(step);
    hooks.lineBegins = lineBegins;
    hooks.send = [this, &bulk] {
        bulk.flush();
        addedStreets_.clear();
    };
    hooks.drop = [this, &bulk] {
        bulk.drop();
        dropAddedStreets();
        rowById_.clear();
    };
    return ImportRun(std::move(hooks), linesPerFlush_);
}

void FileImports::importNewSubscribers() {
    const auto file = chooseFile(QStringLiteral("Выберите файл со списком новых абонентов"));
    QString ended;
    int written = 0;
    {
        SubscriberRegister::Bulk bulk(reg_);
        if (file && file->error.isEmpty()) {
            ImportRun run = subscriberRun(bulk, [this](const QString& line) { return newLine(line); });
            ended = run.run(file->lines);
            written = run.written();
        }
    }
    if (streetAdded_) refreshStreetLists();
    finish(file, ended, written);
}

ImportStep FileImports::newLine(const QString& line) {
    if (ImportLine::malformed(line))
        return {ImportStep::Stop, QStringLiteral("Ошибка! Найдена строка с ошибочным форматом! : id=") +
                                      quoted(reg_.new_id_text()) + kAborted};
    const bool written = reg_.importRow(ImportLine(line).take(), [this, &line] {
        const auto s = SubscriberLine::parse(line);
        if (!s || !s->hasEveryValue()) {
            showMessage(QStringLiteral("Ошибка! Неверный формат записи: ") + quoted(line) +
                        QStringLiteral(" Загрузка продолжится со следующей строки."));
            return false;
        }
        setFields(*s);
        return true;
    });
    return {written ? ImportStep::Written : ImportStep::Skipped, {}};
}

// ---- Changed subscribers ----------------------------------------------------------------------------------

void FileImports::importChangedSubscribers() {
    const auto file =
        chooseFile(QStringLiteral("Выберите файл со списком изменяемых абонентов"));
    if (!file) return;
    QString ended;
    int written = 0;
    if (file->error.isEmpty()) {
        SubscriberRegister::Bulk bulk(reg_);
        rowById_.clear();
        ImportRun run = subscriberRun(bulk, [this](const QString& line) { return changedLine(line); });
        ended = run.run(file->lines);
        written = run.written();
    }
    rowById_.clear();
    refreshStreetLists();
    finish(file, ended, written);
}

ImportStep FileImports::changedLine(const QString& line) {
    const auto stop = [](const QString& message) { return ImportStep{ImportStep::Stop, message}; };
    if (ImportLine::malformed(line))
        return stop(QStringLiteral("Ошибка! Найдена строка с ошибочным форматом! : ") + quoted(line) + kAborted);
    const QString idText = ImportLine(line).take();
    reg_.noteImportedId(idText);
    const auto id = parseInt32(idText);
    if (!id)
        return stop(QStringLiteral("Не верно значение поля id: ") + quoted(idText) +
                    QStringLiteral(". Операция прервана."));
    if (!find_abon_by_id(*id))
        return stop(QStringLiteral("Не найдено абонента ") + quoted(idText) +
                    QStringLiteral(". Операция прервана."));
    if (!modify_abon_from_line(line))
        return stop(QStringLiteral("Ошибка! Неверный формат записи: ") + quoted(line) +
                    QStringLiteral(" Загрузка прервана."));
    return {ImportStep::Written, {}};
}

// ---- Payments ---------------------------------------------------------------------------------------------

void FileImports::importPayments() {
    const auto file = chooseFile(QStringLiteral("Выберите файл со списком платежей"));
    if (!file || !file->error.isEmpty()) {
        reg_.Button2Click();
        showMessage(file ? file->error : QStringLiteral("Операция завершена"));
        return;
    }
    const auto [ended, written] = bookPayments(file->lines);
    finish(file, ended, written);
}

std::pair<QString, int> FileImports::bookPayments(const QStringList& lines) {
    // Payments change balances in the database directly. The register is sent and put aside while they are
    // booked, so that no task is built from a row read before the payment, and read once at the end.
    {
        SubscriberRegister::Batch batch(reg_);  // no re-read of a register about to be put aside
        reg_.Button2Click();
        reg_.abons().close();
    }
    struct Reopen {
        FileImports* self;
        ~Reopen() {
            try {
                self->reopenRegisterAtFirstRow();
            } catch (const DatabaseError& e) {
                showMessage(e.text());
            }
        }
    } reopen{this};
    SubscriberRegister::Bulk bulk(reg_);
    PaymentBatch payments;
    payments.booked = [this, &bulk](const PaymentBatch::Booked& b) { queueBalanceTask(reg_, bulk.writes(), b); };
    ImportRun::Hooks hooks;
    hooks.step = [this, &payments](const QString& line) { return paymentLine(line, payments); };
    hooks.lineBegins = lineBegins;
    // The balances, the journal rows and the device tasks of the lines so far, together or not at all.
    hooks.send = [&payments, &bulk] {
        Transaction transaction;
        payments.flush();
        bulk.flush();
        transaction.commit();
    };
    hooks.drop = [&payments, &bulk] {
        payments.discard();
        bulk.drop();
    };
    ImportRun run(std::move(hooks), linesPerFlush_);
    const QString ended = run.run(lines);
    return {ended, run.written()};
}

void FileImports::reopenRegisterAtFirstRow() {
    ClientDataSet& a = reg_.abons();
    a.setCommandText(QStringLiteral("select * from abons"));
    a.setParams({});
    a.open();
    a.first();
    reg_.Button2Click();
}

ImportStep FileImports::paymentLine(const QString& line, PaymentBatch& payments) {
    const auto stop = [&line](const QString& head) {
        return ImportStep{ImportStep::Stop, head + quoted(line) + kAborted};
    };
    if (ImportLine::malformed(line))
        return stop(QStringLiteral("Ошибка! Найдена строка с ошибочным форматом! не указан id : "));
    const QString idText = ImportLine(line).take();
    reg_.noteImportedId(idText);
    const auto id = PaymentLine::subscriberId(idText);
    if (id && !payments.subscriberExists(*id))
        return stop(QStringLiteral("Ошибка! Найдена строка с несуществующим id! : "));
    if (const auto p = id ? PaymentLine::parse(line) : std::nullopt) {
        MoneyRequest request;
        request.subscriberId = *id;
        request.units = p->units;
        request.kopecks = p->kopecks;
        request.credit = p->credit;
        // A line the money operation's checks refuse (their message shown) stops the import like any bad line.
        if (payments.add(request, p->date)) return {ImportStep::Written, {}};
    }
    return stop(QStringLiteral("Ошибка в строке : "));
}

}  // namespace kavrin
