#pragma once
// The database backup: `mysqldump` writes the whole `kavrin` database into an SQL file, `rar` packs it, and
// the archive is kept in the folder "db_backUP" of the working directory. Where rar is not installed (as on
// most Linux machines) the dump is compressed with gzip, which every system has, instead.
// The programs are the system's own, by full path: one of the same name in the working folder or early on PATH
// would otherwise run with the database password. The backups hold every balance: the folder is its owner's
// alone (0700) and so is each file (0600). Each backup has a name of its own (the date and time), so a later
// one never replaces an earlier one.
#include "billing/SystemPrograms.h"

#include <QDateTime>
#include <QDir>
#include <QString>
#include <functional>

namespace kavrin {

struct DumpLogin {
    QString user;
    QString host;
    QString password;
    int port = 3306;
    // Only an account that may see the triggers dumps them (the roles may not, so that none can change them);
    // the schema upgrade of the superuser's next session remakes them after a restore.
    bool triggers = true;
    static DumpLogin fromConnection();  // the client's open connection (3306 when it names no port)
};

class Backup {
public:
    enum Outcome {
        Archived,       // the archive of the day is in db_backUP
        Compressed,     // no rar: the dump compressed by gzip is in db_backUP
        Unpacked,       // the plain SQL file is in db_backUP (no archiver, or it made no archive)
        DumperMissing,  // nothing done
        Failed,         // no usable dump; a charging run that asked for the backup must not go on
    };

    explicit Backup(DumpLogin login, QDir workDir = QDir::current());

    // The folders the programs are taken from, in order.
    QStringList programDirs = kSystemProgramDirs;

    // Shown while the dump runs (the main window's task label).
    std::function<void(const QString&)> showTask;
    std::function<void()> hideTask;

    // Button10Click. Tells the user about missing programs and failures itself.
    Outcome Button10Click();

    // "kavrin_mysql_backup_" + the date in the short date format + "_" + the time as hh-mm-ss, with what a file
    // name cannot hold replaced.
    static QString baseName(const QDateTime& moment);
    static QString folderName() { return QStringLiteral("db_backUP"); }

    // The backup file the last Button10Click left in db_backUP (empty when it left none).
    QString savedFile() const { return saved_; }
    // "Резервная копия базы сохранена: <path>" for a kept backup, empty otherwise.
    QString savedText() const;

private:
    QString findProgram(const QString& name) const;
    QString freeBaseName(const QDir& folder) const;
    bool makeFolder(QDir& folder);
    bool dump(const QString& program, const QString& dumpPath);
    bool run(const QString& program, const QStringList& args, const QDir& folder);

    DumpLogin login_;
    QDir workDir_;
    QString saved_;
};

}  // namespace kavrin
