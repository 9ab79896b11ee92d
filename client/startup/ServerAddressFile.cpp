/*
 * Finds the database host in the first line of kavrin.conf, and creates the file with the local
 * address when it is missing. No failure throws: each one shows a message and falls back to a
 * host, and closeWindow is set only for an address without a dot.
 */
#include "startup/ServerAddressFile.h"

#include "common/Dialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

namespace kavrin {
namespace {

// Longest first line worth reading: an address is short, and a damaged file must not be read whole.
constexpr qint64 kMaxLine = 1024;

// The file may have been written on Windows in its code page.
QString decodeLine(const QByteArray& bytes) {
    // Any invalid UTF-8 byte makes the whole line be decoded again as windows-1251, or as Latin-1
    // when that codec is unavailable.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (utf8.hasError()) {
        QStringDecoder cp1251("windows-1251");
        text = cp1251.isValid() ? cp1251(bytes) : QString::fromLatin1(bytes);
    }
    // The byte order mark is removed after decoding, and trimming drops the line ending and any
    // spaces.
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    return text.trimmed();
}

bool createDefaultFile(const QString& path) {
    // QSaveFile writes to a temporary file that commit renames into place, so a failed write
    // leaves no half-written kavrin.conf.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    const QString text = kLocalServer + QStringLiteral("\r\n\r\n") +
                         QStringLiteral("// В первой строке этого файла должен быть указан ip-адрес сервера MySQL. "
                                        "Если сервер стоит на локальной машине, то нужно указывать адрес "
                                        "\"127.0.0.1\"\r\n");
    f.write(text.toUtf8());
    return f.commit();
}

}  // namespace

ServerAddress readServerAddress(const QString& folder, const QString& designHost, MissingFile missing) {
    const QString path = QDir(folder).filePath(kServerAddressFileName);
    if (!QFileInfo::exists(path)) {
        if (missing == MissingFile::UseLocalServer || createDefaultFile(path)) return {kLocalServer, false};
        Dialogs::current().message(kCannotCreateConfMessage, {}, Icon::Error);
        return {designHost, false};
    }
    QFile f(path);
    QByteArray line;
    // A file that cannot be opened leaves the line empty and is reported like an empty file.
    if (f.open(QIODevice::ReadOnly)) line = f.readLine(kMaxLine);
    if (line.isEmpty()) {
        showMessage(kUnreadableConfMessage);
        return {kLocalServer, false};
    }
    const QString host = decodeLine(line);
    // For example, "localhost" has no dot: the message is shown, the connection is still attempted
    // with it, and the window then closes.
    if (!host.contains(QLatin1Char('.'))) {
        showMessage(kWrongAddressMessage);
        return {host, true};
    }
    return {host, false};
}

}  // namespace kavrin
