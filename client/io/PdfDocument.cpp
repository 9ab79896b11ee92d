/*
 * Renders HTML onto A4 pages at 300 dpi into a PDF file, creating its folder first.
 */
#include "io/PdfDocument.h"

#include "io/SheetExport.h"

#include <QDir>
#include <QFileInfo>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>

namespace kavrin {

void writePdf(const QString& html, const QString& path) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setResolution(300);
    writer.setTitle(QFileInfo(path).completeBaseName());
    QTextDocument document;
    document.setHtml(html);
    document.print(&writer);
    // Success is judged from the file on disk afterwards: a missing or empty file throws
    // ExportError.
    if (!QFileInfo(path).isFile() || QFileInfo(path).size() == 0)
        throw ExportError(QStringLiteral("Не удалось записать файл ") + path);
}

}  // namespace kavrin
