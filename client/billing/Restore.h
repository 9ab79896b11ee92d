#pragma once
// The way back from a backup: the whole `kavrin` database replaced by an SQL dump the backup wrote
// (.sql.gz, or a plain .sql). It asks first, naming the file's date and size; it makes a backup of the
// current state before it touches anything, and refuses to go on without one; then the `mysql` client
// loads the dump. Tables the dump holds come back whole (each is dropped and re-created by the dump).
#include "billing/Backup.h"

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <functional>

namespace kavrin {

class Restore {
public:
    enum Outcome { Restored, Declined, Failed };

    explicit Restore(DumpLogin login, QDir workDir = QDir::current());

    // The folders the programs are taken from, in order.
    QStringList programDirs = kSystemProgramDirs;

    std::function<void(const QString&)> showTask;
    std::function<void()> hideTask;

    // Tells the user about failures itself.
    Outcome run(const QString& file);

    // The backup of the state before the restore (empty until one was made).
    QString safetyBackup() const { return safety_; }

    static QString question(const QFileInfo& file);
    // "Файл: <name>", then "Сделана: 12.12.2026 23:05, размер 1,2 МБ"
    static QString describe(const QFileInfo& file);

private:
    bool unpack(const QFileInfo& file, const QString& sqlPath);
    bool load(const QString& sqlPath);
    QString findProgram(const QStringList& names) const;

    DumpLogin login_;
    QDir workDir_;
    QString safety_;
};

}  // namespace kavrin
