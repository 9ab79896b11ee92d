#pragma once
// The three file imports of the main window: new subscribers, changed subscribers and payments. Each line
// goes through the register's own handlers (slot, task, apply step) or the money operation's checks, with the
// checks and messages it would have had if the operator had entered it. The writes of many lines go out
// together (SubscriberRegister::Bulk, PaymentBatch), every `linesPerFlush` lines and when the import ends or
// stops, so an import costs a few round trips per thousand lines; a send the database refuses is done again
// line by line (ImportRun). The register is re-read once at the end, before the closing message.
#include "io/ImportRun.h"
#include "io/ImportText.h"
#include "register/SubscriberRegister.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <utility>

namespace kavrin {

class PaymentBatch;
struct SubscriberLine;
struct UnmatchedLine;

// How a payments import treats a file booked before and lines that look booked already.
struct PaymentImportOptions {
    enum class Duplicates { Ask, Skip, Book, Refuse } duplicates = Duplicates::Ask;
    bool force = false;  // book a file whose content was booked before (recorded as forced)
};

class FileImports {
public:
    explicit FileImports(SubscriberRegister& reg) : reg_(reg) {}

    // Each asks for the file with the open-file dialog, then imports it.
    void importNewSubscribers();      // N14Click
    void importChangedSubscribers();  // N16Click
    void importPayments();            // N15Click

    // The street with exactly this name, added when missing; 0 for an empty name.
    int return_id_street(const QString& name);
    // Moves the register to the subscriber with this Id; false (register left where it was) when none.
    bool find_abon_by_id(int id);
    // Applies a modify line to the register's current row and posts it; false (row unchanged) when a field
    // fails its conversion.
    bool modify_abon_from_line(const QString& line);

    // Told the number of each line as it is done, for a caller that names lines in its own output.
    std::function<void(int lineNumber)> lineBegins;

    // How the last import ended, for a caller that reports it without reading its messages.
    struct Outcome {
        bool stopped = false;  // no file, an unreadable file, or a line or a send that ended it early
        int written = 0;       // lines written (subscribers added or changed, payments booked)
        int skipped = 0;       // lines refused on their own while the import went on
    };
    const Outcome& outcome() const { return outcome_; }

    void setPaymentOptions(const PaymentImportOptions& o) { paymentOptions_ = o; }

    // How many lines go to the database together (tests make it small to cross the boundaries).
    void setLinesPerFlush(int n) { linesPerFlush_ = n; }

private:
    ImportStep newLine(const QString& line);
    ImportStep changedLine(const QString& line);
    // How a run of lines ended: the stop message (if any) as `ended`.
    struct Ended {
        QString ended;
        int written = 0;
        int skipped = 0;
    };
    // Books the lines but those in `skip` (0-based lines left out).
    Ended bookPayments(const QStringList& lines, int importId, const QSet<int>& skip);
    ImportStep paymentLine(const QString& line, PaymentBatch& payments, std::vector<UnmatchedLine>& unmatched);
    // The lines to leave out as booked already, as the options or the operator decide; nullopt: book nothing.
    std::optional<QSet<int>> duplicatesToSkip(const QStringList& lines);
    ImportRun subscriberRun(SubscriberRegister::Bulk& bulk, std::function<ImportStep(const QString&)> step);
    void setFields(const SubscriberLine& s);
    void dropAddedStreets();
    void refreshStreetLists();
    void reopenRegisterAtFirstRow();
    std::optional<ImportFile> chooseFile(const QString& title);
    void finish(const std::optional<ImportFile>& file, const Ended& how);

    SubscriberRegister& reg_;
    QHash<QString, int> streetIds_;  // streets looked up during this import
    bool streetAdded_ = false;
    QList<int> addedStreets_;  // streets added since the last send: removed when its lines are dropped
    QHash<int, int> rowById_;  // register row of each Id, built once per import of changes
    int linesPerFlush_ = 2000;
    Outcome outcome_;
    PaymentImportOptions paymentOptions_;
    QList<int> openedIds_;  // new subscribers since the last send, for their opening balances
    int currentLine_ = 0;   // 1-based line of the payments file being done
    int stoppedLine_ = 0;   // the line that stopped a payments import
    int unmatchedLines_ = 0;
};

}  // namespace kavrin
