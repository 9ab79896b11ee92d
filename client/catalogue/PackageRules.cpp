/*
 * Database lookups and texts the package list uses before it deletes a package.
 */
#include "catalogue/PackageRules.h"

#include "data/Sql.h"

#include <QStringList>

namespace kavrin {

QString newPackageName() { return QStringLiteral("Новый пакет"); }

QList<int> subscribersBoundToPackage(int packageId) {
    QList<int> ids;
    // Only subscribers with package priority on count as bound; a plain selection does not.
    QSqlQuery q = execSql(QStringLiteral("select id from abons where flag_packet_prioritet=1 and id_selected_packet=?"),
                          {packageId});
    while (q.next()) ids << q.value(0).toInt();
    return ids;
}

int subscribersChoosingPackage(int packageId) {
    return scalarSql(QStringLiteral("select count(*) from abons where id_selected_packet=?"), {packageId}).toInt();
}

QString boundSubscribersMessage(const QList<int>& subscribers) {
    QStringList ids;
    for (int id : subscribers) ids << QString::number(id);
    // The ids are joined with "; ", so subscribers 5 and 12 end the text with "5; 12".
    return QStringLiteral("Невозможно удалить пакет, к которому привязаны абоненты: ") + ids.join(QStringLiteral("; "));
}

}  // namespace kavrin
