/*
 * Reads and saves the amount above which a money operation needs confirmation; read gives kDefault
 * when the config table has no row.
 */
#include "billing/MoneyLimit.h"

#include "data/Sql.h"

namespace kavrin::money_limit {

qint64 read() {
    QSqlQuery q = execSql(QStringLiteral("select confirm_limit from config limit 1"));
    return q.next() ? q.value(0).toLongLong() : kDefault;
}

void save(qint64 kopecks) { execSql(QStringLiteral("CALL kavrin_set_confirm_limit(?)"), {kopecks}); }

}  // namespace kavrin::money_limit
