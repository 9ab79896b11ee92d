#pragma once
// The roles a person's account holds (cashier, operator, administrator) and those of the services (the daily
// charge, the task server). What each may do is granted by sql/grants.sql, which the schema upgrade runs.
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

// The session holds the server's superuser rights (the schema upgrade is its job alone).
bool sessionIsSuperuser();

}  // namespace kavrin::access
