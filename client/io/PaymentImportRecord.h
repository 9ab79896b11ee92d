#pragma once
// The record of payments imports: each file booked is remembered by its content (SHA-256), so that the same
// bank file is not booked twice; lines whose subscriber does not exist wait in the unmatched payments list
// instead of stopping the import. The database keeps the record: the counts grow in the transaction that books
// the lines (PaymentBatch), so the record always says what the journal holds, and only the person who started
// an import books under it, until it is finished.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

namespace kavrin {

struct ImportedFile {
    QString name;    // the file name without its folder
    qint64 size = 0;
    QString sha256;  // hex
};
// nullopt when the file cannot be read.
std::optional<ImportedFile> identifyFile(const QString& path);

struct EarlierImport {
    QDateTime at;
    QString operatorName;
    int lines = 0;
    qint64 total = 0;  // kopecks
};

struct UnmatchedLine {
    int lineNumber = 0;
    QString text;
    qint64 amount = 0;  // kopecks, negative for money out
    QDate date;
};

namespace payment_imports {

// The first earlier import of the same content that booked anything.
std::optional<EarlierImport> earlier(const QString& sha256);
// The message refusing a file booked before.
QString refusalText(const EarlierImport& e);
// Starts the record of an import (nothing booked yet) and returns its id. `force`: a file booked before is
// booked again (the record says so); without it the database refuses such a file (DatabaseError, in Russian).
int start(const ImportedFile& file, bool force);
// The lines the import has booked, as committed.
int bookedLines(int importId);
// Puts lines whose subscriber does not exist on the unmatched list; inside the flush's transaction.
void addUnmatched(int importId, const std::vector<UnmatchedLine>& lines);
// Ends the import: nothing more is booked under it.
void finish(int importId);

}  // namespace payment_imports
}  // namespace kavrin
