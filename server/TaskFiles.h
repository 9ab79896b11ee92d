#pragma once
// File mode: user.bin (a header and one 132-byte record per slot) and prog.bin, for the external sender.
#include "TaskPackets.h"

#include <cerrno>
#include <filesystem>
#include <string>

namespace ostrel {

inline constexpr const char* kUserFileName = "user.bin";
inline constexpr const char* kProgFileName = "prog.bin";

class UserBinFile {
public:
    explicit UserBinFile(std::filesystem::path path) : path_(std::move(path)) {}
    ~UserBinFile() { close(); }
    UserBinFile(const UserBinFile&) = delete;
    UserBinFile& operator=(const UserBinFile&) = delete;

    // Opens for writing, keeping what is there; creates the file only when asked to.
    bool open(bool create);
    void close();
    bool isOpen() const { return fd_ >= 0; }

    // Sets the length to count slots, writes count into the header and the record at the slot.
    bool writeRecord(std::int32_t count, std::int32_t slot, const UserRecord& record);

    // Why the last call failed, and its errno.
    const std::string& error() const { return error_; }
    int errorCode() const { return errorCode_; }

private:
    bool fail(int code, const std::string& why);
    bool fail(int code);

    std::filesystem::path path_;
    int fd_ = -1;
    std::string error_;
    int errorCode_ = 0;
};

// A write error that no retry can cure: the task's own values make the file impossible (a slot before the
// file's start, a length the file system cannot hold).
inline bool isPermanentFileError(int code) { return code == EINVAL || code == EFBIG || code == EOVERFLOW; }

// Replaces prog.bin with the 125 bytes; false (with the reason in `error`) when it cannot be written whole.
bool writeProgFile(const std::filesystem::path& path, const ProgFile& content, std::string& error);

}  // namespace ostrel
