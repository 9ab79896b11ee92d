/*
 * Restores the database from a backup file in a fixed order. The file is resolved against the
 * working folder, then copied or unpacked into a temporary .sql file, and its head is checked for
 * a dump header. The user confirms, a fresh backup of the current state is made, and only then is
 * the dump fed to the mariadb or mysql client. Each failing step shows its message through fail()
 * and returns Failed. safety_ holds the new backup's path, so a failed load can say where the old
 * state was saved.
 */
#include "billing/Restore.h"

#include "common/Confirm.h"
#include "common/Dialogs.h"
#include "common/ErrorText.h"

#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QTemporaryFile>

namespace kavrin {
namespace {

// Every refusal begins with the same sentence saying the database was not restored.
void fail(const QString& why) { showMessage(QStringLiteral("Ошибка! База не восстановлена: ") + why); }

// What mysqldump (MySQL's or MariaDB's) writes first; anything else is not a backup of ours.
bool looksLikeDump(const QString& sqlPath) {
    QFile f(sqlPath);
    if (!f.open(QIODevice::ReadOnly)) return false;
    // Only the first 256 bytes are looked at: the word must appear there, and the file must begin
    // with one of the listed comment headers.
    const QByteArray head = f.read(256);
    return head.contains("dump") && (head.startsWith("-- MariaDB") || head.startsWith("-- MySQL") ||
                                     head.startsWith("/*M!") || head.startsWith("/*!"));
}

// The password travels in a private option file, never on a command line.
bool writeOptions(QTemporaryFile& options, const QString& password) {
    if (!options.open()) return false;
    // Owner-only permissions are set before the password is written into the file.
    options.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    QString escaped = password;
    // Backslashes are doubled first and quotes escaped second; the other order would double the
    // backslash just added before each quote. For example, a password a"b is written as a\"b.
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
    options.write(QStringLiteral("[client]\npassword=\"%1\"\n").arg(escaped).toUtf8());
    return options.flush();
}

}  // namespace

Restore::Restore(DumpLogin login, QDir workDir) : login_(std::move(login)), workDir_(std::move(workDir)) {}

QString Restore::describe(const QFileInfo& file) {
    const QLocale locale;
    QString size = locale.formattedDataSize(file.size(), 1, QLocale::DataSizeTraditionalFormat);
    size.replace(u' ', QChar(0x00A0));  // "178,7 кБ" never broken over two lines
    return QStringLiteral("Файл: %1\nСделана: %2, размер %3")
        .arg(file.fileName(), locale.toString(file.lastModified(), QLocale::ShortFormat), size);
}

QString Restore::question(const QFileInfo& file) {
    return QStringLiteral("Восстановить базу из резервной копии?\n\n%1\n\n"
                          "Все данные базы (абоненты, платежи, каналы, пакеты, задания) будут заменены данными этой "
                          "копии; всё, что изменилось после неё, пропадёт. Перед восстановлением будет сделана "
                          "резервная копия текущего состояния.")
        .arg(describe(file));
}

QString Restore::findProgram(const QStringList& names) const { return findSystemProgram(programDirs, names); }

Restore::Outcome Restore::run(const QString& path) {
    // Cleared first, so a run that stops early does not report the backup of an earlier run.
    safety_.clear();
    const QFileInfo file(workDir_.absoluteFilePath(path));
    if (!file.isFile() || !file.isReadable()) {
        fail(QStringLiteral("нет файла %1 или его нельзя прочитать.").arg(QDir::toNativeSeparators(file.absoluteFilePath())));
        return Failed;
    }
    // The dump is unpacked aside first, and read whole before anything is changed.
    QTemporaryFile sql(QDir::temp().filePath(QStringLiteral("kavrin-restore-XXXXXX.sql")));
    if (!sql.open()) {
        fail(systemErrorText(QStringLiteral("не удалось создать временный файл"), sql.errorString()));
        return Failed;
    }
    sql.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    // Closed so that unpack() and gzip can write the file by its name; the QTemporaryFile object
    // still removes it when run() returns.
    sql.close();
    if (!unpack(file, sql.fileName())) return Failed;
    if (!looksLikeDump(sql.fileName())) {
        fail(QStringLiteral("файл %1 не является резервной копией базы.").arg(file.fileName()));
        return Failed;
    }
    // The question is asked only after the dump has been unpacked and has passed the header check.
    if (!confirmIrreversible(question(file))) return Declined;

    // Each backup has a name of its own (its date and time), so this one never replaces the file restored from.
    Backup before(login_, workDir_);
    before.showTask = showTask;
    before.hideTask = hideTask;
    // Any outcome other than the three listed counts as no saved state, and the restore stops
    // before the database is touched.
    const Backup::Outcome saved = before.Button10Click();
    if (saved != Backup::Archived && saved != Backup::Compressed && saved != Backup::Unpacked) {
        fail(QStringLiteral("не удалось сохранить текущее состояние базы, поэтому восстановление не начато."));
        return Failed;
    }
    // Set before load(), because load()'s failure message names this path.
    safety_ = before.savedFile();

    if (showTask) showTask(QStringLiteral("Задача: Восстановление базы"));
    const bool loaded = load(sql.fileName());
    if (hideTask) hideTask();
    return loaded ? Restored : Failed;
}

bool Restore::unpack(const QFileInfo& file, const QString& sqlPath) {
    if (!file.fileName().endsWith(QLatin1String(".gz"), Qt::CaseInsensitive)) {
        // Removed first because QFile::copy does not overwrite an existing file, and the temporary
        // file already exists.
        QFile::remove(sqlPath);
        if (QFile::copy(file.absoluteFilePath(), sqlPath)) return true;
        fail(QStringLiteral("не удалось прочитать файл %1.").arg(file.fileName()));
        return false;
    }
    const QString gzip = findProgram({QStringLiteral("gzip")});
    if (gzip.isEmpty()) {
        fail(QStringLiteral("программа gzip не найдена в %1.").arg(programDirs.join(QStringLiteral(", "))));
        return false;
    }
    QProcess p;
    p.setStandardOutputFile(sqlPath, QIODevice::Truncate);
    // gzip -dc writes the unpacked text to standard output, which goes straight into the temporary
    // file; "--" keeps a file name starting with "-" from being read as an option.
    p.start(gzip, {QStringLiteral("-dc"), QStringLiteral("--"), file.absoluteFilePath()});
    p.waitForFinished(-1);
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        fail(QStringLiteral("файл %1 повреждён или не является архивом gzip.").arg(file.fileName()) +
             QStringLiteral("\n") + QString::fromLocal8Bit(p.readAllStandardError()).trimmed().left(1000));
        return false;
    }
    return true;
}

