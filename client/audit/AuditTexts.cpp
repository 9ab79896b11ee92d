#include "audit/AuditTexts.h"

#include <QHash>

namespace kavrin::audit {

QString tableTitle(const QString& table) {
    static const QHash<QString, QString> titles = {
        {QStringLiteral("abons"), QStringLiteral("Абоненты")},
        {QStringLiteral("prihod_rashod"), QStringLiteral("Приход/Расход")},
        {QStringLiteral("pakets"), QStringLiteral("Пакеты")},
        {QStringLiteral("kanals"), QStringLiteral("Каналы")},
        {QStringLiteral("street"), QStringLiteral("Улицы")},
        {QStringLiteral("config"), QStringLiteral("Настройки")},
        {QStringLiteral("spisanie"), QStringLiteral("Списания")},
    };
    return titles.value(table, table);
}

QString actionTitle(const QString& action) {
    static const QHash<QString, QString> titles = {
        {QStringLiteral("INSERT"), QStringLiteral("Добавление")},
        {QStringLiteral("UPDATE"), QStringLiteral("Изменение")},
        {QStringLiteral("DELETE"), QStringLiteral("Удаление")},
        {QStringLiteral("CHARGE"), QStringLiteral("Списание средств")},
    };
    return titles.value(action, action);
}

}  // namespace kavrin::audit
