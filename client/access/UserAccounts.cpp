/*
 * Changes the people's accounts through one stored procedure call, kavrin_account, with the
 * action, name, role and password hash all bound. The public functions check the role word and
 * hash the password on the server before the call, so an unknown role or empty password is refused
 * before the procedure runs. The procedure's refusals, recognised by their "kavrin_account: ..."
 * markers, are turned into Russian sentences that name the account. listAccounts reads the
 * accounts view and shows each role by its short word.
 */
#include "access/UserAccounts.h"

#include "access/AccessGrants.h"
#include "access/AccessSql.h"
#include "data/Sql.h"

namespace kavrin::access {
namespace {

// Accepts the short word or the full role name; anything else throws before any statement is sent.
QString checkedRole(const QString& role) {
    const QString r = roleFor(role);
    if (r.isEmpty())
        throw DatabaseError(QStringLiteral("Ошибка! Неизвестная роль «%1»: cashier, operator, admin, charge или ostrel.").arg(role));
    return r;
}

// The server's hash of the password: the password itself never reaches an account statement.
QString hashOf(const QString& password) {
    // An empty password is refused here, before the server is asked for a hash.
    if (password.isEmpty()) throw DatabaseError(QStringLiteral("Ошибка! Пароль не может быть пустым."));
    return scalarSql(access_sql::passwordHash, {password}).toString();
}

// An empty string becomes a null QString variant, so the procedure receives SQL NULL, e.g. the
// "role" action sends a NULL hash and "lock" sends a NULL role and hash.
QVariant orNull(const QString& s) { return s.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(s); }

void change(const char* action, const QString& name, const QString& role = {}, const QString& hash = {}) {
    try {
        execSql(access_sql::changeAccount, {QString::fromLatin1(action), name, orNull(role), orNull(hash)});
    } catch (const DatabaseError& e) {
        // Markers are matched as substrings, in this order, and the first match decides the
        // sentence; an error with no marker (such as a refused statement) is rethrown unchanged by
        // the bare throw below.
        if (e.text().contains(QLatin1String("kavrin_account: invalid")))
            throw DatabaseError(QStringLiteral("Ошибка! Имя пользователя «%1» недопустимо: используйте латинские буквы, "
                                               "цифры, точку, дефис и подчёркивание (до 80 знаков).")
                                    .arg(name));
        if (e.text().contains(QLatin1String("kavrin_account: exists")))
            throw DatabaseError(QStringLiteral("Ошибка! Пользователь «%1» уже есть.").arg(name));
        if (e.text().contains(QLatin1String("kavrin_account: reserved")))
            throw DatabaseError(QStringLiteral("Ошибка! Имя «%1» занято сервером базы данных или самой Kavrin: выберите "
                                               "другое.")
                                    .arg(name));
        if (e.text().contains(QLatin1String("kavrin_account: admin")))
            throw DatabaseError(QStringLiteral("Ошибка! Учётные записи администраторов создаёт и меняет только "
                                               "администратор сервера базы данных (пользователь «%1» не изменён).")
                                    .arg(name));
        if (e.text().contains(QLatin1String("kavrin_account: protected")))
            throw DatabaseError(QStringLiteral("Ошибка! У пользователя «%1» есть права сверх роли Kavrin: такую учётную "
                                               "запись меняет только администратор сервера базы данных.")
                                    .arg(name));
        if (e.text().contains(QLatin1String("kavrin_account: unknown")))
            throw DatabaseError(QStringLiteral("Ошибка! Пользователь «%1» не найден среди пользователей Kavrin.").arg(name));
        throw;
    }
}

}  // namespace

void addAccount(const QString& name, const QString& role, const QString& password) {
    // Both the role check and the hashing finish before change is called, so a bad role or empty
    // password never reaches the procedure.
    change("add", name, checkedRole(role), hashOf(password));
}

void setAccountRole(const QString& name, const QString& role) { change("role", name, checkedRole(role)); }

void setAccountPassword(const QString& name, const QString& password) { change("password", name, {}, hashOf(password)); }

// Only the action and name matter here; role and hash go as NULL.
void setAccountLocked(const QString& name, bool locked) { change(locked ? "lock" : "unlock", name); }

std::vector<Account> listAccounts() {
    std::vector<Account> list;
    for (QSqlQuery q = execSql(access_sql::selectAccounts); q.next();) {
        QString role = q.value(1).toString();
        // The stored role is replaced by its short word, e.g. "kavrin_operator" shows as
        // "operator"; a role not in roles() is shown as stored.
        for (const RoleName& r : roles())
            if (r.role == role) role = r.word;
        // Any nonzero locked value counts as locked.
        list.push_back({q.value(0).toString(), role, q.value(2).toInt() != 0});
    }
    return list;
}

}  // namespace kavrin::access
