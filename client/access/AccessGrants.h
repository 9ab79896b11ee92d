#pragma once
// The roles a person's account holds (cashier, operator, administrator) and those of the services (the daily
// charge, the task server), with the grants that make the database itself the guard. The roles are server-wide;
// the grants name the tables of `kavrin` one by one, so that no role but the superuser may rewrite the audit trail.
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace kavrin::access {

struct RoleName {
    QString word;  // as kavrin-admin takes it: "cashier"
    QString role;  // the database role: "kavrin_cashier"
};
// The roles an account may be given, cashier first.
const std::vector<RoleName>& roles();
// "kavrin_cashier" for "cashier" (or for "kavrin_cashier"); empty for anything else.
QString roleFor(const QString& word);

// Every statement that makes the roles, their grants, the accounts view and the account procedure, in order.
QStringList roleSetupStatements();

// Makes them when the installation lacks them or holds an older set. Needs the database superuser; other
// sessions leave it alone. Each statement sent goes through `run`.
void upgrade(const std::function<QSqlQuery(const QString&)>& run);

// The session holds the server's superuser rights (the schema upgrade is its job alone).
bool sessionIsSuperuser();

}  // namespace kavrin::access
