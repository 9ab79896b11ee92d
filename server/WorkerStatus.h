#pragma once
// What the worker reports about itself: shown in the dialog and, in one line, in the tray's tooltip.
#include <QDateTime>
#include <QString>

namespace ostrel {

struct WorkerStatus {
    QString target;             // "устройство на COM1, адрес 1" or "файлы user.bin и prog.bin"
    bool databaseUp = false;
    int retrySeconds = 0;       // while the database is lost: the pause before the next attempt
    long long waiting = -1;     // tasks in the queue; -1 while unknown
    int lastTaskId = 0;         // 0: none carried out yet
    int lastTaskType = 0;
    QDateTime lastTaskAt;
    QString lastError;

    // Several lines for the dialog, one for the tooltip.
    QString describe() const;
    QString oneLine() const;
};

}  // namespace ostrel
