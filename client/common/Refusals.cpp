/*
 * Recognises a permission refusal in the server's error text and rewrites it as one Russian
 * sentence naming the forbidden action and the program section. refusalText tries its patterns in
 * a fixed order, from the most specific to the most general. It returns an empty string when none
 * matches, which databaseErrorText takes to mean the text is not a refusal. tableName and action
 * turn the server's table and command into the operator's words.
 */
#include "common/Refusals.h"

#include <QHash>
#include <QRegularExpression>

namespace kavrin::access {
namespace {

// What the operator calls each table (a section of the program).
QString tableName(const QString& table) {
    // Both server account tables map to the same section name.
    static const QHash<QString, QString> names = {
        {QStringLiteral("abons"), QStringLiteral("Абоненты")},
        {QStringLiteral("abons_deleted"), QStringLiteral("Список удалённых абонентов")},
        {QStringLiteral("street"), QStringLiteral("Улицы")},
        {QStringLiteral("kanals"), QStringLiteral("Таблица каналов")},
        {QStringLiteral("pakets"), QStringLiteral("Пакеты")},
        {QStringLiteral("svobodnie_mesta"), QStringLiteral("Карта мест")},
        {QStringLiteral("zadaniya"), QStringLiteral("Очередь заданий")},
        {QStringLiteral("prihod_rashod"), QStringLiteral("Журнал операций со счетами")},
        {QStringLiteral("tip_operaciy_money"), QStringLiteral("Названия операций")},
        {QStringLiteral("tmp_ot4et"), QStringLiteral("Отчёт о списании")},
        {QStringLiteral("spisanie"), QStringLiteral("Отметки о списании")},
        {QStringLiteral("config"), QStringLiteral("Настройки")},
        {QStringLiteral("audit"), QStringLiteral("Журнал изменений")},
        {QStringLiteral("audit_pause"), QStringLiteral("Пауза журнала изменений")},
        {QStringLiteral("user"), QStringLiteral("Учётные записи сервера")},
        {QStringLiteral("global_priv"), QStringLiteral("Учётные записи сервера")},
        {QStringLiteral("kavrin_accounts"), QStringLiteral("Пользователи")},
        {QStringLiteral("payment_imports"), QStringLiteral("Загрузки платежей")},
        {QStringLiteral("unmatched_payments"), QStringLiteral("Нераспознанные платежи")},
    };
    // An unknown table keeps its server name, so a new table still gives a readable sentence.
    return names.value(table, table);
}

QString action(const QString& command, const QString& table) {
    static const QHash<QString, QString> phrases = {
        {QStringLiteral("SELECT"), QStringLiteral("просматривать раздел «%1»")},
        {QStringLiteral("INSERT"), QStringLiteral("добавлять записи в раздел «%1»")},
        {QStringLiteral("UPDATE"), QStringLiteral("изменять раздел «%1»")},
        {QStringLiteral("DELETE"), QStringLiteral("удалять записи из раздела «%1»")},
        {QStringLiteral("DROP"), QStringLiteral("удалять или очищать раздел «%1»")},
        {QStringLiteral("CREATE"), QStringLiteral("создавать раздел «%1»")},
        {QStringLiteral("ALTER"), QStringLiteral("менять устройство раздела «%1»")},
    };
    // Commands outside the map get a phrase that includes the command itself: TRIGGER on abons
    // gives "выполнять TRIGGER в разделе «Абоненты»". The %2 test decides which arg call fills the
    // chosen phrase.
    const QString phrase = phrases.value(command.toUpper(), QStringLiteral("выполнять %2 в разделе «%1»"));
    return phrase.contains(QLatin1String("%2")) ? phrase.arg(tableName(table), command.toUpper()) : phrase.arg(tableName(table));
}

QString sentence(const QString& what) {
    return QStringLiteral("Ошибка! Вашей учётной записи не разрешено %1. Ничего не изменено; если это нужно вам по "
                          "работе, обратитесь к администратору.")
        .arg(what);
}

}  // namespace

QString refusalText(const QString& original) {
    // The database's own guards say it in Russian already; the driver's words and the statement follow.
    static const QString own = QStringLiteral("Ошибка! Вашей учётной записи не разрешено");
    // Text already in this form is kept up to and including "администратору." (15 characters),
    // dropping the driver's words and the statement that follow. Without that word, only the first
    // line is kept.
    if (original.startsWith(own)) {
        const qsizetype end = original.indexOf(QStringLiteral("администратору."));
        return end < 0 ? original.section(u'\n', 0, 0) : original.left(end + 15);
    }
    // A trusted procedure's check of the role: "kavrin_money_operation: denied debit".
    static const QRegularExpression procedure(QStringLiteral("^kavrin_\\w+: denied(?: (\\w+))?"));
    // Only the word "debit" gets its own action; a denial with any other word, or none, gets the
    // general phrase.
    if (const auto m = procedure.match(original); m.hasMatch())
        return sentence(m.captured(1) == QLatin1String("debit") ? QStringLiteral("списывать деньги со счёта")
                                                                : QStringLiteral("выполнять эту операцию"));
    // 1142 / 1143: "UPDATE command denied to user 'x'@'h' for table `kavrin`.`config`" (or "for column ...").
    static const QRegularExpression command(
        QStringLiteral("(\\w+) command denied to user .* for (?:table|column .* in table) [`']?(?:\\w+[`']?\\.[`']?)?(\\w+)[`']?"));
    // Example: "UPDATE command denied to user 'x'@'h' for table `kavrin`.`config`" captures UPDATE
    // and config and gives "изменять раздел «Настройки»". The optional database prefix and the
    // column form both end on the same table capture. This check must come before the plain
    // "command denied" test below, which would otherwise catch these texts with the general
    // phrase.
    if (const auto m = command.match(original); m.hasMatch())
        return sentence(action(m.captured(1), m.captured(2)));
    // 1370: "execute command denied to user ... for routine ..."
    if (original.contains(QLatin1String("command denied to user")))
        return sentence(QStringLiteral("выполнять эту операцию"));
    // 1044: "Access denied for user 'x'@'h' to database 'mysql'"
    static const QRegularExpression database(QStringLiteral("Access denied for user .* to database '(\\w+)'"));
    // A refusal on kavrin itself gets a general phrase; any other database is named, so 'mysql'
    // gives "работать с базой «mysql»".
    if (const auto m = database.match(original); m.hasMatch())
        return sentence(m.captured(1) == QLatin1String("kavrin") ? QStringLiteral("выполнять эту операцию с базой")
                                                                  : QStringLiteral("работать с базой «%1»").arg(m.captured(1)));
    // 1227: "Access denied; you need (at least one of) the SUPER privilege(s) for this operation"
    if (original.contains(QLatin1String("Access denied; you need")))
        return sentence(QStringLiteral("выполнять эту операцию: она требует прав администратора сервера"));
    // Anything else is not a refusal, and the caller shows its own error text.
    return {};
}

}  // namespace kavrin::access
