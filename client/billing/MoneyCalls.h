#pragma once
// Calls of the money procedures (sql/procedures/money.sql): their lists as JSON text, and what they refuse in the
// operator's words. A refusal is a code of the procedure, with the numbers it concerns ("kavrin_book_payments:
// unknown 17"); the person's rights are worded where every refusal of a right is (common/Refusals.h).
#include "data/Sql.h"

#include <QJsonArray>
#include <QString>
#include <functional>
#include <optional>

namespace kavrin {

// A list argument of a procedure.
QString jsonArgument(const QJsonArray& list);

struct MoneyRefusal {
    QString text;
    bool ofRights = false;  // the person may not do it (rather than: the data does not allow it)
};

// nullopt when `e` is not a refusal of a money procedure.
std::optional<MoneyRefusal> moneyRefusal(const DatabaseError& e);

// Runs `call` (the CALL of one money procedure and the read of its results) in a transaction, the caller's when
// one is open. A refusal of the data is shown and false returned; one of the person's rights is thrown in Russian;
// either way nothing is written and an enclosing transaction goes on. Any other error is thrown as it came.
bool callMoneyProcedure(const std::function<void()>& call);

// Runs one statement (the CALL of a money procedure) as execSql does; the procedure's refusal is thrown in
// Russian (an import's batch that the database refused, for the import to report at its line).
QSqlQuery execMoneyCall(const QString& sql, const QVariantList& binds = {});

}  // namespace kavrin
