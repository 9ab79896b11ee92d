#pragma once
// ostrel.log in the working folder: what the server did and what went wrong, one time-stamped line each.
// The file is kept under a size cap; when it is full it becomes ostrel.log.1 (the older ones move up to .2 ..
// .N, the oldest goes) and a new file is begun. Safe to use from any thread.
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
    static constexpr int kDefaultOldLogs = 5;

    explicit ProgramLog(std::filesystem::path file, std::uintmax_t cap = kDefaultCap, bool alsoStderr = false);

    void write(const QString& line);
    void setOldLogs(int count) { oldLogs_ = count; }

private:
    void rotateIfFull(std::uintmax_t adding);

    const std::filesystem::path file_;
    const std::uintmax_t cap_;
    const bool alsoStderr_;
    std::mutex mutex_;
    std::ofstream out_;
    std::uintmax_t size_ = 0;
    int oldLogs_ = kDefaultOldLogs;
};

// Makes room in a capped log: file.N-1 .. file.1 move up one, the file becomes file.1. When the file cannot
// be moved away it is emptied instead, so the cap holds even then. Returns false in that case.
bool rotateLog(const std::filesystem::path& file, int oldLogs);

}  // namespace ostrel
