#pragma once
// How the journal of changes names the audited tables and the kinds of change.
#include <QString>

namespace kavrin::audit {

QString tableTitle(const QString& table);   // "abons" -> "Абоненты"; unknown names as they are
QString actionTitle(const QString& action); // "UPDATE" -> "Изменение"

}  // namespace kavrin::audit

namespace kavrin::audit {

// The person of an audit row: the account's name without the host ("anna@10.0.0.5" -> "anna").
QString personName(const QString& account);

// "money=1250; Name1=Иванов" of `table` in the operator's words: "Баланс: 12,5 грн.; Фамилия: Иванов". Amounts
// (kept in kopecks) are shown in `currency`; columns without a caption keep their names.
QString valuesText(const QString& table, const QString& values, const QString& currency);

}  // namespace kavrin::audit
