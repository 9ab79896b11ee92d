#pragma once
// The people's database accounts: made, given a role, a password, locked and unlocked by an administrator (or
// the database superuser). Passwords are bound, hashed by the server, and never written on a command line.
#include <QString>
#include <vector>

namespace kavrin::access {

struct Account {
    QString name;
    QString role;  // "cashier", "operator", ...
    bool locked = false;
};

// Each throws DatabaseError: a refused statement (the caller's role) or an "Ошибка! ..." sentence for a bad
// name, an unknown role, an account that exists already or is not one of the people's.
void addAccount(const QString& name, const QString& role, const QString& password);
void setAccountRole(const QString& name, const QString& role);
void setAccountPassword(const QString& name, const QString& password);
void setAccountLocked(const QString& name, bool locked);
std::vector<Account> listAccounts();

}  // namespace kavrin::access
