#pragma once
// How the journal of changes names the audited tables and the kinds of change.
#include <QString>

namespace kavrin::audit {

QString tableTitle(const QString& table);   // "abons" -> "Абоненты"; unknown names as they are
QString actionTitle(const QString& action); // "UPDATE" -> "Изменение"

}  // namespace kavrin::audit
