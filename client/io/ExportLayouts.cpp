/*
 * Builds the column sets for the exported subscriber list, the money journals, the audit trail and
 * the write-off report. Each column is a callback that reads one field of row r through
 * GridRows::value. The lambdas keep their own copy of the GridRows, so a layout does not refer
 * back to the caller's object. Money becomes currency units, lookup keys become their texts, and
 * journal dates become date values, while the audit time stays text. Indexes in totalColumns count
 * from zero.
 */
#include "io/ExportLayouts.h"

#include <QLocale>

namespace kavrin {

namespace {

// Passes the stored value through unchanged, so a null field gives an empty cell.
std::function<QVariant(int)> field(const GridRows& rows, const QString& name) {
    return [rows, name](int r) { return rows.value(r, name); };
}

// Money as a number of currency units, so that a spreadsheet can total it: the general number format shows it
// exactly as the money text (1250 kopecks as 12,5, 15000 as 150; an empty amount counts as 0).
std::function<QVariant(int)> moneyOf(const GridRows& rows, const QString& name) {
    return [rows, name](int r) {
        const qint64 kopecks = rows.value(r, name).toLongLong();
        // A null amount converts to 0 and is written as the number 0, not as an empty cell.
        if (kopecks % 100 == 0) return QVariant(kopecks / 100);
        return QVariant(static_cast<double>(kopecks) / 100.0);
    };
}

std::function<QVariant(int)> lookupOf(const GridRows& rows, const QString& name, const LookupTexts& texts) {
    return [rows, name, texts](int r) {
        // An unknown or missing key gives an empty cell instead of an empty string.
        const QString t = lookupText(texts, rows.value(r, name));
        return t.isEmpty() ? QVariant() : QVariant(t);
    };
}

}  // namespace

QString lookupText(const LookupTexts& texts, const QVariant& v) {
    // A null, invalid or non-numeric key gives an empty text, and so does a key the hash lacks,
    // because QHash::value returns a default QString.
    if (v.isNull() || !v.isValid()) return {};
    bool ok = false;
    const qint64 key = v.toLongLong(&ok);
    return ok ? texts.value(key) : QString();
}

QString journalDateTimeText(const QDateTime& at) {
    if (!at.isValid()) return {};
    const QLocale locale;
    // The date follows the system locale's short format, but the time always has seconds, whatever
    // the locale.
    return locale.toString(at.date(), QLocale::ShortFormat) + u' ' + at.time().toString(QStringLiteral("HH:mm:ss"));
}

ExportLayout subscriberListLayout(const GridRows& rows, const LookupTexts& streetNames, const LookupTexts& packageNames) {
    ExportLayout l;
    l.sheetName = QStringLiteral("Абоненты");
    l.headerRow = 1;
    l.rowCount = rows.count;
    l.rowAlignment = HAlign::Left;
    l.columnAlignment = std::pair{13, HAlign::General};
    l.columns = {
        {QStringLiteral("ID"), 6, field(rows, QStringLiteral("Id"))},
        {QStringLiteral("Фамилия"), 15, field(rows, QStringLiteral("Name1"))},
        {QStringLiteral("Имя"), 15, field(rows, QStringLiteral("Name2"))},
        {QStringLiteral("Отчество"), 13, field(rows, QStringLiteral("Name3"))},
        {QStringLiteral("Улица"), 15, lookupOf(rows, QStringLiteral("N_Street"), streetNames)},
        {QStringLiteral("Дом"), 5, field(rows, QStringLiteral("Dom"))},
        {QStringLiteral("/"), 4, field(rows, QStringLiteral("Drob"))},
        {QStringLiteral("Кв."), 5, field(rows, QStringLiteral("Kvartira"))},
        {QStringLiteral("Тел."), 12, field(rows, QStringLiteral("Tel"))},
        {QStringLiteral("Моб."), 12, field(rows, QStringLiteral("Mob"))},
        {QStringLiteral("Дата"), 10, [rows](int r) {
             const QVariant v = rows.value(r, QStringLiteral("Data_Create"));
             // A missing creation date stays an empty cell instead of becoming an invalid date.
             return v.isNull() ? QVariant() : QVariant(v.toDate());
         }},
        {QStringLiteral("Вкл."), 5, [rows](int r) {
             // Only the value 1 counts as switched on. Null, 0 and any other value show "выкл.".
             return QVariant(rows.value(r, QStringLiteral("lock")).toInt() == 1 ? QStringLiteral("вкл.")
                                                                                 : QStringLiteral("выкл."));
         }},
        {QStringLiteral("Счёт"), 0, moneyOf(rows, QStringLiteral("money"))},
        {QStringLiteral("Пакет"), 20, lookupOf(rows, QStringLiteral("id_selected_packet"), packageNames)},
    };
    return l;
}

ExportLayout journalLayout(const GridRows& rows, const QString& caption, bool withIdColumn,
                           const LookupTexts& operationNames, const QString& sheetName) {
    ExportLayout l;
    // When the caption is used as the sheet name, it is used unchanged.
    l.sheetName = sheetName.isEmpty() ? caption : sheetName;
    l.title = caption;
    l.titleRow = 1;
    l.titleColumn = 3;
    l.headerRow = 2;
    l.rowCount = rows.count;
    l.rowAlignment = HAlign::Right;
    // The id column is pushed first, so every later column index shifts by one when it is present.
    if (withIdColumn) l.columns.push_back({QStringLiteral("id абонента"), 10, field(rows, QStringLiteral("id_abona"))});
    const std::vector<ExportColumn> rest = {
        {QStringLiteral("Номер операции"), 14, field(rows, QStringLiteral("nomer_operacii"))},
        // A date the spreadsheet can sort and filter by, not its text.
        {QStringLiteral("Дата"), 17, [rows](int r) {
             const QVariant v = rows.value(r, QStringLiteral("date"));
             return v.isNull() ? QVariant() : QVariant(v.toDateTime());
         }},
        {QStringLiteral("Тип операции"), 16, lookupOf(rows, QStringLiteral("tip_operacii"), operationNames)},
        {QStringLiteral("Кол-во каналов"), 13, field(rows, QStringLiteral("kanals_count"))},
        {QStringLiteral("Сумма оплаты"), 13, moneyOf(rows, QStringLiteral("summa"))},
        {QStringLiteral("После оплаты"), 12, moneyOf(rows, QStringLiteral("posle_oplati"))},
    };
    l.columns.insert(l.columns.end(), rest.begin(), rest.end());
    // With the id column there are 7 columns and index 5 is "Сумма оплаты". Without it there are 6
    // and index 4 is. Both cases total the payment amounts, not the "После оплаты" balance.
    l.totalColumns = {int(l.columns.size()) - 2};  // the amounts; a balance does not add up
    return l;
}

ExportLayout auditLayout(const GridRows& rows, const QString& caption) {
    ExportLayout l;
    l.sheetName = caption;
    l.title = caption;
    l.headerRow = 2;
    l.rowCount = rows.count;
    l.columns = {
        {QStringLiteral("Номер"), 10, field(rows, QStringLiteral("id"))},
        {QStringLiteral("Когда"), 17, [rows](int r) {
             const QVariant v = rows.value(r, QStringLiteral("changed_at"));
             // Unlike the money journal, the audit time is written as the journal's text, not as a
             // date value.
             return v.isNull() ? QVariant() : QVariant(journalDateTimeText(v.toDateTime()));
         }},
        {QStringLiteral("Кто"), 20, field(rows, QStringLiteral("account"))},
        {QStringLiteral("Таблица"), 14, field(rows, QStringLiteral("table_text"))},
        {QStringLiteral("Запись"), 10, field(rows, QStringLiteral("row_key"))},
        {QStringLiteral("Действие"), 16, field(rows, QStringLiteral("action_text"))},
        {QStringLiteral("Было"), 60, field(rows, QStringLiteral("old_values"))},
        {QStringLiteral("Стало"), 60, field(rows, QStringLiteral("new_values"))},
    };
    return l;
}

ExportLayout lastRunLayout(const GridRows& rows) {
    ExportLayout l;
    l.sheetName = QStringLiteral("Отчёт по списанию средств");
    l.headerRow = 1;
    l.rowCount = rows.count;
    l.rowAlignment = HAlign::Right;
    l.columns = {
        {QStringLiteral("Номер операции"), 15, field(rows, QStringLiteral("nomer_operacii"))},
        {QStringLiteral("ID абонента"), 12, field(rows, QStringLiteral("id_abona"))},
        {QStringLiteral("кол-во каналов"), 13, field(rows, QStringLiteral("kanals_count"))},
        {QStringLiteral("Сумма оплаты"), 13, moneyOf(rows, QStringLiteral("summa"))},
        {QStringLiteral("После оплаты"), 12, moneyOf(rows, QStringLiteral("posle_oplati"))},
    };
    // Counting from zero, index 3 is "Сумма оплаты", the only column totalled.
    l.totalColumns = {3};
    return l;
}

}  // namespace kavrin
