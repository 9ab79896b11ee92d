#pragma once
// Statements over the client's one connection (the default QSqlDatabase connection). A failed statement
// throws DatabaseError: like any uncaught database error it ends the handler that issued it, and the
// application shows its text to the user.
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <stdexcept>

namespace kavrin {

class DatabaseError : public std::runtime_error {
public:
    explicit DatabaseError(const QString& text, int code = 0, bool atCommit = false)
        : std::runtime_error(text.toStdString()), text_(text), code_(code), atCommit_(atCommit) {}
    const QString& text() const { return text_; }
    // The server's (or the client library's) error number; 0 when the program itself refused.
    int code() const { return code_; }
    // The error came from COMMIT: when the connection was lost there, the transaction may have been committed.
    bool atCommit() const { return atCommit_; }

private:
    QString text_;
    int code_ = 0;
    bool atCommit_ = false;
};

// The client's connection.
QSqlDatabase connection();

// Prepares and runs `sql` with the values bound in order to its "?" placeholders; throws DatabaseError.
QSqlQuery execSql(const QString& sql, const QVariantList& binds = {});
// The first column of the first row, or an invalid QVariant when there is no row.
QVariant scalarSql(const QString& sql, const QVariantList& binds = {});

// Writes that belong together: committed by commit(), rolled back when left without it (an exception).
// Transactions nest: an inner one joins the outer, and only the outermost commits. An inner one left without
// commit dooms the outer, whose commit() then rolls back and throws.
class Transaction {
public:
    Transaction();
    ~Transaction();
    void commit();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    static bool active();  // a transaction is open on the client's connection

    // Told around every outermost transaction: before it starts, just before its commit, and after the commit
    // succeeded (the status bar follows the tasks a save queues through these). Each must not throw.
    struct Watch {
        std::function<void()> beforeStart;
        std::function<void()> beforeCommit;
        std::function<void()> committed;
    };
    static void setWatch(Watch watch);
    // Called once if the outermost transaction now open ends without its commit (rolled back by the program or
    // refused at COMMIT): for a caller that took something as stored when it sent it. Must not throw.
    static void onRollback(std::function<void()> undo);

private:
    bool open_ = false;
    bool outermost_ = false;
};

}  // namespace kavrin
