#include "audit/SubscriberEdits.h"

#include "audit/AuditSchema.h"
#include "audit/AuditSql.h"
#include "audit/PausingProcedure.h"
#include "data/Sql.h"
#include "data/UpdateStatements.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QStringList>

namespace kavrin::audit {
namespace {

QString quoted(const QString& column) { return UpdateStatements::quoted(column); }

// Where an edit carries a column's value: the key first, the mask of the columns given second, then the editable
// columns in their fixed order.
int positionOf(const QString& column, const QString& key) {
    return column == key ? 0 : 2 + int(editableSubscriberColumns().indexOf(column));
}
qulonglong bitOf(const QString& column) { return qulonglong(1) << editableSubscriberColumns().indexOf(column); }

// Text and whole numbers are read wider than their columns, so that the update, not the reading, holds them to
// the columns: the reading would cut a text too long or clip a number out of range without a word, where the
// update refuses them as the plain statement does (a text one character longer than the column is already too
// long). Text keeps the column's character set and collation, so that it is compared with the stored text byte
// for byte, as the triggers compare. The key is read as its column is, to find rows by it.
QString definition(const TypedColumn& c, const QString& key) {
    static const QRegularExpression sizedText(QStringLiteral("^(var)?char\\((\\d+)\\)$"));
    static const QRegularExpression wholeNumber(QStringLiteral("^(tiny|small|medium)?int\\b"));
    if (c.name == key) return c.type;
    if (!c.charset.isEmpty()) {
        const auto sized = sizedText.match(c.type);
        const QString type = sized.hasMatch() ? QStringLiteral("VARCHAR(%1)").arg(sized.captured(2).toInt() + 1)
                                              : QStringLiteral("LONGTEXT");
        return type + QStringLiteral(" CHARACTER SET ") + c.charset + QStringLiteral(" COLLATE ") + c.collation;
    }
    if (wholeNumber.match(c.type).hasMatch()) return QStringLiteral("BIGINT");
    if (c.type.startsWith(QLatin1String("bigint"))) return QStringLiteral("DECIMAL(65,0)");
    return c.type;
}

QString editsTable(const std::vector<TypedColumn>& columns, const QString& key) {
    QStringList parts{QStringLiteral("seq FOR ORDINALITY"), QStringLiteral("mask BIGINT UNSIGNED PATH '$[1]'")};
    for (const TypedColumn& c : columns)
        parts << quoted(c.name) + u' ' + definition(c, key) + QStringLiteral(" PATH '$[%1]'").arg(positionOf(c.name, key));
    return QStringLiteral("JSON_TABLE(edits, '$[*]' COLUMNS (") + parts.join(QStringLiteral(", ")) + QStringLiteral(")) v");
}

// The values an import line gives, as the server reads them back; nullopt for any other kind (the plain
// statement then).
std::optional<QJsonValue> jsonValue(const QVariant& v) {
    if (v.isNull()) return QJsonValue(QJsonValue::Null);
    switch (v.metaType().id()) {
    case QMetaType::QString:
        return QJsonValue(v.toString());
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::UInt:
    case QMetaType::LongLong:
        return QJsonValue(v.toLongLong());
    case QMetaType::QDate:
        return QJsonValue(v.toDate().toString(Qt::ISODate));
    default:
        return std::nullopt;
    }
}

}  // namespace

const QStringList& editableSubscriberColumns() {
    static const QStringList columns = {
        QStringLiteral("Name1"), QStringLiteral("Name2"),       QStringLiteral("Name3"), QStringLiteral("N_Street"),
        QStringLiteral("Dom"),   QStringLiteral("Drob"),        QStringLiteral("Kvartira"), QStringLiteral("Tel"),
        QStringLiteral("Mob"),   QStringLiteral("Data_Create"), QStringLiteral("lock"),  QStringLiteral("money"),
        QStringLiteral("abonplata"), QStringLiteral("flag_for_abonplata")};
    return columns;
}

QString subscriberEditsBody(const std::vector<TypedColumn>& tableColumns, const QString& key) {
    std::vector<TypedColumn> columns;  // the key and the editable columns, in table order
    QStringList settable;
    qulonglong known = 0;
    for (const TypedColumn& c : tableColumns) {
        if (c.name != key && !editableSubscriberColumns().contains(c.name)) continue;
        columns.push_back(c);
        if (c.name == key) continue;
        settable << c.name;
        known |= bitOf(c.name);
    }
    const QString edits = editsTable(columns, key);
    const QString join = QStringLiteral(" JOIN abons a ON a.") + quoted(key) + QStringLiteral(" = v.") + quoted(key);
    // A column's value before the edit, and after it: the edit's value when given, else the stored one.
    const ValueOf before = columnOf(QStringLiteral("a"));
    const ValueOf after = [](const QString& c) {
        return QStringLiteral("IF(v.mask & %1, v.%2, a.%2)").arg(bitOf(c)).arg(quoted(c));
    };
    QStringList sets;
    for (const QString& c : settable) sets << QStringLiteral("a.") + quoted(c) + QStringLiteral(" = ") + after(c);
    const QString invalid = QStringLiteral("SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'kavrin_edit_subscribers: invalid';\n");
    const QString savepoint = QStringLiteral("kavrin_edit_subscribers");
    return pausingProcedureStart(savepoint, QStringLiteral("DECLARE subscribers BIGINT;\n"
                                                           "DECLARE unknown BIGINT;\n")) +
           QStringLiteral("IF @@in_transaction = 0 THEN\n") +
           invalid +
           QStringLiteral("END IF;\n"
                          "SAVEPOINT kavrin_edit_subscribers;\n"
                          // The rows locked and counted; refused when one comes twice, or when an edit gives a
                          // column this text does not know (the table changed since it was made): its value would
                          // be dropped without a word.
                          "SELECT COUNT(*), COUNT(DISTINCT v.") +
           quoted(key) + QStringLiteral("), SUM(v.mask IS NULL OR (v.mask & ~%1) <> 0) INTO found, subscribers, unknown FROM ").arg(known) +
           edits + join + QStringLiteral(" FOR UPDATE;\n"
                                         "IF found <> subscribers OR unknown > 0 THEN\n") +
           invalid + QStringLiteral("END IF;\n") +
           pauseTriggers() +
           // The audit rows before the update, so that the old values are read from the rows.
           QStringLiteral("INSERT INTO audit (account, table_name, row_key, action, old_values, new_values) "
                          "SELECT USER(), 'abons', a.") +
           quoted(key) + QStringLiteral(", 'UPDATE', ") + changedValuesOf(before, after, before, settable) +
           QStringLiteral(", ") + changedValuesOf(before, after, after, settable) + QStringLiteral(" FROM ") + edits +
           join + QStringLiteral(" WHERE ") + anyChangedOf(before, after, settable) +
           QStringLiteral(" ORDER BY v.seq;\n") +
           QStringLiteral("UPDATE ") + edits + join + QStringLiteral(" SET ") + sets.join(QStringLiteral(", ")) +
           QStringLiteral(";\n") + pausingProcedureEnd(savepoint);
}

QString createSubscriberEdits(const std::vector<TypedColumn>& columns, const QString& key) {
    return QStringLiteral("CREATE OR REPLACE PROCEDURE `%1`(IN edits LONGTEXT, OUT found BIGINT) SQL SECURITY DEFINER "
                          "MODIFIES SQL DATA\n")
               .arg(kSubscriberEditsName) +
           subscriberEditsBody(columns, key);
}

std::optional<qulonglong> sendSubscriberEdits(const ClientDataSet::UpdateGroup& group) {
    static const QString key = QStringLiteral("Id");
    if (group.table != QLatin1String("abons") || group.keyColumns != QStringList{key}) return std::nullopt;
    qulonglong mask = 0;
    for (const QString& c : group.columns) {
        if (!editableSubscriberColumns().contains(c)) return std::nullopt;
        mask |= bitOf(c);
    }
    QJsonArray rows;
    for (const QVariantList& row : group.rows) {
        QJsonArray edit;
        for (int i = 0; i < 2 + int(editableSubscriberColumns().size()); ++i) edit.append(QJsonValue::Null);
        edit[1] = QJsonValue(qint64(mask));
        for (int i = 0; i <= group.columns.size(); ++i) {
            const auto value = jsonValue(row[i]);
            if (!value) return std::nullopt;
            edit[i < group.columns.size() ? positionOf(group.columns[i], key) : 0] = *value;
        }
        rows.append(edit);
    }
    try {
        execSql(audit_sql::callSubscriberEdits, {QString::fromUtf8(QJsonDocument(rows).toJson(QJsonDocument::Compact))});
    } catch (const DatabaseError& e) {
        // 1370: the account's role may not run it; 1305: a database the procedure is not made in yet.
        if (e.code() == 1370 || e.code() == 1305) return std::nullopt;
        throw;
    }
    return scalarSql(audit_sql::selectSubscriberEditsFound).toULongLong();
}

}  // namespace kavrin::audit
