#pragma once
// The payments import writes thousands of balances and journal rows; row by row, the audit triggers would cost
// several times the writes themselves. So the import books them through one stored procedure that writes the
// same audit rows set-based, with the row triggers paused for its own statements only.
//
// Why a procedure: a cashier runs the import, yet a cashier's own session must never pause the trail. The
// procedure runs with its definer's rights (the superuser who made the schema): it alone writes the pause row
// for the caller's connection, does its writes, and removes the row before it returns; when a statement of it
// fails or is interrupted, its handler takes back all it did, the pause row with it. It refuses to run outside a
// transaction, so that a pause row can never outlive the caller's transaction. It writes nothing the caller's own grants would not let it write
// (balances and lock of existing subscribers, journal rows that the journal's own checks still vet, such as
// the cashier's no-debit rule), and every row it changes gets its audit row, made from the rows as stored:
// the balance's old value read from the table, the journal rows read back after the insert. The audit rows
// carry the caller's login (USER()), as the triggers' would.
#include <QString>
#include <QStringList>

namespace kavrin::audit {

inline const QString kPaymentBookingName = QStringLiteral("kavrin_book_payments");

// The procedure's body (as the server keeps it) from the columns of `abons` and `prihod_rashod`.
QString paymentBookingBody(const QStringList& subscriberColumns, const QStringList& journalColumns);
// The whole CREATE statement.
QString createPaymentBooking(const QStringList& subscriberColumns, const QStringList& journalColumns);

}  // namespace kavrin::audit
