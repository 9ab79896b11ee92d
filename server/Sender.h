#pragma once
// The external sender that carries user.bin and prog.bin to the head-end in file mode.
#include <atomic>
#include <filesystem>
#include <functional>
#include <string>

namespace ostrel {

// Looked for in this order in the working folder; the old installations keep the Windows name.
inline constexpr const char* kSenderPrograms[] = {"Quorlin", "Quorlin.exe"};
inline constexpr const char* kSenderArgument = "/checkclose";

struct SenderRun {
    enum class Status { Done, NotFound, NotExecutable, StartFailed, Failed, TimedOut, Stopped };
    Status status = Status::NotFound;
    std::string program;  // the file that was started (or looked for)
    std::string detail;   // the exit code, the signal or the system's reason

    bool ok() const { return status == Status::Done; }
    // One line for the log, in the operator's language.
    std::string describe() const;
};

// Whether files written for the sender still wait for it is kept in this file of the working folder, so that
// a start after a failed sender (or a crash) runs it for them without waiting for a new task.
inline constexpr const char* kFilesWaitingFileName = "sender-pending";
// Creates the mark (flushed to disk); false with the reason when it cannot be.
bool markFilesWaiting(const std::filesystem::path& folder, std::string& error);
bool filesWaiting(const std::filesystem::path& folder);
void clearFilesWaiting(const std::filesystem::path& folder);

// Starts the sender in `folder` with "/checkclose" and waits for it to end, at most `timeoutMs`; a sender
// that takes longer, or a stop request meanwhile, is ended (SIGTERM, then SIGKILL). It inherits nothing but
// standard input, output and error, all three on /dev/null: no log, no database socket.
// `waiting` is called while it runs.
SenderRun RunSender(const std::filesystem::path& folder, int timeoutMs, const std::atomic<int>& stopRequested,
                    const std::function<void()>& waiting = {});

}  // namespace ostrel
