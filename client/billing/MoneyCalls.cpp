/*
 * Turns the errors raised by the database's money procedures into the operator's messages, and
 * wraps the calls of those procedures. moneyRefusal matches an error's text against the shape
 * "kavrin_name: code" followed by up to two signed numbers. It checks first for a refusal of the
 * person's rights, then looks the code up in the table of texts. callMoneyProcedure shows a data
 * refusal and rethrows a rights refusal, while execMoneyCall rethrows any refusal with its Russian
 * text; both pass any other error on unchanged.
 */
#include "billing/MoneyCalls.h"

#include "common/Dialogs.h"
#include "common/Refusals.h"

#include <QHash>
#include <QJsonDocument>
#include <QRegularExpression>

namespace kavrin {
namespace {

// Per procedure and code; %1 and %2 are the numbers the refusal carries.
const QHash<QString, QString>& texts() {
    // Kept in shared strings because several procedures refuse with the same code and the same
    // wording.
    static const QString missingSubscriber = QStringLiteral("Ошибка! Абонент %1 не найден. Операция не выполнена.");
    static const QString outOfRange =
        QStringLiteral("Ошибка! Баланс абонента вышел бы за допустимые пределы. Операция не выполнена.");
    static const QString settled = QStringLiteral("Платёж %1 уже разобран другим оператором.");
    static const QString importClosed = QStringLiteral(
        "Ошибка! Загрузка платежей %1 уже закрыта или начата другим пользователем. Операция прервана.");
    // Each key is the first capture of the pattern in moneyRefusal: the procedure name, a colon, a
    // space and the code word.
    static const QHash<QString, QString> t = {
        {QStringLiteral("kavrin_money_operation: unknown"), missingSubscriber},
        {QStringLiteral("kavrin_money_operation: range"), outOfRange},
        {QStringLiteral("kavrin_reverse_operation: unknown"), missingSubscriber},
        {QStringLiteral("kavrin_reverse_operation: range"), outOfRange},
        {QStringLiteral("kavrin_reverse_operation: missing"), QStringLiteral("Операция %1 не найдена.")},
        {QStringLiteral("kavrin_reverse_operation: reversal"), QStringLiteral("Операция %1 сама является сторно.")},
        {QStringLiteral("kavrin_reverse_operation: reversed"), QStringLiteral("Операция %1 уже сторнирована операцией %2.")},
        {QStringLiteral("kavrin_reverse_operation: invalid"), QStringLiteral("Укажите причину сторно. Операция не выполнена.")},
        {QStringLiteral("kavrin_assign_unmatched_payment: unknown"), missingSubscriber},
        {QStringLiteral("kavrin_assign_unmatched_payment: range"), outOfRange},
        {QStringLiteral("kavrin_assign_unmatched_payment: settled"), settled},
        {QStringLiteral("kavrin_drop_unmatched_payment: settled"), settled},
        {QStringLiteral("kavrin_book_payments: unknown"),
         QStringLiteral("Абонент %1 удалён во время загрузки платежей. Операция прервана.")},
        {QStringLiteral("kavrin_book_payments: range"),
         QStringLiteral("Баланс абонента %1 изменился во время загрузки платежей и вышел бы за допустимые пределы. "
                        "Операция прервана.")},
        {QStringLiteral("kavrin_book_payments: import"), importClosed},
        {QStringLiteral("kavrin_add_unmatched_payments: import"), importClosed},
        {QStringLiteral("kavrin_finish_payment_import: import"), importClosed},
        {QStringLiteral("kavrin_start_payment_import: loaded"),
         QStringLiteral("Ошибка! Этот файл уже загружен; повторная загрузка не выполнена.")},
    };
    return t;
}

}  // namespace

QString jsonArgument(const QJsonArray& list) { return QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact)); }

std::optional<MoneyRefusal> moneyRefusal(const DatabaseError& e) {
    // Anchored at the start, and anything after the two optional numbers is ignored; for example
    // "kavrin_book_payments: unknown 17" captures "kavrin_book_payments: unknown", then "17", and
    // an empty third capture.
    static const QRegularExpression code(QStringLiteral("^(kavrin_\\w+: \\w+)(?: (-?\\d+))?(?: (-?\\d+))?"));
    const QRegularExpressionMatch m = code.match(e.text());
    // An error that does not have this shape is not a refusal, so the callers rethrow it as it
    // came.
    if (!m.hasMatch()) return std::nullopt;
    // A refusal of rights wins over the table even when its code is also listed there, and it is
    // marked ofRights so that callMoneyProcedure throws it instead of showing it.
    if (const QString rights = access::refusalText(e.text()); !rights.isEmpty()) return MoneyRefusal{rights, true};
    const auto it = texts().constFind(m.captured(1));
    if (it != texts().constEnd()) {
        const QString& text = *it;
        // Texts with %2 are tested first because they also contain %1; "kavrin_reverse_operation:
        // reversed 5 9" becomes the text naming operation 5 and the reversal 9.
        if (text.contains(QLatin1String("%2"))) return MoneyRefusal{text.arg(m.captured(2), m.captured(3)), false};
        if (text.contains(QLatin1String("%1"))) return MoneyRefusal{text.arg(m.captured(2)), false};
        return MoneyRefusal{text, false};
    }
    // A value no screen of this program sends (a call made by other means).
    if (m.captured(1).endsWith(QLatin1String(": invalid")))
        return MoneyRefusal{QStringLiteral("Ошибка! База данных не приняла данные операции. Операция не выполнена."), false};
    // Any other unlisted code is not treated as a refusal, so it propagates as a plain database
    // error.
    return std::nullopt;
}

bool callMoneyProcedure(const std::function<void()>& call) {
    Transaction transaction;
    try {
        call();
    } catch (const DatabaseError& e) {
        const auto refusal = moneyRefusal(e);
        // The original exception is rethrown untouched and the transaction is left uncommitted.
        if (!refusal) throw;
        transaction.commit();  // the procedure took back what it did; an enclosing transaction must not be doomed
        // The error code of the database is kept; only the text is replaced with the Russian one.
        if (refusal->ofRights) throw DatabaseError(refusal->text, e.code());
        showMessage(refusal->text);
        return false;
    }
    transaction.commit();
    return true;
}

QSqlQuery execMoneyCall(const QString& sql, const QVariantList& binds) {
    try {
        return execSql(sql, binds);
    } catch (const DatabaseError& e) {
        // The converted error keeps the original code, so a caller can still tell it apart by
        // code.
        if (const auto refusal = moneyRefusal(e)) throw DatabaseError(refusal->text, e.code());
        throw;
    }
}

}  // namespace kavrin
