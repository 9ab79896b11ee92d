/*
 * Asks via the current Dialogs with No preselected; only Yes counts as consent.
 */
#include "common/Confirm.h"

#include "common/Dialogs.h"

namespace kavrin {

bool confirmIrreversible(const QString& text, const QString& caption) {
    return Dialogs::current().question(text, caption, Buttons::YesNoDefaultNo, Icon::Warning) == Answer::Yes;
}

}  // namespace kavrin
