/*
 * Runs statements over the default Qt connection and turns each failure into a DatabaseError
 * carrying the server's text, its error number and the start of the statement. execSql sends
 * statements whose values are all whole numbers as plain text with the numbers written in, and
 * prepares the rest with bound values. Transactions share file-level state: only the outermost
 * object starts, commits or rolls back, an inner one left without commit dooms the outer, and
 * rollback hooks run once when the outermost ends without a commit.
 */
#include "data/Sql.h"

#include <QSqlError>

#include <optional>
#include <utility>
#include <vector>

namespace kavrin {

// The false argument returns the connection as it is, without opening it.
QSqlDatabase connection() { return QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false); }

static QString describe(const QSqlError& e, const QString& sql) {
    // The server's own words; the driver's note ("QMYSQL: Unable to execute ...") adds nothing for the operator.
    QString text = e.databaseText().trimmed();
    if (text.isEmpty()) text = e.text().trimmed();
    if (text.isEmpty()) text = QStringLiteral("Ошибка базы данных");
    // Only the first 500 characters of the statement follow the text, after a blank line that
    // retry notices cut at.
    return text + QStringLiteral("\n\n") + sql.left(500);
}

static DatabaseError failure(const QSqlError& e, const QString& sql, bool atCommit = false) {
    // A native code that is not a number becomes 0.
    return DatabaseError(describe(e, sql), e.nativeErrorCode().toInt(), atCommit);
}

namespace {

bool isWholeNumber(const QVariant& v) {
    // A null value stays bound, even when its type is an integer.
    if (v.isNull()) return false;
    switch (v.metaType().id()) {
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: return true;
    default: return false;
    }
}

// A statement whose values are all whole numbers goes out as text with the numbers written in: one round trip
// instead of a prepare and an execute. Never text values (they stay bound), nor a statement with quotes of its
// own, where a "?" could stand inside a literal.
std::optional<QString> withNumbersWrittenIn(const QString& sql, const QVariantList& binds) {
    // A placeholder count that differs from the bind count falls back to the prepared path, which
    // reports the mismatch.
    if (sql.contains(QLatin1Char('\'')) || sql.contains(QLatin1Char('"')) || sql.count(QLatin1Char('?')) != binds.size())
        return std::nullopt;
    for (const QVariant& v : binds)
        if (!isWholeNumber(v)) return std::nullopt;
    QString text;
    text.reserve(sql.size() + binds.size() * 8);
    int next = 0;
    for (const QChar c : sql) {
        if (c != QLatin1Char('?')) {
            text += c;
            continue;
        }
        const QVariant& v = binds[next++];
        // Unsigned 64-bit values are written unsigned so large ones do not turn negative. Example:
        // "select a from t where id=? and k=?" with 5 and 12 becomes "select a from t where id=5
        // and k=12".
        text += v.metaType().id() == QMetaType::ULongLong ? QString::number(v.toULongLong())
                                                          : QString::number(v.toLongLong());
    }
    return text;
}

}  // namespace

QSqlQuery execSql(const QString& sql, const QVariantList& binds) {
    QSqlQuery q(connection());
    q.setForwardOnly(true);
    bool ok;
    const std::optional<QString> numbersWrittenIn = binds.isEmpty() ? std::nullopt : withNumbersWrittenIn(sql, binds);
    if (binds.isEmpty() || numbersWrittenIn) {
        ok = q.exec(numbersWrittenIn ? *numbersWrittenIn : sql);
    } else {
        ok = q.prepare(sql);
        if (ok) {
            for (const QVariant& v : binds) q.addBindValue(v);
            ok = q.exec();
        }
    }
    // Both a failed prepare and a failed execute end here, named with the statement as given,
    // placeholders included.
    if (!ok) throw failure(q.lastError(), sql);
    return q;
}

QVariant scalarSql(const QString& sql, const QVariantList& binds) {
    QSqlQuery q = execSql(sql, binds);
    return q.next() ? q.value(0) : QVariant();
}

namespace {
// Depth counts open Transaction objects; doomed and the hooks belong to the current outermost
// transaction.
int transactionDepth = 0;     // the client has one connection and one thread
bool transactionDoomed = false;
Transaction::Watch transactionWatch;
std::vector<std::function<void()>> rollbackHooks;

void rolledBack() {
    // The list is emptied before the hooks run, so each runs once.
    for (const auto& undo : std::exchange(rollbackHooks, {})) undo();
}
}  // namespace

bool Transaction::active() { return transactionDepth > 0; }

void Transaction::setWatch(Watch watch) { transactionWatch = std::move(watch); }

void Transaction::onRollback(std::function<void()> undo) {
    // Outside any transaction the undo is dropped.
    if (transactionDepth > 0) rollbackHooks.push_back(std::move(undo));
}

Transaction::Transaction() {
    if (transactionDepth == 0) {
        if (transactionWatch.beforeStart) transactionWatch.beforeStart();
        QSqlDatabase db = connection();
        // A failed start throws before the depth rises; open_ stays false and the destructor does
        // not run for an object whose constructor threw.
        if (!db.transaction()) throw failure(db.lastError(), QStringLiteral("START TRANSACTION"));
        outermost_ = true;
        transactionDoomed = false;
        // Hooks left from before belong to no transaction now starting.
        rollbackHooks.clear();
    }
    ++transactionDepth;
    open_ = true;
}

Transaction::~Transaction() {
    // A committed object, or one whose outer commit already closed it, changes nothing on
    // destruction.
    if (!open_) return;
    --transactionDepth;
    if (outermost_) {
        connection().rollback();
        rolledBack();
    } else {
        // An inner transaction cannot roll back alone; it marks the outer one so that its commit
        // refuses.
        transactionDoomed = true;
    }
}

void Transaction::commit() {
    if (!open_) return;
    if (!outermost_) {
        --transactionDepth;
        open_ = false;
        return;
    }
    QSqlDatabase db = connection();
    // The thrown error has code 0, which classifyRefusal treats as Final, so it is not retried.
    if (transactionDoomed) {
        --transactionDepth;
        open_ = false;
        db.rollback();
        rolledBack();
        throw DatabaseError(QStringLiteral("Изменения отменены: часть их не удалось сохранить"));
    }
    if (transactionWatch.beforeCommit) transactionWatch.beforeCommit();
    // A failed commit leaves open_ and the depth as they were, so the destructor then rolls back
    // and runs the hooks; atCommit marks that the commit may have taken effect.
    if (!db.commit()) throw failure(db.lastError(), QStringLiteral("COMMIT"), true);
    --transactionDepth;
    open_ = false;
    rollbackHooks.clear();
    // Called only after the depth is back to zero, so Transaction::active() is false inside it.
    if (transactionWatch.committed) transactionWatch.committed();
}

}  // namespace kavrin
