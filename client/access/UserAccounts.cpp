#include "access/UserAccounts.h"

#include "access/AccessGrants.h"
#include "access/AccessSql.h"
#include "data/Sql.h"

#include <QRegularExpression>

namespace kavrin::access {
namespace {

// Account names are spliced into the account statements (they cannot be bound there): only plain names pass.
QString checkedName(const QString& name) {
    static const QRegularExpression plain(access_sql::accountNamePattern);
    if (!plain.match(name).hasMatch() || name == QLatin1String("root"))
        throw DatabaseError(QStringLiteral("Ошибка! Имя пользователя «%1» недопустимо: используйте латинские буквы, "
                                           "цифры, точку, дефис и подчёркивание (до 80 знаков).")
                                .arg(name));
    return name;
}

QString checkedRole(const QString& role) {
    const QString r = roleFor(role);
    if (r.isEmpty())
        throw DatabaseError(QStringLiteral("Ошибка! Неизвестная роль «%1»: cashier, operator, admin, charge или ostrel.").arg(role));
    return r;
}

// The server's hash of the password: only this hexadecimal text reaches the account statement.
QString hashOf(const QString& password) {
    if (password.isEmpty()) throw DatabaseError(QStringLiteral("Ошибка! Пароль не может быть пустым."));
    const QString hash = scalarSql(access_sql::passwordHash, {password}).toString();
    static const QRegularExpression hex(QStringLiteral("^\\*[0-9A-F]{40}$"));
    if (!hex.match(hash).hasMatch()) throw DatabaseError(QStringLiteral("Ошибка! Сервер не вычислил пароль."));
    return hash;
}

void mustExist(const QString& name) {
    if (!execSql(access_sql::selectAccount, {name}).next())
        throw DatabaseError(QStringLiteral("Ошибка! Пользователь «%1» не найден.").arg(name));
}

}  // namespace

void addAccount(const QString& name, const QString& role, const QString& password) {
    const QString n = checkedName(name);
    const QString r = checkedRole(role);
    execSql(access_sql::createAccount.arg(n, hashOf(password)));
    execSql(access_sql::giveRole, {n, r});
}

void setAccountRole(const QString& name, const QString& role) {
    const QString n = checkedName(name);
    mustExist(n);
    execSql(access_sql::giveRole, {n, checkedRole(role)});
}

void setAccountPassword(const QString& name, const QString& password) {
    const QString n = checkedName(name);
    mustExist(n);
    execSql(access_sql::setPassword.arg(n, hashOf(password)));
}

void setAccountLocked(const QString& name, bool locked) {
    const QString n = checkedName(name);
    mustExist(n);
    execSql((locked ? access_sql::lockAccount : access_sql::unlockAccount).arg(n));
}

std::vector<Account> listAccounts() {
    std::vector<Account> list;
    for (QSqlQuery q = execSql(access_sql::selectAccounts); q.next();) {
        QString role = q.value(1).toString();
        for (const RoleName& r : roles())
            if (r.role == role) role = r.word;
        list.push_back({q.value(0).toString(), role, q.value(2).toInt() != 0});
    }
    return list;
}

}  // namespace kavrin::access
