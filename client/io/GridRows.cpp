/*
 * Turns a grid's view into something the exports can read: gridRowsOf maps each displayed row back
 * to its dataset row, and the lookup helpers build Id-to-text maps from a dataset or the packages
 * table.
 */
#include "io/GridRows.h"

#include "data/ClientDataSet.h"
#include "data/Sql.h"

#include <QAbstractProxyModel>
#include <memory>
#include <vector>

namespace kavrin {

GridRows gridRowsOf(const QAbstractItemModel& shown, const ClientDataSet& ds) {
    auto rows = std::make_shared<std::vector<int>>();
    rows->reserve(shown.rowCount());
    for (int r = 0; r < shown.rowCount(); ++r) {
        QModelIndex index = shown.index(r, 0);
        while (auto proxy = qobject_cast<const QAbstractProxyModel*>(index.model())) index = proxy->mapToSource(index);
        rows->push_back(index.row());
    }
    const ClientDataSet* data = &ds;
    // The reader keeps a raw pointer to the dataset, so `ds` must outlive the returned rows. An
    // unknown field reads as a null QVariant.
    return {int(rows->size()), [rows, data](int r, const QString& field) {
                const int column = data->fieldIndex(field);
                return column < 0 ? QVariant() : data->value((*rows)[r], column);
            }};
}

LookupTexts lookupTextsOf(const ClientDataSet& ds, const QString& keyField, const QString& textField) {
    LookupTexts texts;
    const int key = ds.fieldIndex(keyField), text = ds.fieldIndex(textField);
    if (!ds.isOpen() || key < 0 || text < 0) return texts;
    for (int r = 0; r < ds.recordCount(); ++r) {
        const QVariant k = ds.value(r, key);
        // Rows with a null key are skipped. For a duplicated key, the first row's text is kept.
        if (!k.isNull() && !texts.contains(k.toLongLong())) texts.insert(k.toLongLong(), ds.value(r, text).toString());
    }
    return texts;
}

LookupTexts packageNames() {
    LookupTexts names;
    QSqlQuery q = execSql(QStringLiteral("select Id, Name_Paket from pakets"));
    while (q.next()) names.insert(q.value(0).toLongLong(), q.value(1).toString().trimmed());
    return names;
}

}  // namespace kavrin
