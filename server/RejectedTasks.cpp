#include "RejectedTasks.h"

#include "ProgramLog.h"

#include <QDateTime>
#include <cerrno>
#include <cstring>
#include <fstream>

namespace ostrel {

std::string describeColumns(const TaskRow& task) {
    std::string out;
    for (const auto& [name, value] : task.columns) {
        if (!out.empty()) out += "; ";
        out += name + "=" + value;
    }
    return out;
}

bool writeRejectedTask(const std::filesystem::path& file, const TaskRow& task, const std::string& reason,
                       std::string& error) {
    const std::string line =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString() + " | " + reason +
        " | " + describeColumns(task) + "\n";
    // Capped and rotated like the program log: a device refusing everything must not fill the disk.
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    if (!ec && size > 0 && size + line.size() > ProgramLog::kDefaultCap) rotateLog(file, ProgramLog::kDefaultOldLogs);
    std::ofstream out(file, std::ios::app | std::ios::binary);
    if (out) out.write(line.data(), static_cast<std::streamsize>(line.size()));
    if (out) out.flush();
    if (!out) {
        error = std::strerror(errno ? errno : EIO);
        return false;
    }
    return true;
}

}  // namespace ostrel
