#include "ui/QtDialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFontMetrics>
#include <QHeaderView>
#include <QInputDialog>
#include <QMessageBox>
#include <QTreeView>

namespace kavrin {
namespace {

QMessageBox::Icon toQt(Icon icon) {
    switch (icon) {
    case Icon::Information: return QMessageBox::Information;
    case Icon::Warning: return QMessageBox::Warning;
    case Icon::Error: return QMessageBox::Critical;
    case Icon::Question: return QMessageBox::Question;
    case Icon::None: break;
    }
    return QMessageBox::NoIcon;
}

QString captionOr(const QString& caption) {
    return caption.isEmpty() ? QApplication::applicationDisplayName() : caption;
}

QWidget* parentWindow() { return QApplication::activeWindow(); }

// The file dialog's "Тип" column in Russian: Qt's own translations leave "Folder" and "txt File" in English.
class RussianFileTypes : public QFileIconProvider {
public:
    QString type(const QFileInfo& info) const override {
        if (info.isDir()) return QStringLiteral("Папка");
        const QString suffix = info.suffix();
        return suffix.isEmpty() ? QStringLiteral("Файл") : QStringLiteral("Файл ") + suffix.toUpper();
    }
};

}  // namespace

void QtDialogs::message(const QString& text, const QString& caption, Icon icon) {
    QMessageBox box(toQt(icon), captionOr(caption), text, QMessageBox::Ok, parentWindow());
    box.exec();
}

Answer QtDialogs::question(const QString& text, const QString& caption, Buttons buttons, Icon icon) {
    QMessageBox::StandardButtons set = QMessageBox::Ok;
    if (buttons == Buttons::YesNo || buttons == Buttons::YesNoDefaultNo) set = QMessageBox::Yes | QMessageBox::No;
    if (buttons == Buttons::YesNoCancel) set = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    QMessageBox box(toQt(icon), captionOr(caption), text, set, parentWindow());
    if (buttons == Buttons::YesNoDefaultNo) {
        box.setDefaultButton(QMessageBox::No);
        box.setEscapeButton(QMessageBox::No);
    }
    switch (box.exec()) {
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    case QMessageBox::Cancel: return Answer::Cancel;
    default: return buttons == Buttons::Ok ? Answer::Ok : Answer::Cancel;
    }
}

std::optional<QString> QtDialogs::inputBox(const QString& caption, const QString& prompt, const QString& initial) {
    bool ok = false;
    QString text = QInputDialog::getText(parentWindow(), captionOr(caption), prompt, QLineEdit::Normal, initial, &ok);
    if (!ok) return std::nullopt;
    return text;
}

QString QtDialogs::openFile(const QString& title, const QString& filter) {
    QFileDialog dialog(parentWindow(), title, QString(),
                       filter.isEmpty() ? QStringLiteral("Текстовые файлы (*.txt *.csv);;Все файлы (*)") : filter);
    RussianFileTypes types;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setIconProvider(&types);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setViewMode(QFileDialog::Detail);
    // Room for the translated column titles and dates at the operator's font: size, type and date columns as wide
    // as their contents, the name taking the rest.
    const QFontMetrics fm(dialog.font());
    dialog.resize(std::max(dialog.width(), fm.averageCharWidth() * 120), std::max(dialog.height(), fm.height() * 28));
    for (QTreeView* view : dialog.findChildren<QTreeView*>()) {
        QHeaderView* header = view->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(QHeaderView::ResizeToContents);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().constFirst();
}

namespace {
// The programs with windows link this file's object itself (not through an archive), so that this
// registration always runs and their message boxes are Qt's.
QtDialogs qtDialogs;
[[maybe_unused]] const bool madeDefault = (Dialogs::setDefault(&qtDialogs), true);
}  // namespace

}  // namespace kavrin
