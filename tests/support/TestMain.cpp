// The entry of every test program: a Qt application on the offscreen platform, Russian regional settings
// (comma decimal separator, dd.MM.yyyy dates), and scripted dialogs so that no test ever waits on a window.
// The run has a home of its own, removed at the end: what the program saves for the user (the spreadsheet
// exports go to the documents folder) never reaches the home of whoever runs the tests.
#include "support/ScriptedDialogs.h"

#include <QApplication>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <utility>

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    if (!home.isValid()) return 1;
    qputenv("HOME", QFile::encodeName(home.path()));
    for (const auto& [variable, folder] : {std::pair{"XDG_CONFIG_HOME", "/.config"}, {"XDG_DATA_HOME", "/.local/share"},
                                           {"XDG_CACHE_HOME", "/.cache"}})
        qputenv(variable, QFile::encodeName(home.path() + QLatin1String(folder)));
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    kavrin::test::ScriptedDialogs fallback;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
