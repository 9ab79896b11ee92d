/*
 * Carries out the parsed user command. list prints a tab-separated table, and each other action
 * makes one access call and prints a confirmation. Nothing here catches what the access calls
 * throw, so this function itself only returns kOk.
 */
#include "admin/UserCommands.h"

#include "access/UserAccounts.h"
#include "admin/AdminCommands.h"
#include "admin/ConsoleDialogs.h"

namespace kavrin::admin {
namespace {

// One line of standard input, without its line end (a password may hold spaces).
QString readPassword(QTextStream& input) {
    // The whole line is kept, spaces included; trailing carriage returns are dropped so a password
    // piped from a CRLF file does not end in "\r".
    QString line = input.readLine();
    while (line.endsWith(u'\r')) line.chop(1);
    return line;
}

}  // namespace

int userCommand(const AdminOptions& o, QTextStream& input) {
    const QString& a = o.userAction;
    // Prints a header row, then one row per account whose last column is always "-".
    if (a == QLatin1String("list")) {
        const std::vector<access::Account> accounts = access::listAccounts();
        printOut(QStringLiteral("%1\t%2\t%3\t%4").arg(QStringLiteral("Пользователь"), QStringLiteral("Роль"),
                                                     QStringLiteral("Заблокирован"), QStringLiteral("Последний вход")));
        // The server keeps no record of log-ins.
        for (const access::Account& acc : accounts)
            printOut(QStringLiteral("%1\t%2\t%3\t-").arg(acc.name, acc.role, acc.locked ? QStringLiteral("да") : QStringLiteral("нет")));
        return kOk;
    }
    if (a == QLatin1String("add")) {
        access::addAccount(o.userName, o.role, readPassword(input));
        printOut(QStringLiteral("Пользователь %1 создан, роль %2.").arg(o.userName, o.role));
    } else if (a == QLatin1String("role")) {
        access::setAccountRole(o.userName, o.role);
        printOut(QStringLiteral("Пользователю %1 назначена роль %2.").arg(o.userName, o.role));
    } else if (a == QLatin1String("password")) {
        access::setAccountPassword(o.userName, readPassword(input));
        printOut(QStringLiteral("Пароль пользователя %1 изменён.").arg(o.userName));
    } else {
        const bool lock = a == QLatin1String("lock");
        access::setAccountLocked(o.userName, lock);
        printOut((lock ? QStringLiteral("Пользователь %1 заблокирован.") : QStringLiteral("Пользователь %1 разблокирован."))
                     .arg(o.userName));
    }
    return kOk;
}

}  // namespace kavrin::admin
