// Администрирование → "Пользователи".
#include "ui/TForm1.h"
#include "ui/UsersForm.h"

namespace kavrin {

void TForm1::Users1Click() {
    MainMenu1Change();
    auto* form = findChild<UsersForm*>();
    // A UsersForm left from an earlier click is reused and refreshed, and shown modally only while
    // hidden.
    if (!form) form = new UsersForm(this);
    form->refresh();
    if (!form->isVisible()) form->exec();
}

}  // namespace kavrin
