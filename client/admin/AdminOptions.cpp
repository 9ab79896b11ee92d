/*
 * Turns the program's arguments into an AdminOptions. parseOptions walks the list once, setting
 * flags and option values and collecting every other word. It then takes the first word as the
 * command and checks the remaining words and the options against it; the user command's words are
 * handed to parseUserWords. Any mistake ends parsing with nullopt and a one-line message in
 * `error`, while --help ends it at once with only `help` set.
 */
#include "admin/AdminOptions.h"

namespace kavrin::admin {
namespace {

// user add NAME --role ROLE | list | role NAME ROLE | password NAME | lock NAME | unlock NAME
bool parseUserWords(QStringList& words, AdminOptions& o, QString& error) {
    const QStringList oneName{QStringLiteral("add"), QStringLiteral("password"), QStringLiteral("lock"), QStringLiteral("unlock")};
    const QString action = words.value(0);
    // The word count each action needs: list takes 1, role takes 3, and add, password, lock and
    // unlock take 2 (the action and a name); any other action gets -1. For example, "role anna
    // cashier" is 3 words.
    const qsizetype wanted = action == QLatin1String("list") ? 1 : action == QLatin1String("role") ? 3 : oneName.contains(action) ? 2 : -1;
    // The last test demands --role for add and forbids it for every other action, so "add anna"
    // without --role fails, and so does "lock anna --role admin".
    if (wanted < 0 || words.size() != wanted || (action == QLatin1String("add")) == o.role.isEmpty()) {
        error = QStringLiteral("Ошибка! Укажите действие с пользователем: add ИМЯ --role РОЛЬ, list, role ИМЯ РОЛЬ, "
                               "password ИМЯ, lock ИМЯ или unlock ИМЯ.");
        return false;
    }
    o.userAction = action;
    o.userName = words.value(1);
    // For the role action the role is the third word, since --role was refused for it above.
    if (action == QLatin1String("role")) o.role = words.value(2);
    // Clearing the words marks them as consumed, so the leftover-argument check in parseOptions
    // passes.
    words.clear();
    return true;
}

}  // namespace

std::optional<AdminOptions> parseOptions(const QStringList& args, QString& error) {
    AdminOptions o;
    QStringList words;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // Returns at once, so arguments after --help are not looked at, even if they are wrong.
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            o.help = true;
            return o;
        }
        // Takes the next argument as the value and moves `i` past it. It refuses when no argument
        // follows or the next one starts with "--", so "--xlsx --yes" is an error instead of a
        // file named --yes.
        auto value = [&]() -> std::optional<QString> {
            if (i + 1 >= args.size() || args[i + 1].startsWith(QLatin1String("--"))) {
                error = QStringLiteral("Ошибка! После %1 нужно значение.").arg(a);
                return std::nullopt;
            }
            return args[++i];
        };
        // Both the separate and the "=" forms are refused before any other option is matched.
        if (a == QLatin1String("--password") || a.startsWith(QLatin1String("--password=")) || a == QLatin1String("--user") ||
            a.startsWith(QLatin1String("--user="))) {
            error = QStringLiteral("Ошибка! Вход в базу не принимается в командной строке: используйте --login-file ФАЙЛ "
                                   "или переменные окружения KAVRIN_USER и KAVRIN_PASSWORD.");
            return std::nullopt;
        }
        std::optional<QString> v;
        if (a == QLatin1String("--dry-run")) o.dryRun = true;
        else if (a == QLatin1String("--fix")) o.fix = true;
        else if (a == QLatin1String("--yes")) o.yes = true;
        else if (a == QLatin1String("--skip-duplicates")) o.duplicates = QStringLiteral("skip");
        else if (a == QLatin1String("--book-duplicates")) o.duplicates = QStringLiteral("book");
        else if (a == QLatin1String("--force")) o.force = true;
        else if (a == QLatin1String("--xlsx")) { if (!(v = value())) return std::nullopt; o.xlsx = *v; }
        else if (a == QLatin1String("--user-bin")) { if (!(v = value())) return std::nullopt; o.userBin = *v; }
        else if (a == QLatin1String("--login-file")) { if (!(v = value())) return std::nullopt; o.loginFile = *v; }
        else if (a == QLatin1String("--role")) { if (!(v = value())) return std::nullopt; o.role = *v; }
        else if (a == QLatin1String("--host")) { if (!(v = value())) return std::nullopt; o.host = *v; }
        else if (a == QLatin1String("--port")) {
            if (!(v = value())) return std::nullopt;
            bool ok = false;
            const int port = v->toInt(&ok);
            // toInt fails on "80a", and the range check rejects "0" and "70000".
            if (!ok || port <= 0 || port > 65535) {
                error = QStringLiteral("Ошибка! Неверный порт \"%1\".").arg(*v);
                return std::nullopt;
            }
            o.port = port;
        } else if (a.startsWith(QLatin1String("--"))) {
            error = QStringLiteral("Ошибка! Неизвестный параметр %1.").arg(a);
            return std::nullopt;
        } else {
            words << a;
        }
    }
    if (words.isEmpty()) {
        error = QStringLiteral("Ошибка! Не указана команда.");
        return std::nullopt;
    }
    // The command is the first positional word wherever it stands, so "--yes charge" and "charge
    // --yes" parse the same.
    o.command = words.takeFirst();
    const QStringList commands{QStringLiteral("charge"), QStringLiteral("import"), QStringLiteral("backup"),
                               QStringLiteral("reload"), QStringLiteral("verify"), QStringLiteral("user"),
                               QStringLiteral("restore")};
    if (!commands.contains(o.command)) {
        error = QStringLiteral("Ошибка! Неизвестная команда \"%1\".").arg(o.command);
        return std::nullopt;
    }
    if (o.command == QLatin1String("import")) {
        // import takes exactly a kind and a file, e.g. "import payments pay.csv".
        if (words.size() != 2 || !QStringList{QStringLiteral("new"), QStringLiteral("modify"), QStringLiteral("payments")}
                                      .contains(words[0])) {
            error = QStringLiteral("Ошибка! Укажите вид импорта (new, modify или payments) и файл.");
            return std::nullopt;
        }
        o.importKind = words[0];
        o.file = words[1];
        words.clear();
    }
    if (o.command == QLatin1String("user") && !parseUserWords(words, o, error)) return std::nullopt;
    // userAction is empty for commands other than user, so --role given with, say, backup fails
    // here.
    if (!o.role.isEmpty() && o.userAction != QLatin1String("add") && o.userAction != QLatin1String("role")) {
        error = QStringLiteral("Ошибка! Параметры не подходят к команде %1.").arg(o.command);
        return std::nullopt;
    }
    // restore takes exactly one word, the backup file.
    if (o.command == QLatin1String("restore")) {
        if (words.size() != 1) {
            error = QStringLiteral("Ошибка! Укажите файл резервной копии.");
            return std::nullopt;
        }
        o.file = words.takeFirst();
    }
    // A word still left means the command takes no more, e.g. "backup now" is refused with "now".
    if (!words.isEmpty()) {
        error = QStringLiteral("Ошибка! Лишний аргумент \"%1\".").arg(words.first());
        return std::nullopt;
    }
    if (o.command == QLatin1String("verify") && o.userBin.isEmpty()) {
        error = QStringLiteral("Ошибка! Для сверки укажите --user-bin ФАЙЛ.");
        return std::nullopt;
    }
    // --yes is accepted only with charge and restore. --dry-run and --xlsx are accepted only with
    // charge, and --xlsx also needs --dry-run. --fix and --user-bin are accepted only with verify.
    const bool yesAllowed = o.command == QLatin1String("charge") || o.command == QLatin1String("restore");
    if ((o.yes && !yesAllowed) || ((o.dryRun || !o.xlsx.isEmpty()) && o.command != QLatin1String("charge")) || (!o.xlsx.isEmpty() && !o.dryRun) ||
        (o.fix && o.command != QLatin1String("verify")) || (!o.userBin.isEmpty() && o.command != QLatin1String("verify"))) {
        error = QStringLiteral("Ошибка! Параметры не подходят к команде %1.").arg(o.command);
        return std::nullopt;
    }
    return o;
}

}  // namespace kavrin::admin
