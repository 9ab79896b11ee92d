/*
 * Pairs the short role words kavrin-admin takes with database role names, and asks the server
 * whether the session is a superuser. roles keeps the five pairs in one static list, which roleFor
 * searches.
 */
#include "access/AccessGrants.h"

#include "access/AccessSql.h"
#include "data/Sql.h"

namespace kavrin::access {
namespace {

const QString kCashier = QStringLiteral("kavrin_cashier");
const QString kOperator = QStringLiteral("kavrin_operator");
const QString kAdmin = QStringLiteral("kavrin_admin");
const QString kCharge = QStringLiteral("kavrin_charge");
const QString kOstrel = QStringLiteral("kavrin_ostrel");

}  // namespace

const std::vector<RoleName>& roles() {
    static const std::vector<RoleName> list = {
        {QStringLiteral("cashier"), kCashier}, {QStringLiteral("operator"), kOperator},
        {QStringLiteral("admin"), kAdmin},     {QStringLiteral("charge"), kCharge},
        {QStringLiteral("ostrel"), kOstrel},
    };
    return list;
}

QString roleFor(const QString& word) {
    // Either form matches, so "admin" and "kavrin_admin" both give "kavrin_admin"; the first
    // matching pair wins.
    for (const RoleName& r : roles())
        if (r.word == word || r.role == word) return r.role;
    return {};
}

// Any SUPER row visible to the session counts as superuser.
bool sessionIsSuperuser() { return scalarSql(access_sql::selectSuperuser).toInt() > 0; }

}  // namespace kavrin::access
