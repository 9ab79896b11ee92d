#pragma once
// What the screenshot tools share: the regional settings of the test entry, the arguments
// `--port <port> --out <folder>`, a connection to that server's test database, and saving a picture.
#include <QString>

class QApplication;
class QWidget;

namespace kavrin::test {

struct ScreenshotTool {
    int port = 3306;
    QString out = QStringLiteral("/tmp");
};

// Sets the Russian regional settings and unbuffered output, reads the arguments and opens the test database
// connection `connection` on that port.
ScreenshotTool startScreenshotTool(const QApplication& app, const QString& connection);
// Saves a picture of the widget and prints what became of it.
void saveScreenshot(QWidget* w, const QString& path);

}  // namespace kavrin::test
