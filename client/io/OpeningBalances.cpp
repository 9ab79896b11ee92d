#include "io/OpeningBalances.h"

#include "billing/OperationCodes.h"
#include "data/Sql.h"

namespace kavrin {

namespace {

constexpr int kIdsPerStatement = 1000;

}  // namespace

void journalOpeningBalances(const QList<int>& ids) {
    for (qsizetype from = 0; from < ids.size(); from += kIdsPerStatement) {
        const QList<int> part = ids.mid(from, kIdsPerStatement);
        QString sql = QStringLiteral(
            "INSERT INTO prihod_rashod (id_abona, tip_operacii, kanals_count, summa, posle_oplati) "
            "SELECT Id, ?, 0, money, money FROM abons WHERE money <> 0 AND Id IN (?");
        QVariantList binds{operation_code::kOpeningBalance, part.first()};
        for (qsizetype i = 1; i < part.size(); ++i) {
            sql += QStringLiteral(",?");
            binds << part[i];
        }
        execSql(sql + QStringLiteral(") ORDER BY Id"), binds);
    }
}

}  // namespace kavrin
