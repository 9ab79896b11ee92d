/*
 * Writes an ExportLayout into a one-sheet xlsx file through libxlsxwriter. writeWorkbook makes the
 * folder and runs a SheetWriter. Its constructor opens the workbook and the sheet; write() then
 * sets widths, title, header, data rows, totals and a column alignment, and closes the file. Cell
 * formats are made on first use and cached by alignment and kind of value. Every library error
 * becomes an ExportError, and the destructor closes a workbook a throw left open.
 */
#include "io/SheetExport.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <map>
#include <xlsxwriter.h>

namespace kavrin {

namespace {

// General sets no alignment, so the spreadsheet aligns the cell by its value type.
uint8_t toLxw(HAlign a) {
    switch (a) {
    case HAlign::Left: return LXW_ALIGN_LEFT;
    case HAlign::Center: return LXW_ALIGN_CENTER;
    case HAlign::Right: return LXW_ALIGN_RIGHT;
    case HAlign::General: break;
    }
    return LXW_ALIGN_NONE;
}

// The short date format of the system in the spreadsheet's notation (dd.MM.yyyy becomes dd.mm.yyyy).
std::string dateNumberFormat() {
    QString f = QLocale().dateFormat(QLocale::ShortFormat);
    // Only month letters change: "d.M.yy" becomes "d.m.yy", and "dd" and "yyyy" stay as they are.
    f.replace(u'M', u'm');
    return f.toStdString();
}

// One writer per export: formats are shared per (alignment, kind of value) pair, as the program expects.
class SheetWriter {
public:
    SheetWriter(const ExportLayout& layout, const QString& path) : layout_(layout), path_(path) {
        // encodeName gives the path in the file system's encoding for the C library.
        book_ = workbook_new(QFile::encodeName(path).constData());
        if (!book_) fail(QStringLiteral("Не удалось создать файл ") + path);
        const std::string name = safeSheetName(layout.sheetName).toStdString();
        sheet_ = workbook_add_worksheet(book_, name.c_str());
        if (!sheet_) fail(QStringLiteral("Недопустимое имя листа: ") + layout.sheetName);
        dateFormat_ = dateNumberFormat();
    }
    ~SheetWriter() {
        if (book_) workbook_close(book_);  // only on failure: the normal path closes it in finish()
    }

    void write() {
        const auto& cols = layout_.columns;
        for (size_t c = 0; c < cols.size(); ++c)
            if (cols[c].width > 0) check(worksheet_set_column(sheet_, c, c, cols[c].width, nullptr));
        if (layout_.title)
            check(worksheet_write_string(sheet_, layout_.titleRow - 1, layout_.titleColumn - 1,
                                         utf8(*layout_.title).c_str(), nullptr));
        for (size_t c = 0; c < cols.size(); ++c)
            check(worksheet_write_string(sheet_, layout_.headerRow - 1, c, utf8(cols[c].header).c_str(), nullptr));

        lxw_format* rowFormat = format(layout_.rowAlignment, Plain);
        for (int r = 0; r < layout_.rowCount; ++r) {
            const lxw_row_t row = layout_.headerRow + r;  // 0-based sheet row of data row r
            // The format is set on the whole row, so empty cells in it take the row alignment too.
            check(worksheet_set_row(sheet_, row, LXW_DEF_ROW_HEIGHT, rowFormat));
            for (size_t c = 0; c < cols.size(); ++c) writeCell(row, c, cols[c].value(r));
        }
        // Totals go right under the last data row, and only when there are rows. Header row 3 with
        // 5 rows puts the data in 0-based rows 3 to 7 and the totals in row 8.
        if (!layout_.totalColumns.empty() && layout_.rowCount > 0) writeTotals(layout_.headerRow + layout_.rowCount);
        if (layout_.columnAlignment) {
            // columnAlignment's column is 1-based. Setting the column again needs a width, so it
            // keeps the layout's width or the library default.
            const lxw_col_t c = layout_.columnAlignment->first - 1;
            const double width = c < cols.size() && cols[c].width > 0 ? cols[c].width : LXW_DEF_COL_WIDTH;
            check(worksheet_set_column(sheet_, c, c, width, format(layout_.columnAlignment->second, Plain)));
        }
        // book_ is cleared before closing, so the destructor does not close the book a second
        // time, even when the close fails and throws.
        lxw_workbook* book = book_;
        book_ = nullptr;
        const lxw_error e = workbook_close(book);
        if (e != LXW_NO_ERROR)
            throw ExportError(QStringLiteral("Не удалось записать файл ") + path_ + QStringLiteral(": ") +
                              QString::fromUtf8(lxw_strerror(e)));
    }

private:
    enum Kind { Plain, Date, DateTime };

