#pragma once
// The programs the backup and the restore run (mysqldump, mariadb, gzip, rar) hold the database password for a
// moment, so they are taken from the system's folders only: never from the working folder or the PATH, where a
// program of the same name could have been put to read it.
#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QStringList>

namespace kavrin {

inline const QStringList kSystemProgramDirs = {QStringLiteral("/usr/bin"), QStringLiteral("/bin")};

// The first of `names` found as an executable file in `dirs` (in order), as an absolute path; empty when none.
inline QString findSystemProgram(const QStringList& dirs, const QStringList& names) {
    for (const QString& name : names)
        for (const QString& dir : dirs) {
            const QFileInfo program(QDir(dir).filePath(name));
            if (program.isFile() && program.isExecutable()) return program.absoluteFilePath();
        }
    return {};
}

}  // namespace kavrin
