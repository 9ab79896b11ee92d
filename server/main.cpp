// Ostrel, the task server: a login dialog, then a tray icon while the worker carries the queued tasks to the
// head-end; or, as a service, the same work without any display.
//   Ostrel            the dialog; the operator types the password and presses "Start Ostrel"
//   Ostrel --start    presses Start at once with the password read from the first line of standard input
//   Ostrel --service [--login NAME] [--option-file FILE]
//                     no dialog, no tray: the password comes from the private option file (login=, password=)
//                     or from the first line of standard input; SIGTERM or SIGINT stops it cleanly
// A password never goes on the command line.
#include "CServerDlg.h"
#include "CTaskLink.h"
#include "Icons.h"
#include "ServerShell.h"
#include "ServiceOptions.h"
#include "ServiceRunner.h"
#include "StopSignals.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTimer>
#include <QTranslator>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>

namespace {

int usage(const char* program) {
    std::fprintf(stderr,
                 "usage: %s [--start]   (--start reads the password from standard input)\n"
                 "       %s --service [--login NAME] [--option-file FILE]\n"
                 "           (the password comes from FILE, mode 0600, or from standard input)\n",
                 program, program);
    return 2;
}

int runService(int argc, char** argv, const ostrel::ServiceLogin& login) {
    QCoreApplication app(argc, argv);
    ostrel::StopSignals stopSignals;
    QCoreApplication::setApplicationName(QStringLiteral("Ostrel"));
    ostrel::ServiceRunner service(std::filesystem::current_path(), ostrel::serialLinkFactory(), login,
                                  [](int status) { QCoreApplication::exit(status); });
    QObject::connect(&stopSignals, &ostrel::StopSignals::stopRequested, &service, &ostrel::ServiceRunner::stop);
    if (!service.start()) return 1;
    return app.exec();
}

int runDialog(int argc, char** argv, bool autoStart) {
    QApplication app(argc, argv);
    // First of all, so that a stop arriving during start-up is not lost.
    ostrel::StopSignals stopSignals;
    QApplication::setApplicationName(QStringLiteral("Ostrel"));
    // Qt's own texts (standard buttons of the message boxes) in the operator's language.
    QTranslator qtTexts;
    if (qtTexts.load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTexts);
    QApplication::setWindowIcon(ostrel::loadIcon(ostrel::kProgramIcon));
    // The dialog is hidden while the tray icon stands for the program; only the shutdown sequence ends it.
    QApplication::setQuitOnLastWindowClosed(false);

    CServerDlg dialog;
    ostrel::ServerShell shell(dialog, std::filesystem::current_path(), ostrel::serialLinkFactory(),
                              [](int status) { QCoreApplication::exit(status); });
    QObject::connect(&stopSignals, &ostrel::StopSignals::stopRequested, &shell, &ostrel::ServerShell::Shutdown);
    // Closing the dialog before Start ends the program; nothing is connected yet.
    QObject::connect(&dialog, &QDialog::rejected, &app, [] { QCoreApplication::exit(0); });

    dialog.show();
    if (autoStart) {
        dialog.setPassword(QString::fromStdString(ostrel::readPasswordLine(std::cin)));
        QTimer::singleShot(0, &shell, &ostrel::ServerShell::Start);
    }
    return app.exec();
}

}  // namespace

int main(int argc, char** argv) {
    bool autoStart = false, service = false;
    std::string optionFile;
    ostrel::ServiceLogin login;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--start") {
            autoStart = true;
        } else if (arg == "--service") {
            service = true;
        } else if (arg == "--login" && i + 1 < argc) {
            login.login = argv[++i];
        } else if (arg == "--option-file" && i + 1 < argc) {
            optionFile = argv[++i];
        } else {
            return usage(argv[0]);
        }
    }
    if (!service) {
        if (!optionFile.empty()) return usage(argv[0]);
        return runDialog(argc, argv, autoStart);
    }
    if (optionFile.empty()) {
        login.password = ostrel::readPasswordLine(std::cin);
        if (login.password.empty()) {
            std::fprintf(stderr, "Ostrel: no password on standard input (use --option-file for a private file)\n");
            return 2;
        }
    } else if (std::string error; !ostrel::readOptionFile(optionFile, login, error)) {
        std::fprintf(stderr, "Ostrel: %s\n", error.c_str());
        return 2;
    }
    return runService(argc, argv, login);
}
