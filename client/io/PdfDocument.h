#pragma once
// A printable document (the receipt, the debtors' list) written as PDF through Qt's own PDF writer, so it can be
// printed or sent from any viewer. Throws ExportError when the file cannot be written.
#include <QString>

namespace kavrin {

void writePdf(const QString& html, const QString& path);

}  // namespace kavrin