bool Restore::load(const QString& sqlPath) {
    // mariadb is looked for in every folder before mysql is tried, because names form the outer
    // loop of the search.
    const QString client = findProgram({QStringLiteral("mariadb"), QStringLiteral("mysql")});
    if (client.isEmpty()) {
        fail(QStringLiteral("программа mysql не найдена в %1.").arg(programDirs.join(QStringLiteral(", "))));
        return false;
    }
    QTemporaryFile options(QDir::temp().filePath(QStringLiteral("kavrin-restore-XXXXXX.cnf")));
    if (!writeOptions(options, login_.password)) {
        fail(systemErrorText(QStringLiteral("не удалось создать временный файл параметров"), options.errorString()));
        return false;
    }
    QProcess p;
    p.setStandardInputFile(sqlPath);
    // The mysql client accepts --defaults-extra-file only as the first option, so it is placed
    // first. The password comes from that file, while the user, port and host are passed as
    // arguments.
    p.start(client, {QStringLiteral("--defaults-extra-file=") + options.fileName(), QStringLiteral("-u") + login_.user,
                     QStringLiteral("-P%1").arg(login_.port), QStringLiteral("-h") + login_.host,
                     QStringLiteral("--default-character-set=utf8mb4"), QStringLiteral("kavrin")});
    if (!p.waitForStarted(-1)) {
        fail(systemErrorText(QStringLiteral("не удалось запустить ") + client, p.errorString()));
        return false;
    }
    p.waitForFinished(-1);
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        // Only the first 1000 characters of the client's error output are added to the message.
        fail(QStringLiteral("программа mysql завершилась с ошибкой (код %1). Текущее состояние сохранено в %2.")
                 .arg(p.exitCode())
                 .arg(QDir::toNativeSeparators(safety_)) +
             QStringLiteral("\n") + QString::fromLocal8Bit(p.readAllStandardError()).trimmed().left(1000));
        return false;
    }
    return true;
}

}  // namespace kavrin
