/*
 * Turns the raw names and values of audit rows into the journal screen's wording. tableTitle and
 * actionTitle look a name up in a fixed map and fall back to the name itself. personName drops the
 * host from an account. valuesText splits a "column=value; …" text, captions each column through
 * captionOf, and shows the whole-number values of money columns as amounts in the given currency.
 * Each map is a function-local static, built once on the first call.
 */
#include "audit/AuditTexts.h"

#include "common/MoneyText.h"

#include <QHash>
#include <QRegularExpression>

namespace kavrin::audit {

// An unknown table comes back unchanged, e.g. "audit" stays "audit".
QString tableTitle(const QString& table) {
    static const QHash<QString, QString> titles = {
        {QStringLiteral("abons"), QStringLiteral("Абоненты")},
        {QStringLiteral("prihod_rashod"), QStringLiteral("Приход/Расход")},
        {QStringLiteral("pakets"), QStringLiteral("Пакеты")},
        {QStringLiteral("kanals"), QStringLiteral("Каналы")},
        {QStringLiteral("street"), QStringLiteral("Улицы")},
        {QStringLiteral("config"), QStringLiteral("Настройки")},
        {QStringLiteral("spisanie"), QStringLiteral("Списания")},
        {QStringLiteral("accounts"), QStringLiteral("Пользователи")},
    };
    return titles.value(table, table);
}

// Besides the three row actions, the map holds the charging pass's summary and the account
// actions; any other action is shown as stored.
QString actionTitle(const QString& action) {
    static const QHash<QString, QString> titles = {
        {QStringLiteral("INSERT"), QStringLiteral("Добавление")},
        {QStringLiteral("UPDATE"), QStringLiteral("Изменение")},
        {QStringLiteral("DELETE"), QStringLiteral("Удаление")},
        {QStringLiteral("CHARGE"), QStringLiteral("Списание средств")},
        {QStringLiteral("ADD"), QStringLiteral("Новый пользователь")},
        {QStringLiteral("ROLE"), QStringLiteral("Смена роли")},
        {QStringLiteral("PASSWORD"), QStringLiteral("Смена пароля")},
        {QStringLiteral("LOCK"), QStringLiteral("Блокировка")},
        {QStringLiteral("UNLOCK"), QStringLiteral("Разблокировка")},
    };
    return titles.value(action, action);
}

namespace {

// money marks a column whose value is kept in kopecks, so valuesText formats it as an amount; a
// caption given only its text is not money.
struct Caption {
    QString text;
    bool money = false;
};

// Captions of the columns the journal shows, per table; "*" holds those every table shares.
Caption captionOf(const QString& table, const QString& column) {
    using Map = QHash<QString, Caption>;
    static const QHash<QString, Map> captions = {
        {QStringLiteral("abons"),
         {{QStringLiteral("Id"), {QStringLiteral("Номер")}},
          {QStringLiteral("Name1"), {QStringLiteral("Фамилия")}},
          {QStringLiteral("Name2"), {QStringLiteral("Имя")}},
          {QStringLiteral("Name3"), {QStringLiteral("Отчество")}},
          {QStringLiteral("N_Street"), {QStringLiteral("Улица (номер)")}},
          {QStringLiteral("Dom"), {QStringLiteral("Дом")}},
          {QStringLiteral("Drob"), {QStringLiteral("Дробь")}},
          {QStringLiteral("Kvartira"), {QStringLiteral("Квартира")}},
          {QStringLiteral("Tel"), {QStringLiteral("Телефон")}},
          {QStringLiteral("Mob"), {QStringLiteral("Мобильный")}},
          {QStringLiteral("Data_Create"), {QStringLiteral("Дата подключения")}},
          {QStringLiteral("lock"), {QStringLiteral("Включён")}},
          {QStringLiteral("money"), {QStringLiteral("Баланс"), true}},
          {QStringLiteral("selected_paket"), {QStringLiteral("Комментарий")}},
          {QStringLiteral("flag_for_abonplata"), {QStringLiteral("Абонплата вместо каналов")}},
          {QStringLiteral("abonplata"), {QStringLiteral("Абонплата"), true}},
          {QStringLiteral("flag_packet_prioritet"), {QStringLiteral("Пакет вместо каналов")}},
          {QStringLiteral("id_selected_packet"), {QStringLiteral("Номер пакета")}}}},
        {QStringLiteral("prihod_rashod"),
         {{QStringLiteral("nomer_operacii"), {QStringLiteral("Номер операции")}},
          {QStringLiteral("id_abona"), {QStringLiteral("Абонент")}},
          {QStringLiteral("tip_operacii"), {QStringLiteral("Операция")}},
          {QStringLiteral("kanals_count"), {QStringLiteral("Каналов")}},
          {QStringLiteral("summa"), {QStringLiteral("Сумма"), true}},
          {QStringLiteral("posle_oplati"), {QStringLiteral("После операции"), true}},
          {QStringLiteral("date"), {QStringLiteral("Дата")}}}},
        {QStringLiteral("pakets"),
         {{QStringLiteral("Id"), {QStringLiteral("Номер")}},
          {QStringLiteral("Name_Paket"), {QStringLiteral("Название")}},
          {QStringLiteral("paket_cost"), {QStringLiteral("Цена"), true}}}},
        {QStringLiteral("kanals"), {{QStringLiteral("NStream"), {QStringLiteral("Поток")}}}},
        {QStringLiteral("street"),
         {{QStringLiteral("Id"), {QStringLiteral("Номер")}}, {QStringLiteral("Name_Street"), {QStringLiteral("Улица")}}}},
        {QStringLiteral("config"),
         {{QStringLiteral("language"), {QStringLiteral("Валюта")}},
          {QStringLiteral("autospisanie"), {QStringLiteral("Автосписание выключено")}},
          {QStringLiteral("use_coef"), {QStringLiteral("Коэффициент")}},
          {QStringLiteral("type_of_port"), {QStringLiteral("Порт")}},
          {QStringLiteral("use_auto_null"), {QStringLiteral("Обнулять")}},
          {QStringLiteral("use_auto_backup"), {QStringLiteral("Бекап перед списанием")}},
          {QStringLiteral("billing_interval"), {QStringLiteral("Период списания")}}}},
        {QStringLiteral("accounts"),
         {{QStringLiteral("role"), {QStringLiteral("Роль")}},
          {QStringLiteral("locked"), {QStringLiteral("Заблокирован")}},
          {QStringLiteral("password"), {QStringLiteral("Пароль")}}}},
        {QStringLiteral("spisanie"),
         {{QStringLiteral("id"), {QStringLiteral("Номер")}},
          {QStringLiteral("date"), {QStringLiteral("Дата")}},
          {QStringLiteral("time"), {QStringLiteral("Время")}},
          {QStringLiteral("coef"), {QStringLiteral("Коэффициент")}},
          {QStringLiteral("charged"), {QStringLiteral("Абонентов")}},
          {QStringLiteral("summa"), {QStringLiteral("Сумма"), true}},
          {QStringLiteral("switched_off"), {QStringLiteral("Отключено")}}}},
    };
    // A caption listed for this table wins; a column missing from its table's map falls through to
    // the numbered pattern and then to its own name.
    if (const auto it = captions.constFind(table); it != captions.constEnd())
        if (const auto c = it->constFind(column); c != it->constEnd()) return *c;
    // The numbered columns: the words of streams, the channels' codes, prices and names.
    static const QRegularExpression numbered(QStringLiteral("^(64|kod|cena|kan)_(\\d+)$"));
    // The pattern is anchored and needs digits, e.g. "cena_12" gives prefix "cena" and number
    // "12", so "Цена 12" with money set, while "kan_" or "xkan_3" fall through.
    if (const auto m = numbered.match(column); m.hasMatch()) {
        const QString n = m.captured(2);
        if (m.captured(1) == QLatin1String("64")) return {QStringLiteral("Слово %1").arg(n)};
        if (m.captured(1) == QLatin1String("kod")) return {QStringLiteral("Закрыт %1").arg(n)};
        if (m.captured(1) == QLatin1String("cena")) return {QStringLiteral("Цена %1").arg(n), true};
        // Only the "kan" prefix is left once the other three are ruled out.
        return {QStringLiteral("Канал %1").arg(n)};
    }
    // An uncaptioned column keeps its name and is not money, so its value is shown as stored.
    return {column};
}

}  // namespace

// Takes the text before the first '@'; an account without '@' comes back whole.
QString personName(const QString& account) { return account.section(u'@', 0, 0); }

QString valuesText(const QString& table, const QString& values, const QString& currency) {
    // Empty text is returned as is rather than split into one empty part.
    if (values.isEmpty()) return values;
    QStringList parts;
    // A value that itself holds "; " is split there too, and its tail becomes a part of its own.
    for (const QString& part : values.split(QStringLiteral("; "))) {
        const qsizetype eq = part.indexOf(u'=');
        // A part without '=' has no column to caption and is kept verbatim.
        if (eq < 0) {
            parts << part;
            continue;
        }
        // Only the first '=' separates, so "Tel=1=2" has column Tel and value "1=2".
        const Caption c = captionOf(table, part.left(eq));
        const QString value = part.mid(eq + 1);
        bool number = false;
        // A value that is not a whole number ("12.5", empty) leaves number false, so it is shown
        // raw even in a money column.
        const qint64 kopecks = value.toLongLong(&number);
        // E.g. "money=1250" of abons: captioned "Баланс", money and numeric, so money_text(1250)
        // followed by a space and the currency.
        parts << c.text + QStringLiteral(": ") + (c.money && number ? money_text(kopecks) + u' ' + currency : value);
    }
    return parts.join(QStringLiteral("; "));
}

}  // namespace kavrin::audit
