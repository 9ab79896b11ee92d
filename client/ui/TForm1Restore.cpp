// "Восстановить из резервной копии": the database replaced by a backup the program made, after a question
// naming the backup and a backup of the current state (see Restore); then every open list is read again.
#include "billing/Restore.h"
#include "billing/Settings.h"
#include "common/Dialogs.h"
#include "data/Datasets.h"
#include "register/SubscriberRegister.h"
#include "ui/ReportErrors.h"
#include "ui/TForm1.h"

#include <QAction>
#include <QLabel>
#include <QMenu>

namespace kavrin {

void TForm1::createRestoreItem() {
    RestoreAction1 = new QAction(QStringLiteral("Восстановить из резервной копии…"), this);
    RestoreAction1->setObjectName(QStringLiteral("RestoreAction1"));
    MainMenu1Admin->insertAction(MySQL1, RestoreAction1);
    connect(RestoreAction1, &QAction::triggered, this, &TForm1::RestoreAction1Click);
}

void TForm1::RestoreAction1Click() {
    if (!reportErrors([this] { ClientDataSet1.postIfEditing(); })) return;
    const QString file = Dialogs::current().openFile(QStringLiteral("Восстановить из резервной копии"),
                                                     QStringLiteral("Резервные копии (*.sql.gz *.sql);;Все файлы (*)"));
    if (file.isEmpty()) return;
    Restore r(DumpLogin::fromConnection());
    r.showTask = [this](const QString& text) {
        Label1->setText(text);
        Label1->show();
        repaint();
    };
    r.hideTask = [this] { Label1->hide(); };
    if (r.run(file) != Restore::Restored) return;
    reportErrors([] {
        Datasets& d = Datasets::shared();
        // What the screens hold describes the database before the restore: dropped unsent, read again.
        for (ClientDataSet* ds : {&d.abons, &d.tasks, &d.slotMap, &d.journal}) ds->cancelPendingUpdates();
        for (ClientDataSet* ds : {&d.streets, &d.tasks, &d.slotMap, &d.journal, &d.charges}) ds->refreshIfOpen();
        SubscriberRegister::shared().refresh_register();
        settings_store::read_config();
    });
    showStatus(QStringLiteral("База восстановлена из %1. Состояние до восстановления сохранено: %2")
                   .arg(file, r.safetyBackup()));
}

}  // namespace kavrin
