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
#include <QString>
#include <utility>

namespace kavrin {

class PaymentBatch;
struct SubscriberLine;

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

    // How many lines go to the database together (tests make it small to cross the boundaries).
    void setLinesPerFlush(int n) { linesPerFlush_ = n; }

private:
    ImportStep newLine(const QString& line);
    ImportStep changedLine(const QString& line);
    // Books the lines; returns how it ended, the stop message (if any) as `ended`.
    struct Ended {
        QString ended;
        int written = 0;
        int skipped = 0;
    };
    Ended bookPayments(const QStringList& lines);
    ImportStep paymentLine(const QString& line, PaymentBatch& payments);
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
};

}  // namespace kavrin
