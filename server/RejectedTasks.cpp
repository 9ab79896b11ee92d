#include "RejectedTasks.h"

#include <QDateTime>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace ostrel {

std::string describeColumns(const TaskRow& task) {
    std::string out;
    for (const auto& [name, value] : task.columns) {
        if (!out.empty()) out += "; ";
        out += name + "=" + value;
    }
    return out;
}

namespace {

// The next free number for a full file: one above the highest in use, so no file is ever replaced.
std::filesystem::path nextArchive(const std::filesystem::path& file) {
    const std::string prefix = file.filename().string() + ".";
    long long highest = 0;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path(), ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) != 0 || name.size() == prefix.size() || name.size() > prefix.size() + 9 ||
            name.find_first_not_of("0123456789", prefix.size()) != std::string::npos)
            continue;
        highest = std::max(highest, std::stoll(name.substr(prefix.size())));
    }
    std::filesystem::path next = file;
    next += "." + std::to_string(highest + 1);
    return next;
}

}  // namespace

bool writeRejectedTask(const std::filesystem::path& file, const TaskRow& task, const std::string& reason,
                       std::string& error, std::uintmax_t cap) {
    const std::string line =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString() + " | " + reason +
        " | " + describeColumns(task) + "\n";
    // The set-aside task exists nowhere else once its row is deleted: a full file is moved aside under the next
    // number and never removed (a file that cannot be moved keeps growing), and the record is on disk before
    // the caller deletes the row.
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    if (!ec && size > 0 && size + line.size() > cap) std::filesystem::rename(file, nextArchive(file), ec);
    errno = 0;
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    bool written = fd >= 0 && ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size()) &&
                   ::fsync(fd) == 0;
    const int code = errno ? errno : EIO;
    if (fd >= 0 && ::close(fd) != 0) written = false;
    if (!written) error = std::strerror(code);
    return written;
}

}  // namespace ostrel