    // "Итого" in the first column and the sums of the chosen columns, under the data rows.
    void writeTotals(lxw_row_t row) {
        check(worksheet_write_string(sheet_, row, 0, utf8(QStringLiteral("Итого")).c_str(), format(HAlign::General, Plain)));
        for (int c : layout_.totalColumns) {
            double sum = 0;
            for (int r = 0; r < layout_.rowCount; ++r) sum += layout_.columns[size_t(c)].value(r).toDouble();
            // The sum takes the same alignment as its column's data cells.
            check(worksheet_write_number(sheet_, row, lxw_col_t(c), sum, format(cellAlignment(lxw_col_t(c)), Plain)));
        }
    }

    // The alignment a cell of this column ends with: a column alignment set after the rows overrides the
    // row's, as it does when the program applies it to the whole column.
    HAlign cellAlignment(lxw_col_t c) const {
        if (layout_.columnAlignment && layout_.columnAlignment->first - 1 == static_cast<int>(c))
            return layout_.columnAlignment->second;
        return layout_.rowAlignment;
    }

    void writeCell(lxw_row_t row, lxw_col_t c, const QVariant& v) {
        // Null or invalid values leave the cell empty.
        if (v.isNull() || !v.isValid()) return;
        const HAlign align = cellAlignment(c);
        switch (v.typeId()) {
        case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
        case QMetaType::Short: case QMetaType::UShort: case QMetaType::Double: case QMetaType::Float:
        case QMetaType::Char: case QMetaType::UChar: case QMetaType::SChar: case QMetaType::Long:
        case QMetaType::ULong:
            check(worksheet_write_number(sheet_, row, c, v.toDouble(), format(align, Plain)));
            return;
        case QMetaType::QDate: {
            const QDate d = v.toDate();
            // A date is written at midnight with the Date format, so the sheet shows no time for
            // it.
            lxw_datetime dt{d.year(), d.month(), d.day(), 0, 0, 0};
            check(worksheet_write_datetime(sheet_, row, c, &dt, format(align, Date)));
            return;
        }
        case QMetaType::QDateTime: {
            const QDateTime t = v.toDateTime();
            lxw_datetime dt{t.date().year(), t.date().month(), t.date().day(), t.time().hour(), t.time().minute(),
                            double(t.time().second())};
            check(worksheet_write_datetime(sheet_, row, c, &dt, format(align, DateTime)));
            return;
        }
        default:
            // Any other type, strings included, is written as text through toString.
            check(worksheet_write_string(sheet_, row, c, utf8(v.toString()).c_str(), format(align, Plain)));
        }
    }

    lxw_format* format(HAlign align, Kind kind) {
        // The key pairs the alignment's int value with the kind. operator[] inserts a null pointer
        // on first use, which triggers the format's creation.
        auto& f = formats_[{static_cast<int>(align), kind}];
        if (!f) {
            f = workbook_add_format(book_);
            if (align != HAlign::General) format_set_align(f, toLxw(align));
            if (kind == Date) format_set_num_format(f, dateFormat_.c_str());
            // Date-time cells add " hh:mm" to the system date format, so stored seconds are not
            // shown.
            if (kind == DateTime) format_set_num_format(f, (dateFormat_ + " hh:mm").c_str());
        }
        return f;
    }

    // toStdString yields UTF-8, the encoding the library's string calls take.
    static std::string utf8(const QString& s) { return s.toStdString(); }

    void check(lxw_error e) {
        if (e != LXW_NO_ERROR) fail(QStringLiteral("Ошибка записи листа: ") + QString::fromUtf8(lxw_strerror(e)));
    }
    [[noreturn]] void fail(const QString& text) { throw ExportError(text); }

    const ExportLayout& layout_;
    QString path_;
    lxw_workbook* book_ = nullptr;
    lxw_worksheet* sheet_ = nullptr;
    std::string dateFormat_;
    std::map<std::pair<int, int>, lxw_format*> formats_;
};

}  // namespace

// Replaces each character a sheet name may not hold with "_", cuts the name to 31 characters and
// trims it: "Отчёт 01/02" becomes "Отчёт 01_02". A name left empty becomes "Лист1".
QString safeSheetName(const QString& name) {
    QString s = name;
    for (QChar c : QStringLiteral("[]:*?/\\")) s.replace(c, u'_');
    s = s.left(31).trimmed();
    return s.isEmpty() ? QStringLiteral("Лист1") : s;
}

void writeWorkbook(const ExportLayout& layout, const QString& path) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    // The temporary writer is destroyed right after write(), which closes the book there if
    // write() threw.
    SheetWriter(layout, path).write();
}

}  // namespace kavrin
