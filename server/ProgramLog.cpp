/*
 * Appends time-stamped lines to a size-capped log file: write formats a line, takes the mutex,
 * optionally copies it to stderr, lets rotateIfFull reopen or rotate the file, then appends and
 * counts its bytes in size_. rotateLog shifts the numbered copies up to make room.
 */
#include "ProgramLog.h"

#include <QDateTime>
#include <cstdio>
#include <fstream>

namespace ostrel {

namespace {
std::filesystem::path numbered(const std::filesystem::path& file, int n) {
    std::filesystem::path p = file;
    p += "." + std::to_string(n);
    return p;
}
}  // namespace

bool rotateLog(const std::filesystem::path& file, int oldLogs) {
    std::error_code ec;
    if (oldLogs < 1) oldLogs = 1;
    std::filesystem::remove(numbered(file, oldLogs), ec);
    // Moved from the highest number down so that none is overwritten: with oldLogs 3, .3 is
    // removed, .2 becomes .3 and .1 becomes .2. Each call resets ec, so only the last rename
    // decides the result.
    for (int n = oldLogs - 1; n >= 1; --n) std::filesystem::rename(numbered(file, n), numbered(file, n + 1), ec);
    std::filesystem::rename(file, numbered(file, 1), ec);
    if (!ec) return true;
    std::ofstream(file, std::ios::trunc | std::ios::binary);
    return false;
}

ProgramLog::ProgramLog(std::filesystem::path file, std::uintmax_t cap, bool alsoStderr)
    : file_(std::move(file)), cap_(cap), alsoStderr_(alsoStderr) {}

void ProgramLog::rotateIfFull(std::uintmax_t adding) {
    if (out_.is_open() && size_ + adding <= cap_) return;
    out_.close();
    std::error_code ec;
    size_ = std::filesystem::file_size(file_, ec);
    if (ec) size_ = 0;
    // An empty file is never rotated, even when one line alone passes the cap.
    if (size_ > 0 && size_ + adding > cap_) {
        rotateLog(file_, oldLogs_);
        size_ = 0;
    }
    out_.open(file_, std::ios::app | std::ios::binary);
}

void ProgramLog::write(const QString& line) {
    const QByteArray text =
        (QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss ")) + line + QLatin1Char('\n'))
            .toUtf8();
    std::lock_guard lock(mutex_);
    if (alsoStderr_) std::fwrite(text.constData(), 1, static_cast<std::size_t>(text.size()), stderr);
    rotateIfFull(static_cast<std::uintmax_t>(text.size()));
    // A log that cannot be written must not stop the work it describes.
    out_.write(text.constData(), text.size());
    out_.flush();
    if (!out_) out_.close();  // tried anew with the next line
    size_ += static_cast<std::uintmax_t>(text.size());
}

}  // namespace ostrel
