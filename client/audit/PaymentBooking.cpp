#include "audit/PaymentBooking.h"

#include "audit/AuditSchema.h"
#include "audit/PausingProcedure.h"

namespace kavrin::audit {
namespace {

// The batch as the client sends it, typed as the columns it goes to: a value out of a column's range is cut
// the same way in the audit row and in the row written.
const QString kBalances = QStringLiteral(
    "JSON_TABLE(balances, '$[*]' COLUMNS (`Id` INT PATH '$[0]', `money` INT PATH '$[1]', `lock` SMALLINT PATH "
    "'$[2]')) v");
const QString kJournal = QStringLiteral(
    "JSON_TABLE(journal, '$[*]' COLUMNS (seq FOR ORDINALITY, id_abona INT PATH '$[0]', tip_operacii SMALLINT PATH "
    "'$[1]', summa INT PATH '$[2]', posle_oplati INT PATH '$[3]', `date` DATETIME PATH '$[4]')) j");

const QString kAuditInsert = QStringLiteral(
    "INSERT INTO audit (account, table_name, row_key, action, old_values, new_values) ");

}  // namespace

QString paymentBookingBody(const QStringList& subscriberColumns, const QStringList& journalColumns) {
    // Only the balance and the state of a subscriber change, in the table's column order as the trigger has them.
    QStringList balance;
    for (const QString& c : subscriberColumns)
        if (c == QLatin1String("money") || c == QLatin1String("lock")) balance << c;
    const QString a = QStringLiteral("a"), v = QStringLiteral("v");
    const QString savepoint = QStringLiteral("kavrin_book_payments");
    return pausingProcedureStart(savepoint, QStringLiteral("DECLARE first_row BIGINT;\n")) +
           QStringLiteral("IF @@in_transaction = 0 OR for_import IS NULL OR EXISTS (SELECT 1 FROM ") +
           kBalances +
           QStringLiteral(" GROUP BY v.`Id` HAVING COUNT(*) > 1) THEN\n"
                          "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'kavrin_book_payments: invalid';\n"
                          "END IF;\n"
                          "SAVEPOINT kavrin_book_payments;\n") +
           pauseTriggers() +
           // The balances' audit rows before the balances change, so that the old values are read from the rows.
           kAuditInsert + QStringLiteral("SELECT USER(), 'abons', a.`Id`, 'UPDATE', ") +
           changedValues(a, v, a, balance) + QStringLiteral(", ") + changedValues(a, v, v, balance) +
           QStringLiteral(" FROM ") + kBalances + QStringLiteral(" JOIN abons a ON a.`Id` = v.`Id` WHERE ") +
           anyChanged(a, v, balance) + QStringLiteral(";\n") +
           QStringLiteral("UPDATE ") + kBalances +
           QStringLiteral(" JOIN abons a ON a.`Id` = v.`Id` SET a.`money` = v.`money`, a.`lock` = v.`lock`;\n") +
           QStringLiteral("INSERT INTO prihod_rashod (id_abona, tip_operacii, kanals_count, summa, posle_oplati, "
                          "date, import_id) SELECT j.id_abona, j.tip_operacii, 0, j.summa, j.posle_oplati, "
                          "COALESCE(j.`date`, NOW()), for_import FROM ") +
           kJournal + QStringLiteral(" ORDER BY j.seq;\n") +
           // This import's rows from the first number this insert took: its earlier batches have lower numbers,
           // and no other session writes rows of this import.
           QStringLiteral("SET first_row = IF(ROW_COUNT() > 0, LAST_INSERT_ID(), NULL);\n") + kAuditInsert +
           QStringLiteral("SELECT USER(), 'prihod_rashod', p.`nomer_operacii`, 'INSERT', NULL, ") +
           allValues(QStringLiteral("p"), journalColumns) +
           QStringLiteral(" FROM prihod_rashod p WHERE p.import_id = for_import AND p.nomer_operacii >= first_row "
                          "ORDER BY p.nomer_operacii;\n") +
           pausingProcedureEnd(savepoint);
}

QString createPaymentBooking(const QStringList& subscriberColumns, const QStringList& journalColumns) {
    return QStringLiteral("CREATE OR REPLACE PROCEDURE `%1`(IN for_import INT, IN balances LONGTEXT, IN journal "
                          "LONGTEXT) SQL SECURITY DEFINER MODIFIES SQL DATA\n")
               .arg(kPaymentBookingName) +
           paymentBookingBody(subscriberColumns, journalColumns);
}

}  // namespace kavrin::audit
