// The main window offers the person only what their role may do: the database refuses the rest anyway, but a
// cashier should not meet a menu of things that end in a refusal.
#include "access/SessionRights.h"
#include "ui/TForm1.h"

#include <QAbstractItemView>
#include <QAction>
#include <QPushButton>
#include <QTableView>

namespace kavrin {

void TForm1::applyRights() {
    using access::Right;
    const access::SessionRights& rights = access::currentRights();
    const bool edit = rights.may(Right::EditRegister);
    const bool admin = rights.may(Right::Administer);
    for (QAction* a : {N4, N14, N16})
        if (a) a->setEnabled(edit);
    for (QAction* a : {N5, N3, N6, N13, N7, AuditJournal1, N9, Users1})
        if (a) a->setEnabled(admin);
    if (N15) N15->setEnabled(rights.may(Right::TakePayment));
    if (Button7) Button7->setEnabled(rights.may(Right::TakePayment));
    for (QPushButton* b : {Button1, Button3})
        if (b) b->setEnabled(edit);
    if (cxGrid2 && !edit) cxGrid2->setEditTriggers(QAbstractItemView::NoEditTriggers);
}

}  // namespace kavrin
