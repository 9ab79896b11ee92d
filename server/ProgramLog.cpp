#include "ProgramLog.h"

#include <QDateTime>
#include <cstdio>
#include <fstream>

namespace ostrel {

ProgramLog::ProgramLog(std::filesystem::path file, std::uintmax_t cap, bool alsoStderr)
    : file_(std::move(file)), cap_(cap), alsoStderr_(alsoStderr) {}

void ProgramLog::rotateIfFull(std::uintmax_t adding) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(file_, ec);
    if (ec || size + adding <= cap_) return;
    std::filesystem::path older = file_;
    older += ".1";
    std::filesystem::rename(file_, older, ec);
}

void ProgramLog::write(const QString& line) {
    const QByteArray text =
        (QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss ")) + line + QLatin1Char('\n'))
            .toUtf8();
    std::lock_guard lock(mutex_);
    if (alsoStderr_) std::fwrite(text.constData(), 1, static_cast<std::size_t>(text.size()), stderr);
    rotateIfFull(static_cast<std::uintmax_t>(text.size()));
    // A log that cannot be written must not stop the work it describes.
    std::ofstream out(file_, std::ios::app | std::ios::binary);
    out.write(text.constData(), text.size());
}

}  // namespace ostrel
