/*
 * Builds a unique path for each exported workbook under the documents folder, writes the workbook
 * there, tells an optional listener, and opens the file through a replaceable opener. Both hooks
 * are function-local statics handed out by reference, so assigning to either one changes every
 * later export.
 */
#include "io/ExportFiles.h"

#include "common/Clock.h"
#include "common/Dialogs.h"

#include <QDesktopServices>
#include <QDir>
#include <QStandardPaths>
#include <QUrl>

namespace kavrin {

QString exportFolder() {
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Falls back to the home folder when the system reports no documents folder.
    if (documents.isEmpty()) documents = QDir::homePath();
    return QDir(documents).filePath(QStringLiteral("Kavrin"));
}

QString exportFilePath(const QString& what, const QDateTime& at) {
    QString name = what;
    // Each character that file names on the desktop cannot hold becomes "_", so "Отчёт 1/2" gives
    // "Отчёт 1_2". A name left empty falls back to "Экспорт".
    for (QChar c : QStringLiteral("/\\:*?\"<>|")) name.replace(c, u'_');
    name = name.trimmed();
    if (name.isEmpty()) name = QStringLiteral("Экспорт");
    return QDir(exportFolder()).filePath(name + u' ' + at.toString(QStringLiteral("yyyy-MM-dd HH-mm-ss")) +
                                         QStringLiteral(".xlsx"));
}

std::function<bool(const QString&)>& exportFileOpener() {
    static std::function<bool(const QString&)> opener = [](const QString& path) {
        return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    };
    return opener;
}

std::function<void(const QString&)>& exportWritten() {
    static std::function<void(const QString&)> told;
    return told;
}

QString exportAndOpen(const ExportLayout& layout, const QString& what) {
    const QString path = exportFilePath(what, Clock::current().now());
    writeWorkbook(layout, path);
    if (exportWritten()) exportWritten()(path);
    // A failure to open the file does not throw. The user gets a message naming the path, and the
    // path is still returned.
    if (!exportFileOpener()(path))
        showMessage(QStringLiteral("Файл сохранён, но открыть его не удалось: ") + QDir::toNativeSeparators(path));
    return path;
}

}  // namespace kavrin
