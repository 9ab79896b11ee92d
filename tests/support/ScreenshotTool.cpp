#include "support/ScreenshotTool.h"

#include "support/TestDatabase.h"

#include <QApplication>
#include <QLocale>
#include <QPixmap>
#include <QWidget>
#include <cstdio>

namespace kavrin::test {

ScreenshotTool startScreenshotTool(const QApplication& app, const QString& connection) {
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    ScreenshotTool tool;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == "--port") tool.port = args[++i].toInt();
        if (args[i] == "--out") tool.out = args[++i];
    }
    qputenv("KAVRIN_TEST_DB_PORT", QByteArray::number(tool.port));
    openTestConnection(connection);
    return tool;
}

void saveScreenshot(QWidget* w, const QString& path) {
    const bool ok = w->grab().save(path);
    std::printf("%s %s\n", ok ? "saved" : "could not save", qPrintable(path));
}

}  // namespace kavrin::test
