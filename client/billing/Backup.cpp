#include "billing/Backup.h"

#include "common/Clock.h"
#include "common/Dialogs.h"
#include "common/ErrorText.h"
#include "data/Sql.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <algorithm>
#include <QProcess>
#include <QTemporaryFile>

namespace kavrin {
namespace {

// A value in an option file, quoted so that any password survives.
QString optionValue(const QString& v) {
    QString escaped = v;
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

void fail(const QString& why) { showMessage(QStringLiteral("Ошибка! Резервная копия базы не создана: ") + why); }

// mysqldump ends a whole dump with "-- Dump completed on ..."; a dump cut short (a killed dumper, a full disk,
// a program that only pretends) lacks it.
bool endsComplete(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    f.seek(std::max<qint64>(0, f.size() - 200));
    return f.readAll().trimmed().split('\n').constLast().startsWith("-- Dump completed");
}

}  // namespace

DumpLogin DumpLogin::fromConnection() {
    QSqlDatabase db = connection();
    const bool triggers = scalarSql(QStringLiteral("select count(*) from information_schema.USER_PRIVILEGES where "
                                                   "PRIVILEGE_TYPE='TRIGGER'"))
                              .toInt() > 0;
    return DumpLogin{db.userName(), db.hostName(), db.password(), db.port() > 0 ? db.port() : 3306, triggers};
}

Backup::Backup(DumpLogin login, QDir workDir) : login_(std::move(login)), workDir_(std::move(workDir)) {}

QString Backup::baseName(const QDateTime& moment) {
    QString stamp = QLocale().toString(moment.date(), QLocale::ShortFormat) + QLatin1Char('_') +
                    moment.time().toString(QStringLiteral("HH-mm-ss"));
    for (QChar& c : stamp)
        if (QStringLiteral("/\\:*?\"<>| ").contains(c)) c = QLatin1Char('-');
    return QStringLiteral("kavrin_mysql_backup_") + stamp;
}

QString Backup::findProgram(const QString& name) const { return findSystemProgram(programDirs, {name}); }

// The name of this backup: two in the same second get "_2", "_3"... rather than one replacing the other.
QString Backup::freeBaseName(const QDir& folder) const {
    const QString base = baseName(Clock::current().now());
    QString name = base;
    for (int n = 2; !folder.entryList({name + QStringLiteral(".*")}, QDir::Files | QDir::Hidden).isEmpty(); ++n)
        name = base + QStringLiteral("_%1").arg(n);
    return name;
}

bool Backup::makeFolder(QDir& folder) {
    workDir_.mkpath(folderName());
    folder = QDir(workDir_.filePath(folderName()));
    if (!folder.exists() || !QFile::setPermissions(folder.absolutePath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
        showMessage(systemErrorText(QStringLiteral("Резервная копия базы не создана: не удалось создать папку ") +
                                        QDir::toNativeSeparators(folder.absolutePath()),
                                    QString()));
        return false;
    }
    return true;
}

Backup::Outcome Backup::Button10Click() {
    saved_.clear();
    const QString dumper = findProgram(QStringLiteral("mysqldump"));
    if (dumper.isEmpty()) {
        showMessage(QStringLiteral("Файл mysqldump не найден в %1. Установите пакет mariadb-client.")
                        .arg(programDirs.join(QStringLiteral(", "))));
        return DumperMissing;
    }
    QDir folder;
    if (!makeFolder(folder)) return Failed;
    if (showTask) showTask(QStringLiteral("Задача: BackUP"));
    const QString base = freeBaseName(folder);
    const QString dumpName = base + QStringLiteral(".sql");
    const QString archiveName = base + QStringLiteral(".rar");

    const bool dumped = dump(dumper, folder.filePath(dumpName));
    if (hideTask) hideTask();
    if (!dumped) return Failed;

    const QString archiver = findProgram(QStringLiteral("rar"));
    if (archiver.isEmpty()) {
        // Without rar the dump is packed by gzip, always present on Linux, so the operator is not interrupted.
        // gzip keeps the file's mode.
        const QString gzip = findProgram(QStringLiteral("gzip"));
        const QString packed = dumpName + QStringLiteral(".gz");
        if (!gzip.isEmpty() && run(gzip, {QStringLiteral("-n"), QStringLiteral("--"), dumpName}, folder) && folder.exists(packed)) {
            saved_ = folder.absoluteFilePath(packed);
            return Compressed;
        }
        folder.remove(packed);
        if (gzip.isEmpty())
            showMessage(QStringLiteral("Файл rar не найден в %1. Резервная копия сохранена без упаковки.")
                            .arg(programDirs.join(QStringLiteral(", "))));
        saved_ = folder.absoluteFilePath(dumpName);
        return Unpacked;
    }

    if (run(archiver, {QStringLiteral("a"), archiveName, dumpName}, folder) && folder.exists(archiveName)) {
        QFile::setPermissions(folder.filePath(archiveName), QFile::ReadOwner | QFile::WriteOwner);
        folder.remove(dumpName);
        saved_ = folder.absoluteFilePath(archiveName);
        return Archived;
    }
    // No archive: the dump itself is the backup, so it is kept.
    folder.remove(archiveName);
    saved_ = folder.absoluteFilePath(dumpName);
    showMessage(QStringLiteral("Внимание! Архиватор не создал архив. Резервная копия сохранена без упаковки: %1/%2")
                    .arg(folderName(), dumpName));
    return Unpacked;
}

bool Backup::dump(const QString& program, const QString& dumpPath) {
    QFile out(dumpPath);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly) || !out.setPermissions(QFile::ReadOwner | QFile::WriteOwner)) {
        showMessage(systemErrorText(QStringLiteral("Резервная копия базы не создана: не удалось создать файл ") +
                                        QDir::toNativeSeparators(dumpPath),
                                    out.errorString()));
        if (out.isOpen()) QFile::remove(dumpPath);
        return false;
    }
    out.close();

