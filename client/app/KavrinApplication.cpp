/*
 * Sets up the client's GUI application object. It names the application, loads Qt's own
 * translations for the system locale, and catches exceptions that escape event handlers so they
 * are logged and shown instead of ending the program.
 */
#include "app/KavrinApplication.h"

#include "common/Dialogs.h"
#include "common/ErrorText.h"
#include "data/Sql.h"

#include <QDebug>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace kavrin {

KavrinApplication::KavrinApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("Kavrin"));
    // Qt's own texts (standard buttons, the file dialog) in the operator's language.
    auto* qtTexts = new QTranslator(this);
    // If no translation loads, no translator is installed and Qt's built-in texts stay.
    if (qtTexts->load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(qtTexts);
}

bool KavrinApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const DatabaseError& e) {
        qWarning().noquote() << "uncaught database error:" << e.text();
        Dialogs::current().message(databaseErrorText(e.text()), {}, Icon::Error);
    } catch (const std::exception& e) {
        qWarning().noquote() << "uncaught error:" << e.what();
        Dialogs::current().message(systemErrorText(QStringLiteral("не удалось выполнить действие"), QString::fromUtf8(e.what())),
                                   {}, Icon::Error);
    }
    // Reached only after a caught error; false reports the event as not handled, and the event
    // loop goes on.
    return false;
}

}  // namespace kavrin
