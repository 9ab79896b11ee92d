#pragma once
// ostrel.log in the working folder: what the server did and what went wrong, one time-stamped line each.
// The file is kept under a size cap; when it is full it becomes ostrel.log.1 (replacing the older one) and a
// new file is begun. Safe to use from any thread.
#include <QString>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <mutex>

namespace ostrel {

inline constexpr const char* kLogFileName = "ostrel.log";

class ProgramLog {
public:
    static constexpr std::uintmax_t kDefaultCap = 1024 * 1024;

    explicit ProgramLog(std::filesystem::path file, std::uintmax_t cap = kDefaultCap, bool alsoStderr = false);

    void write(const QString& line);

private:
    void rotateIfFull(std::uintmax_t adding);

    const std::filesystem::path file_;
    const std::uintmax_t cap_;
    const bool alsoStderr_;
    std::mutex mutex_;
    std::ofstream out_;
    std::uintmax_t size_ = 0;
};

}  // namespace ostrel
