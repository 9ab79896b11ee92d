/*
 * Runs the external sender in the working folder and keeps a mark file for files still waiting for
 * it. RunSender finds the first existing program name, checks it, forks a child that execSender
 * redirects and execs, learns of a failed exec through a close-on-exec pipe, then polls the child
 * until it exits, a stop is requested or the timeout passes, ending it through endChild in the
 * last two cases.
 */
#include "Sender.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace ostrel {

namespace {

// The child between fork and exec: only async-signal-safe calls. Descriptor 3 is a pipe closed on exec;
// a failed exec writes its errno there.
[[noreturn]] void execSender(const char* folder, const char* program, const char* path, int report) {
    const int null = ::open("/dev/null", O_RDWR);
    // Any failure here exits with 127 before writing to the pipe, which the parent reads as a
    // start and later reports as a failure with code 127.
    if (null < 0 || ::dup2(null, 0) < 0 || ::dup2(null, 1) < 0 || ::dup2(null, 2) < 0) ::_exit(127);
    // dup2 clears close-on-exec on 3, so it is set again below to let a successful exec close the
    // pipe; descriptors from 4 up are then closed.
    if (report != 3 && ::dup2(report, 3) < 0) ::_exit(127);
    ::fcntl(3, F_SETFD, FD_CLOEXEC);
    ::close_range(4, ~0U, 0);
    if (::chdir(folder) != 0) {
        const int e = errno;
        [[maybe_unused]] auto n = ::write(3, &e, sizeof e);
        ::_exit(127);
    }
    // The program is started by its relative path after the chdir, with its own name as argv[0].
    char* const argv[] = {const_cast<char*>(program), const_cast<char*>(kSenderArgument), nullptr};
    ::execv(path, argv);
    const int e = errno;
    [[maybe_unused]] auto n = ::write(3, &e, sizeof e);
    ::_exit(127);
}

void endChild(pid_t pid) {
    ::kill(pid, SIGTERM);
    // SIGTERM, then up to 40 polls 50 ms apart (2 s) before SIGKILL; the final blocking wait reaps
    // the child.
    for (int i = 0; i < 40; ++i) {
        if (::waitpid(pid, nullptr, WNOHANG) == pid) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

}  // namespace

bool markFilesWaiting(const std::filesystem::path& folder, std::string& error) {
    // No O_TRUNC: an existing mark is left as it is; only its presence matters.
    const int fd = ::open((folder / kFilesWaitingFileName).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0 || ::fsync(fd) != 0) {
        error = std::strerror(errno);
        if (fd >= 0) ::close(fd);
        return false;
    }
    ::close(fd);
    return true;
}

bool filesWaiting(const std::filesystem::path& folder) {
    std::error_code ec;
    return std::filesystem::exists(folder / kFilesWaitingFileName, ec);
}

void clearFilesWaiting(const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::remove(folder / kFilesWaitingFileName, ec);
}

std::string SenderRun::describe() const {
    switch (status) {
    case Status::Done: return "отправитель " + program + " отработал";
    case Status::NotFound: return "отправитель не найден (ищутся Quorlin и Quorlin.exe)";
    case Status::NotExecutable: return "отправитель " + program + " не является исполняемым файлом: " + detail;
    case Status::StartFailed: return "отправитель " + program + " не запустился: " + detail;
    case Status::Failed: return "отправитель " + program + " завершился с ошибкой: " + detail;
    case Status::TimedOut: return "отправитель " + program + " не завершился за " + detail + " и остановлен";
    case Status::Stopped: return "отправитель " + program + " прерван остановкой Ostrel";
    }
    return {};
}

SenderRun RunSender(const std::filesystem::path& folder, int timeoutMs, const std::atomic<int>& stopRequested,
                    const std::function<void()>& waiting) {
    SenderRun run;
    for (const char* name : kSenderPrograms) {
        std::error_code ec;
        // symlink_status counts a dangling link as found, so it is reported as not a regular file
        // instead of NotFound.
        if (std::filesystem::exists(std::filesystem::symlink_status(folder / name, ec))) {
            run.program = name;
            break;
        }
    }
    if (run.program.empty()) return run;
    const std::filesystem::path path = folder / run.program;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        run.status = SenderRun::Status::NotExecutable;
        run.detail = "не обычный файл";
        return run;
    }
    if (::access(path.c_str(), X_OK) != 0) {
        run.status = SenderRun::Status::NotExecutable;
        run.detail = std::strerror(errno);
        return run;
    }
    int report[2];
    // Close-on-exec on both ends: a successful exec closes the child's copy, so the parent's read
    // sees end of file.
    if (::pipe2(report, O_CLOEXEC) != 0) {
        run.status = SenderRun::Status::StartFailed;
        run.detail = std::strerror(errno);
        return run;
    }
    // Everything the child needs is made before the fork: it may not allocate.
    const std::string folderText = folder.string();
    const std::string relative = "./" + run.program;
    const pid_t pid = ::fork();
    if (pid == 0) execSender(folderText.c_str(), run.program.c_str(), relative.c_str(), report[1]);
    ::close(report[1]);
    if (pid < 0) {
        run.status = SenderRun::Status::StartFailed;
        run.detail = std::strerror(errno);
        ::close(report[0]);
        return run;
    }
    int execError = 0;
    // Blocks until the child execs or exits; four bytes mean exec or chdir failed and carry its
    // errno.
    const bool execFailed = ::read(report[0], &execError, sizeof execError) == sizeof execError;
    ::close(report[0]);
    if (execFailed) {
        ::waitpid(pid, nullptr, 0);
        run.status = SenderRun::Status::StartFailed;
        run.detail = std::strerror(execError);
        return run;
    }
    using namespace std::chrono;
    const auto deadline = steady_clock::now() + milliseconds(timeoutMs);
    for (;;) {
        int status = 0;
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid) {
            if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
                run.status = SenderRun::Status::Done;
            } else {
                run.status = SenderRun::Status::Failed;
                run.detail = WIFEXITED(status) ? "код " + std::to_string(WEXITSTATUS(status))
                                               : std::string("сигнал ") + ::strsignal(WTERMSIG(status));
            }
            return run;
        }
        if (r < 0 && errno != EINTR) {
            run.status = SenderRun::Status::Failed;
            run.detail = std::strerror(errno);
            return run;
        }
        // When both hold, Stopped wins over TimedOut.
        if (stopRequested.load()) {
            endChild(pid);
            run.status = SenderRun::Status::Stopped;
            return run;
        }
        if (steady_clock::now() >= deadline) {
            endChild(pid);
            run.status = SenderRun::Status::TimedOut;
            // Whole seconds: a timeout of 2500 ms is reported as 2.
            run.detail = std::to_string(timeoutMs / 1000) + " с";
            return run;
        }
        if (waiting) waiting();
        std::this_thread::sleep_for(milliseconds(20));
    }
}

}  // namespace ostrel
