/*
 * Runs the register's three file imports: new subscribers, changed subscribers and payments. Each
 * asks for a file and hands its lines to an ImportRun whose hooks step through each line, send the
 * work so far inside a transaction, and drop unsent work when the run stops. The import then
 * records outcome_ and shows one closing message. Streets named in lines are found or added on the
 * fly and cached in streetIds_. Streets added by dropped work are deleted again unless a
 * subscriber uses them. Payments are booked with the register closed, which is reopened at its
 * first row afterwards.
 */
#include "io/FileImports.h"

#include "billing/PaymentBatch.h"
#include "billing/Settings.h"
#include "common/Clock.h"
#include "common/MoneyText.h"
#include "common/Dialogs.h"
#include "data/ClientDataSet.h"
#include "data/Datasets.h"
#include "data/Sql.h"
#include "io/ImportLine.h"
#include "io/ImportText.h"
#include "io/OpeningBalances.h"
#include "io/PaymentDuplicates.h"
#include "io/PaymentImportRecord.h"
#include "io/PaymentLine.h"
#include "io/SubscriberLine.h"
#include "register/SubscriberRegister.h"

#include <utility>

namespace kavrin {

namespace {

// When several streets share a name, the lowest Id wins, so repeated lookups agree.
const QString kFindStreet = QStringLiteral("select Id from street where Name_Street=? order by Id limit 1");
const QString kAddStreet = QStringLiteral("insert into street (Name_Street) values (?)");
// Both binds are the same street Id. The row goes only if no subscriber refers to it.
const QString kDropUnusedStreet =
    QStringLiteral("delete from street where Id=? and not exists (select 1 from abons where N_Street=?)");

const QString kAborted = QStringLiteral(" Операция прервана.");

QString quoted(const QString& s) { return u'"' + s + u'"'; }

}  // namespace

// A cancelled dialog gives nullopt. A file that cannot be read still comes back, with its error
// text set.
std::optional<ImportFile> FileImports::chooseFile(const QString& title) {
    const QString path = Dialogs::current().openFile(title);
    if (path.isEmpty()) return std::nullopt;
    return readImportFile(path);
}

void FileImports::finish(const std::optional<ImportFile>& file, const Ended& how) {
    const QString& ended = how.ended;
    const int written = how.written;
    // The outcome counts as failed for a cancelled dialog, a read error or any stop message. The
    // counts are whatever the run reached, and zero when it never ran.
    outcome_ = {!file || !file->error.isEmpty() || !ended.isEmpty(), written, how.skipped};
    // A cancelled dialog ends here with no message shown.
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
    // An empty name maps to street 0 without a query, so nothing is added for it.
    if (name.isEmpty()) return 0;
    if (auto it = streetIds_.constFind(name); it != streetIds_.constEnd()) return *it;
    QVariant id = scalarSql(kFindStreet, {name});
    // When the street is absent it is inserted, and its new Id is remembered so that a later drop
    // can delete it.
    if (!id.isValid()) {
        id = execSql(kAddStreet, {name}).lastInsertId();
        streetAdded_ = true;
        addedStreets_ << id.toInt();
    }
    streetIds_.insert(name, id.toInt());
    return id.toInt();
}

void FileImports::dropAddedStreets() {
    // The list is emptied before the loop, so a second call does nothing. The reverse lookup
    // removes the cached name of each deleted Id.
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
    // Only open lists are refreshed. The name cache is cleared as well, so later lookups see Ids
    // from the database again.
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
    // The index is built lazily from the current rows and cleared whenever the register may have
    // been re-read.
    if (rowById_.isEmpty())
        for (int r = 0; r < a.recordCount(); ++r) rowById_.insert(a.value(r, idColumn).toInt(), r);
    const int row = rowById_.value(id, -1);
    // The cached row is used only while it still holds this Id. Otherwise the dataset is searched
    // instead.
    if (row >= 0 && a.value(row, idColumn).toInt() == id) {
        a.setRecNo(row + 1);
        return true;
    }
    // Remembers the current record so it can be restored when the Id is not found anywhere.
    const int at = a.recNo();
    if (a.locate(QStringLiteral("Id"), id)) return true;
    // Added at another desk since the register was read: the database decides, not the copy.
    a.refreshKeys({id});
    rowById_.clear();
    if (a.locate(QStringLiteral("Id"), id)) return true;
    // Record numbers start at 1, so 0 means there was no current record to go back to.
    if (at > 0) a.setRecNo(at);
    return false;
}

void FileImports::setFields(const SubscriberLine& s) {
    ClientDataSet& a = reg_.abons();
    // Writes only the fields the line carries. Every absent field keeps its current value in the
    // row.
    auto set = [&a](const char* field, const auto& v) {
        if (v) a.setValue(QLatin1String(field), *v);
    };
    set("Name1", s.name1);
    set("Name2", s.name2);
    set("Name3", s.name3);
    // May insert a new street row as a side effect.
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
    // A line that does not parse returns false before edit(), so the row is never touched.
    if (!s) return false;
    ClientDataSet& a = reg_.abons();
    a.edit();
    try {
        setFields(*s);
        a.post();
    } catch (...) {
        // A row refused on its way to the database must not stay in editing for the operator to trip over.
        if (a.state() == ClientDataSet::State::Edit) a.cancel();
        // Rethrown so the run sees the failure as well.
        throw;
    }
    return true;
}

// ---- New subscribers --------------------------------------------------------------------------------------

ImportRun FileImports::subscriberRun(SubscriberRegister::Bulk& bulk, std::function<ImportStep(const QString&)> step) {
    ImportRun::Hooks hooks;
    hooks.step = std::move(step);
    hooks.lineBegins = lineBegins;
    // Within one transaction it flushes the pending rows and journals the opening balances of the
    // subscribers just added. Only after the commit are the ids and added streets forgotten, so
    // later drops leave those streets in place.
    hooks.send = [this, &bulk] {
        Transaction transaction;
        bulk.flush();
        journalOpeningBalances(openedIds_);
        transaction.commit();
        openedIds_.clear();
        addedStreets_.clear();
    };
    // Discards the unsent rows, deletes the streets they added if unused, and clears the row index
    // that may now point at wrong rows.
    hooks.drop = [this, &bulk] {
        bulk.drop();
        openedIds_.clear();
        dropAddedStreets();
        rowById_.clear();
    };
    return ImportRun(std::move(hooks), linesPerFlush_);
}

void FileImports::importNewSubscribers() {
    const auto file = chooseFile(QStringLiteral("Выберите файл со списком новых абонентов"));
    Ended how;
    {
        // Bulk lives only inside this block, so it is gone before the street lists are refreshed
        // and the message is shown.
        SubscriberRegister::Bulk bulk(reg_);
        if (file && file->error.isEmpty()) {
            ImportRun run = subscriberRun(bulk, [this](const QString& line) { return newLine(line); });
            how = {run.run(file->lines), run.written(), run.skipped()};
        }
    }
    // Street lists are refreshed only when this import added a street. The changed-subscriber
    // import always refreshes them.
    if (streetAdded_) refreshStreetLists();
    finish(file, how);
}

ImportStep FileImports::newLine(const QString& line) {
    // A malformed line stops the whole run. The message names the id the register offers next.
    if (ImportLine::malformed(line))
        return {ImportStep::Stop, QStringLiteral("Ошибка! Найдена строка с ошибочным форматом! : id=") +
                                      quoted(reg_.new_id_text()) + kAborted};
    const QString idText = ImportLine(line).take();
    // When the callback returns false, the row is not written and the run goes on with the next
    // line, counted as skipped.
    const bool written = reg_.importRow(idText, [this, &line] {
        const auto s = SubscriberLine::parse(line);
        if (!s || !s->hasEveryValue()) {
            showMessage(QStringLiteral("Ошибка! Неверный формат записи: ") + quoted(line) +
                        QStringLiteral(" Загрузка продолжится со следующей строки."));
            return false;
        }
        setFields(*s);
        return true;
    });
    // Only ids that parse as 32-bit integers are journalled for their opening balance at the next
    // send.
    if (written)
        if (const auto id = parseInt32(idText)) openedIds_ << *id;
    return {written ? ImportStep::Written : ImportStep::Skipped, {}};
}

// ---- Changed subscribers ----------------------------------------------------------------------------------

void FileImports::importChangedSubscribers() {
    const auto file =
        chooseFile(QStringLiteral("Выберите файл со списком изменяемых абонентов"));
    // With no file there is nothing to run, and finish records the refusal without a message.
    if (!file) return finish(file, {});
    Ended how;
    if (file->error.isEmpty()) {
        SubscriberRegister::Bulk bulk(reg_);
        // The row index is cleared before and after the run, so it is built from the register as
        // it is during this import and never reused by another.
        rowById_.clear();
        ImportRun run = subscriberRun(bulk, [this](const QString& line) { return changedLine(line); });
        how = {run.run(file->lines), run.written(), run.skipped()};
    }
    rowById_.clear();
    refreshStreetLists();
    finish(file, how);
}

ImportStep FileImports::changedLine(const QString& line) {
    const auto stop = [](const QString& message) { return ImportStep{ImportStep::Stop, message}; };
    if (ImportLine::malformed(line))
        return stop(QStringLiteral("Ошибка! Найдена строка с ошибочным форматом! : ") + quoted(line) + kAborted);
    const QString idText = ImportLine(line).take();
    // The id is noted before it is checked, so even an id that is refused is passed on.
    reg_.noteImportedId(idText);
    const auto id = parseInt32(idText);
    if (!id)
        return stop(QStringLiteral("Не верно значение поля id: ") + quoted(idText) +
                    QStringLiteral(". Операция прервана."));
    if (!find_abon_by_id(*id))
        return stop(QStringLiteral("Не найдено абонента ") + quoted(idText) +
                    QStringLiteral(". Операция прервана."));
    // Unlike the new-subscriber import, a line that does not parse here stops the run instead of
    // being skipped.
    if (!modify_abon_from_line(line))
        return stop(QStringLiteral("Ошибка! Неверный формат записи: ") + quoted(line) +
                    QStringLiteral(" Загрузка прервана."));
    return {ImportStep::Written, {}};
}

// ---- Payments ---------------------------------------------------------------------------------------------

void FileImports::importPayments() {
    const QString path = Dialogs::current().openFile(QStringLiteral("Выберите файл со списком платежей"));
    // The file is read here instead of through chooseFile, because its path is needed again for
    // identifyFile.
    const auto file = path.isEmpty() ? std::nullopt : std::optional<ImportFile>(readImportFile(path));
    outcome_ = {true, 0, 0};  // until the lines are booked, any return below is a refusal
    if (!file || !file->error.isEmpty()) {
        reg_.Button2Click();
        // A cancelled dialog shows "Операция завершена"; an unreadable file shows its error.
        showMessage(file ? file->error : QStringLiteral("Операция завершена"));
        return;
    }
    const auto identity = identifyFile(path);
    if (!identity) {
        showMessage(QStringLiteral("Ошибка! Не удалось прочитать файл %1.").arg(path));
        return;
    }
    // The file is identified by its SHA-256. A file booked before is refused unless `force` is
    // set.
    const auto earlier = payment_imports::earlier(identity->sha256);
    if (earlier && !paymentOptions_.force) {
        showMessage(payment_imports::refusalText(*earlier));
        return;
    }
    // Cancelling or refusing over duplicates returns here, before an import record is started, so
    // nothing is booked or recorded.
    const auto skip = duplicatesToSkip(file->lines);
    if (!skip) {
        showMessage(QStringLiteral("Загрузка платежей отменена. Ничего не проведено."));
        return;
    }
    const int importId = payment_imports::start(*identity, paymentOptions_.force);
    const Ended how = bookPayments(file->lines, importId, *skip);
    // The outcome counts as failed only when the run ended with a stop message.
    outcome_ = {!how.ended.isEmpty(), how.written, how.skipped};
    QString closing = how.ended.isEmpty()
                          ? QStringLiteral("Операция завершена. Записано строк: %1 из %2. Кодировка файла: %3.")
                                .arg(how.written)
                                .arg(file->lines.size())
                                .arg(file->encoding)
                          : how.ended;
    if (!skip->isEmpty()) closing += QStringLiteral(" Пропущено как уже проведённые: %1.").arg(skip->size());
    // Counts only the unmatched lines that were committed by a send.
    if (unmatchedLines_ > 0)
        closing += QStringLiteral(" Платежей без абонента (в списке нераспознанных платежей): %1.").arg(unmatchedLines_);
    showMessage(closing);
}

std::optional<QSet<int>> FileImports::duplicatesToSkip(const QStringList& lines) {
    std::vector<PaymentKey> keys;
    for (int i = 0; i < lines.size(); ++i) {
        const auto id = PaymentLine::subscriberId(ImportLine(lines[i]).take());
        const auto p = id ? PaymentLine::parse(lines[i]) : std::nullopt;
        if (!p) continue;
        // Kopecks from whole units and kopecks: "12" and "50" give 1250. The amount is negated for
        // a debit, which gives -1250.
        const qint64 amount = p->units.toLongLong() * 100 + p->kopecks.toLongLong();
        // `i` is the zero-based line index, so the set returned below holds zero-based indexes
        // too. Lines whose id or content does not parse are left out.
        keys.push_back(PaymentKey{i, *id, p->credit ? amount : -amount, p->date});
    }
    const QList<int> found = alreadyBookedLines(keys, Clock::current().today());
    // With no earlier bookings found, nothing is asked and nothing is skipped.
    if (found.isEmpty()) return QSet<int>();
    using D = PaymentImportOptions::Duplicates;
    D choice = paymentOptions_.duplicates;
    if (choice == D::Refuse) {
        // Only the first paragraph of the question is kept, with the command-line choices
        // appended. Nothing is booked.
        showMessage(QStringLiteral("Ошибка! ") + duplicatesQuestion(found, lines).section(QStringLiteral("\n\n"), 0, 0) +
                    QStringLiteral("\n\nУкажите --skip-duplicates или --book-duplicates. Ничего не проведено."));
        return std::nullopt;
    }
    if (choice == D::Ask) {
        const Answer a = Dialogs::current().question(duplicatesQuestion(found, lines), QStringLiteral("Повторные платежи"),
                                                     Buttons::YesNoCancel);
        if (a == Answer::Cancel) return std::nullopt;
        // Yes skips the found lines, No books them again, and Cancel ends the import.
        choice = a == Answer::Yes ? D::Skip : D::Book;
    }
    return choice == D::Skip ? QSet<int>(found.begin(), found.end()) : QSet<int>();
}

FileImports::Ended FileImports::bookPayments(const QStringList& lines, int importId, const QSet<int>& skip) {
    // Payments change balances and queue their head-end tasks in the database directly. The register is sent and
    // put aside while they are booked, and read once at the end.
    {
        // The block ends the Batch before the register is closed.
        SubscriberRegister::Batch batch(reg_);  // no re-read of a register about to be put aside
        reg_.Button2Click();
        reg_.abons().close();
    }
    // The destructor reopens the register on every way out of this method, including exceptions. A
    // database error there is shown, not thrown, since throwing from a destructor during unwinding
    // would terminate the program.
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
    PaymentBatch payments;
    payments.setImportId(importId);
    int booked = 0;   // lines of this import its record holds as committed
    int sending = 0;  // lines the send under way books
    std::vector<UnmatchedLine> unmatched;  // since the last send
    stoppedLine_ = 0;
    unmatchedLines_ = 0;
    ImportRun::Hooks hooks;
    int leftOutAsBooked = 0;  // the operator's choice, not a fault of the file
    hooks.step = [this, &payments, &unmatched, &skip, &leftOutAsBooked](const QString& line) {
        // The skip set holds zero-based line indexes, so the line number passed to lineBegins is
        // taken one down. Skipped duplicates are counted apart from bad lines.
        if (skip.contains(currentLine_ - 1)) {
            ++leftOutAsBooked;
            return ImportStep{ImportStep::Skipped, {}};
        }
        return paymentLine(line, payments, unmatched);
    };
    // Keeps the current line number for stop messages and the skip test, then passes it on to any
    // outside listener.
    hooks.lineBegins = [this](int lineNumber) {
        currentLine_ = lineNumber;
        if (lineBegins) lineBegins(lineNumber);
    };
    // The balances, the journal rows, the device tasks and the unmatched lines so far, together or not at all.
    hooks.send = [this, &payments, &unmatched, importId, &booked, &sending] {
        // Set before the transaction so that, if the commit's outcome is unknown, sentAlready
        // knows how many lines this send held.
        sending = payments.pendingLines();
        Transaction transaction;
        payments.flush();
        payment_imports::addUnmatched(importId, unmatched);
        transaction.commit();
        // `booked` grows only after the commit succeeds.
        booked += std::exchange(sending, 0);
        unmatchedLines_ += int(unmatched.size());
        unmatched.clear();
    };
    // The record counts the lines in the transaction that books them, so it tells whether a send whose commit
    // lost the connection (a node going down) went through: then it is not booked again, nor stopped at.
    hooks.sentAlready = [this, importId, &booked, &sending, &unmatched] {
        // The send went through when the record's count already includes it. For example, with
        // booked 200 and sending 100, a record count of 300 returns true and booked becomes 300.
        if (sending == 0 || payment_imports::bookedLines(importId) != booked + sending) return false;
        booked += std::exchange(sending, 0);
        unmatchedLines_ += int(unmatched.size());
        return true;
    };
    // Drops only what was not sent. Lines committed by earlier sends stay booked.
    hooks.drop = [&payments, &unmatched] {
        payments.discard();
        unmatched.clear();
    };
    ImportRun run(std::move(hooks), linesPerFlush_);
    QString ended = run.run(lines);
    // Its lines are booked either way; an import left open closes itself within a day.
    try {
        // A failure to close the record is ignored, because the lines it counts are already
        // committed.
        payment_imports::finish(importId);
    } catch (const DatabaseError&) {
    }
    // Adds the stopping line and the count and total booked before it, but only when a payment
    // line caused the stop.
    if (stoppedLine_ > 0 && !ended.isEmpty())
        ended += QStringLiteral(" Строка %1. До неё проведено платежей: %2 на сумму %3 %4")
                     .arg(stoppedLine_)
                     .arg(payments.bookedLines())
                     .arg(money_text(payments.bookedTotal()), Settings::current().currencyName());
    // Lines left out as already booked are excluded from `skipped`, because importPayments reports
    // them separately.
    return {ended, payments.bookedLines(), run.skipped() - leftOutAsBooked};
}

void FileImports::reopenRegisterAtFirstRow() {
    ClientDataSet& a = reg_.abons();
    // Reopens the whole table with no parameters, whatever query and filter the register had
    // before.
    a.setCommandText(QStringLiteral("select * from abons"));
    a.setParams({});
    a.open();
    a.first();
    reg_.Button2Click();
}

ImportStep FileImports::paymentLine(const QString& line, PaymentBatch& payments, std::vector<UnmatchedLine>& unmatched) {
    // Records the line a stop happens at, for the closing message in bookPayments.
    const auto stop = [this, &line](const QString& head) {
        stoppedLine_ = currentLine_;
        return ImportStep{ImportStep::Stop, head + quoted(line) + kAborted};
    };
    if (ImportLine::malformed(line))
        return stop(QStringLiteral("Ошибка! Найдена строка с ошибочным форматом! не указан id : "));
    const QString idText = ImportLine(line).take();
    reg_.noteImportedId(idText);
    const auto id = PaymentLine::subscriberId(idText);
    // The line is parsed only once its id is valid. Both failures produce the same message.
    const auto p = id ? PaymentLine::parse(line) : std::nullopt;
    if (!p) return stop(QStringLiteral("Ошибка в строке : "));
    const qint64 amount = p->units.toLongLong() * 100 + p->kopecks.toLongLong();
    // A payment nobody can be found for waits in a list of its own; the rest of the file is booked.
    if (!payments.subscriberExists(*id)) {
        // An unknown subscriber does not stop the import. The signed amount goes to the unmatched
        // list, and the line counts as written.
        unmatched.push_back(UnmatchedLine{currentLine_, line, p->credit ? amount : -amount, p->date});
        return {ImportStep::Written, {}};
    }
    MoneyRequest request;
    request.subscriberId = *id;
    request.units = p->units;
    request.kopecks = p->kopecks;
    request.credit = p->credit;
    // A line the money operation's checks refuse (their message shown) stops the import like any bad line.
    if (payments.add(request, p->date)) return {ImportStep::Written, {}};
    return stop(QStringLiteral("Ошибка в строке : "));
}

}  // namespace kavrin
