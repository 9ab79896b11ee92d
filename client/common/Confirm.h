#pragma once
// A question before a step that cannot be undone: "Да" or "Нет", with "Нет" the default button, so that a
// hurried Enter changes nothing.
#include <QString>

namespace kavrin {

// True only for an explicit "Да".
bool confirmIrreversible(const QString& text, const QString& caption = QStringLiteral("Внимание"));

}  // namespace kavrin
