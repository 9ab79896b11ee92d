#pragma once
// The main window over a fresh database: a working directory with kavrin.conf, the test server's login, and the
// window shown until its register is open.
#include "RegisterFixture.h"

#include "data/Datasets.h"
#include "startup/DatabaseConnection.h"
#include "ui/TForm1.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace kavrin::test {

class MainWindowTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        previous_ = QDir::currentPath();
        QFile conf(work_.filePath(QStringLiteral("kavrin.conf")));
        ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
        conf.write("127.0.0.1\n");
        conf.close();
        QDir::setCurrent(work_.path());
        const DbParams p = testDbParams();
        DatabaseConnection::shared().setPort(p.port);
        DatabaseConnection::shared().setLogin(p.user, p.password);
    }
    void TearDown() override {
        form.reset();
        Screens::shared() = Screens();
        Datasets::shared().closeAll();
        QDir::setCurrent(previous_);
    }
    // The main window, connected and showing the register.
    void openWindow() {
        form = std::make_unique<TForm1>();
        Screens::shared().Form1 = form.get();
        form->show();
        QApplication::setActiveWindow(form.get());
        ASSERT_TRUE(QTest::qWaitFor([] { return Datasets::shared().abons.isOpen(); }, 5000));
    }

    ScriptedDialogs dialogs;
    QTemporaryDir work_;
    QString previous_;
    std::unique_ptr<TForm1> form;
};

}  // namespace kavrin::test
