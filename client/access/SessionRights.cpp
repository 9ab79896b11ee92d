/*
 * Derives what the logged-in session may do from its enabled roles and keeps one process-wide copy
 * of that. read returns everything for a superuser; otherwise it folds the rows of ENABLED_ROLES
 * into a level (1 to 3) and a charge flag. may and roleWords answer from those two fields alone.
 * The shared copy starts as everything and stays so until setCurrentRights replaces it.
 */
#include "access/SessionRights.h"

#include "access/AccessGrants.h"
#include "access/AccessSql.h"
#include "data/Sql.h"

namespace kavrin::access {
namespace {

SessionRights& current() {
    // A function-local static, so the first call to currentRights or setCurrentRights creates it
    // as everything().
    static SessionRights rights = SessionRights::everything();
    return rights;
}

}  // namespace

SessionRights SessionRights::everything() {
    SessionRights r;
    r.level_ = 4;
    r.charge_ = true;
    return r;
}

SessionRights SessionRights::read() {
    if (sessionIsSuperuser()) return everything();
    SessionRights r;
    for (QSqlQuery q = execSql(access_sql::selectEnabledRoles); q.next();) {
        const QString role = q.value(0).toString();
        // std::max keeps the highest role whatever the row order, e.g. rows cashier then operator
        // give level 2; roles not named here change nothing.
        if (role == QLatin1String("kavrin_admin")) r.level_ = std::max(r.level_, 3);
        else if (role == QLatin1String("kavrin_operator")) r.level_ = std::max(r.level_, 2);
        else if (role == QLatin1String("kavrin_cashier")) r.level_ = std::max(r.level_, 1);
        else if (role == QLatin1String("kavrin_charge")) r.charge_ = true;
    }
    // An administrator may also charge, even without kavrin_charge itself.
    if (r.level_ >= 3) r.charge_ = true;
    return r;
}

bool SessionRights::may(Right right) const {
    switch (right) {
    case Right::TakePayment: return level_ >= 1;
    case Right::EditRegister: return level_ >= 2;
    case Right::Administer: return level_ >= 3;
    case Right::Charge: return charge_;
    }
    // Reached only for a value outside the enumerators.
    return false;
}

QString SessionRights::roleWords() const {
    switch (level_) {
    case 4: return QStringLiteral("администратор сервера");
    case 3: return QStringLiteral("администратор");
    case 2: return QStringLiteral("оператор");
    case 1: return QStringLiteral("кассир");
    }
    // Level 0 names the charge flag if it is set, else "no role".
    return charge_ ? QStringLiteral("ежедневное списание") : QStringLiteral("без роли");
}

const SessionRights& currentRights() { return current(); }
void setCurrentRights(const SessionRights& rights) { current() = rights; }

}  // namespace kavrin::access