    // The password goes in a private option file, never on a command line where any user could read it.
    QTemporaryFile options(QDir::temp().filePath(QStringLiteral("kavrin-dump-XXXXXX.cnf")));
    if (!options.open()) {
        showMessage(systemErrorText(QStringLiteral("Резервная копия базы не создана: не удалось создать временный файл "
                                                   "параметров в ") + QDir::toNativeSeparators(QDir::tempPath()),
                                    options.errorString()));
        QFile::remove(dumpPath);
        return false;
    }
    options.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    options.write(QStringLiteral("[client]\npassword=%1\n").arg(optionValue(login_.password)).toUtf8());
    options.flush();

    QProcess process;
    process.setWorkingDirectory(QFileInfo(dumpPath).absolutePath());
    process.setStandardOutputFile(dumpPath, QIODevice::Truncate);
    // The dump locks the tables it reads: only the roles that may back up (administrator, daily charge) hold
    // that right, so a desk without it gets the refusal instead of a dump of what it happens to see.
    QStringList args{QStringLiteral("--defaults-extra-file=") + options.fileName(), QStringLiteral("-u") + login_.user,
                     QStringLiteral("-P%1").arg(login_.port), QStringLiteral("-h") + login_.host};
    // A role's dump leaves out what the role may not read and the upgrade makes anyway: the triggers and the
    // view of the people's accounts.
    if (!login_.triggers) args << QStringLiteral("--skip-triggers") << QStringLiteral("--ignore-table=kavrin.kavrin_accounts");
    process.start(program, args << QStringLiteral("kavrin"));
    if (!process.waitForStarted(-1)) {
        showMessage(systemErrorText(QStringLiteral("Резервная копия базы не создана: не удалось запустить ") + program,
                                    process.errorString()));
        QFile::remove(dumpPath);
        return false;
    }
    process.waitForFinished(-1);
    const QString errors = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
    const QString detail = errors.isEmpty() ? QString() : QStringLiteral("\n") + errors.left(1000);
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        fail(QStringLiteral("программа mysqldump завершилась с ошибкой (код %1).").arg(process.exitCode()) + detail);
        QFile::remove(dumpPath);
        return false;
    }
    if (QFileInfo(dumpPath).size() == 0) {
        fail(QStringLiteral("программа mysqldump не выдала данных.") + detail);
        QFile::remove(dumpPath);
        return false;
    }
    if (!endsComplete(dumpPath)) {
        fail(QStringLiteral("дамп базы оборван: в конце нет отметки о завершении.") + detail);
        QFile::remove(dumpPath);
        return false;
    }
    return true;
}

bool Backup::run(const QString& program, const QStringList& args, const QDir& folder) {
    QProcess p;
    p.setWorkingDirectory(folder.absolutePath());
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(program, args);
    if (!p.waitForStarted(-1)) return false;
    p.waitForFinished(-1);
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

QString Backup::savedText() const {
    return saved_.isEmpty() ? QString() : QStringLiteral("Резервная копия базы сохранена: ") + saved_;
}

}  // namespace kavrin
