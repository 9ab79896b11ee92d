// The main window's journal of changes (menu "Администрирование").
#include "ui/AuditJournalForm.h"
#include "ui/TForm1.h"

namespace kavrin {

void TForm1::AuditJournal1Click() {
    MainMenu1Change();
    auto* form = findChild<AuditJournalForm*>();
    if (!form) form = new AuditJournalForm(this);
    if (!form->isVisible()) form->exec();
}

}  // namespace kavrin
