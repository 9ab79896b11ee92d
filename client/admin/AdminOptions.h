#pragma once
// The command line of kavrin-admin.
#include <QString>
#include <QStringList>
#include <optional>

namespace kavrin::admin {

struct AdminOptions {
    QString command;          // charge, import, backup, reload, verify, user, restore
    QString importKind;       // new, modify, payments
    QString file;             // the import file, or the backup to restore
    bool dryRun = false;
    QString xlsx;
    QString userBin;
    bool fix = false;
    bool yes = false;         // answer Yes to the charging run's or the restore's confirmation
    QString duplicates;       // payments: "skip" or "book" lines that look booked already; empty: refuse to guess
    bool force = false;       // payments: book a file whose content was booked before
    QString loginFile;
    QString host;
    std::optional<int> port;
    bool help = false;        // --help or -h: the usage, nothing else
    QString userAction;       // add, list, role, password, lock, unlock
    QString userName;
    QString role;             // for user add (--role) and user role
};

// Parses the arguments after the program name; on a mistake returns nullopt and sets `error`.
std::optional<AdminOptions> parseOptions(const QStringList& args, QString& error);

inline const QString kUsageText = QStringLiteral(
    "Использование: kavrin-admin [--login-file ФАЙЛ] [--host АДРЕС] [--port ПОРТ] КОМАНДА\n"
    "  charge [--dry-run [--xlsx ФАЙЛ]] [--yes]   списание средств, как его делает таймер Kavrin\n"
    "  import new|modify|payments ФАЙЛ            импорт новых абонентов, изменений или платежей\n"
    "    payments: --skip-duplicates | --book-duplicates   строки, похожие на уже проведённые платежи\n"
    "              --force                        провести файл, уже загруженный раньше\n"
    "  backup                                     резервная копия базы\n"
    "  restore ФАЙЛ [--yes]                       восстановление базы из резервной копии (.sql.gz)\n"
    "  reload                                     перезагрузка базы\n"
    "  verify --user-bin ФАЙЛ [--fix]             сверка файла мест головной станции с базой\n"
    "  user add ИМЯ --role cashier|operator|admin  новый пользователь (пароль читается со стандартного ввода)\n"
    "  user list | role ИМЯ РОЛЬ | password ИМЯ | lock ИМЯ | unlock ИМЯ   пользователи и их права\n"
    "Вход в базу: файл --login-file (группа [client]: user, password, host, port; права 0600)\n"
    "или переменные окружения KAVRIN_USER и KAVRIN_PASSWORD.");

}  // namespace kavrin::admin
