// Pictures of the Users screen and of the change journal over a few accounts and changes, for looking at them as
// an administrator does. Not a test; run by hand on a display (Xvfb will do):
//   xvfb-run -a -s "-screen 0 1280x1024x24" tests/access/access_screenshots --port <port> --out /tmp
// Rebuilds the database `kavrin` of that server and makes (then drops) two accounts.
#include "RoleAccounts.h"
#include "support/ScreenshotTool.h"
#include "support/ScriptedDialogs.h"
#include "ui/AuditJournalForm.h"
#include "ui/UsersForm.h"

#include <QApplication>
#include <QTimer>
#include <cstdio>

using namespace kavrin;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    test::ScriptedDialogs dialogs;
    const QString out = test::startScreenshotTool(app, QLatin1String(QSqlDatabase::defaultConnection)).out;
    test::recreateDatabase();
    test::addTestAccounts();
    access::setAccountLocked(test::testAccount(QStringLiteral("operator")), true);
    test::exec("insert into abons (Id, Name1, Name2, `lock`, money) values (5, 'Иванов', 'Пётр', 1, 1000)");
    test::exec("delete from audit");
    test::exec("insert into audit (account, table_name, row_key, action, old_values, new_values) values "
               "('kvtest24_cashier@10.0.0.5', 'abons', '5', 'UPDATE', 'money=1000; lock=0', 'money=26050; lock=1'),"
               "('kvtest24_cashier@10.0.0.5', 'prihod_rashod', '9', 'INSERT', NULL, "
               "'nomer_operacii=9; id_abona=5; tip_operacii=1; summa=25050; posle_oplati=26050'),"
               "('kvtest24_admin@10.0.0.2', 'config', '1', 'UPDATE', 'use_coef=0', 'use_coef=1'),"
               "('kvtest24_charge@127.0.0.1', 'spisanie', '2', 'CHARGE', NULL, "
               "'date=2024-03-15; coef=1; charged=4; summa=-1200; switched_off=1')");

    UsersForm users;
    users.refresh();
    users.show();
    AuditJournalForm journal;
    journal.show();
    QTimer::singleShot(800, [&] {
        test::saveScreenshot(&users, out + QStringLiteral("/access-users.png"));
        test::saveScreenshot(&journal, out + QStringLiteral("/access-journal.png"));
        for (const QString& m : dialogs.messages()) std::printf("message: %s\n", qPrintable(m));
        test::dropTestAccounts();
        app.quit();
    });
    return app.exec();
}
