/*
 * Obtains the database login either from a private option file or from the environment. Both paths
 * throw LoginError with a ready-to-show message when no user results.
 */
#include "admin/LoginFile.h"

#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <sys/stat.h>

namespace kavrin::admin {
namespace {

// Strips one pair of matching outer quotes: 'secret' becomes secret, while "a' is kept as it is.
QString unquoted(QString v) {
    v = v.trimmed();
    if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front()) v = v.mid(1, v.size() - 2);
    return v;
}

}  // namespace

Login readLoginFile(const QString& path) {
    struct stat st {};
    // The file is checked with stat before it is opened, so its permissions are judged before
    // anything is read.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        throw LoginError(QStringLiteral("Ошибка! Файл входа \"%1\" не найден.").arg(path));
    // 077 covers every group and other bit, so modes 0600 and 0400 pass while 0640 or 0604 are
    // refused.
    if ((st.st_mode & 077) != 0)
        throw LoginError(QStringLiteral("Ошибка! Файл входа \"%1\" доступен другим пользователям; выполните chmod 600 для "
                                        "него.").arg(path));
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        throw LoginError(QStringLiteral("Ошибка! Не удалось прочитать файл входа \"%1\".").arg(path));
    Login login;
    bool inClient = false;
    QTextStream in(&f);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(u'#') || line.startsWith(u';')) continue;
        if (line.startsWith(u'[')) {
            // A header switches groups, and only settings under [client] (in any letter case)
            // count. A later [client] header resumes reading, and keys in other groups are
            // skipped.
            inClient = line.compare(QStringLiteral("[client]"), Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!inClient) continue;
        const qsizetype eq = line.indexOf(u'=');
        // Lines without "=" are ignored, as are unknown keys. A repeated key keeps the last value.
        if (eq < 0) continue;
        const QString key = line.left(eq).trimmed().toLower();
        const QString value = unquoted(line.mid(eq + 1));
        if (key == QLatin1String("user")) login.user = value;
        else if (key == QLatin1String("password")) login.password = value;
        else if (key == QLatin1String("host")) login.host = value;
        else if (key == QLatin1String("port")) {
            bool ok = false;
            const int port = value.toInt(&ok);
            if (!ok || port <= 0 || port > 65535)
                throw LoginError(QStringLiteral("Ошибка! Неверный порт \"%1\" в файле входа \"%2\".").arg(value, path));
            login.port = port;
        }
    }
    // Only the user is required; the password, host and port may be absent.
    if (login.user.isEmpty())
        throw LoginError(QStringLiteral("Ошибка! В группе [client] файла входа \"%1\" нет пользователя (user).").arg(path));
    return login;
}

Login loginFromEnvironment() {
    Login login;
    login.user = qEnvironmentVariable("KAVRIN_USER");
    // An unset password becomes an empty string; only a missing user is an error.
    login.password = qEnvironmentVariable("KAVRIN_PASSWORD");
    if (login.user.isEmpty())
        throw LoginError(QStringLiteral("Ошибка! Не задан вход в базу: укажите --login-file ФАЙЛ или переменные окружения "
                                        "KAVRIN_USER и KAVRIN_PASSWORD."));
    return login;
}

}  // namespace kavrin::admin
