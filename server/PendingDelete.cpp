/*
 * Stores a list of 32-bit task ids in one file, one decimal id a line: load reads them back, save
 * replaces the whole file through a flushed temporary and a rename, and clear deletes it.
 */
#include "PendingDelete.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <unistd.h>

namespace ostrel {

std::vector<std::int32_t> PendingDelete::load() const {
    std::ifstream in(file_);
    std::vector<std::int32_t> ids;
    // Parsed wider than int32 so that out-of-range numbers are skipped; the first non-number, or a
    // missing file, ends the list.
    for (long long id = 0; in >> id;)
        if (id >= INT32_MIN && id <= INT32_MAX) ids.push_back(static_cast<std::int32_t>(id));
    return ids;
}

bool PendingDelete::save(const std::vector<std::int32_t>& ids, std::string& error) const {
    const std::filesystem::path temporary = file_.string() + ".new";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    std::string text;
    for (const std::int32_t id : ids) text += std::to_string(id) + "\n";
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && ::fsync(fd) == 0;
    if (!written) error = std::strerror(errno);
    ::close(fd);
    // Renamed into place, so that a crash leaves either the old file or the whole new one.
    if (!written || std::rename(temporary.c_str(), file_.c_str()) != 0) {
        // A failed write keeps its own errno; only a failed rename records the rename's.
        if (written) error = std::strerror(errno);
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

void PendingDelete::clear() const {
    std::error_code ec;
    std::filesystem::remove(file_, ec);
}

}  // namespace ostrel
