#pragma once
// A screen's test: exports are noted instead of opened in another program, and the clock stands where the test
// puts it.
#include "IoFixture.h"

#include "common/Clock.h"
#include "io/ExportFiles.h"

#include <QStandardPaths>

namespace kavrin::test {

class ScreenFixture : public IoFixture {
protected:
    explicit ScreenFixture(QDateTime now) : clock(std::move(now)) {}
    void SetUp() override {
        IoFixture::SetUp();
        QStandardPaths::setTestModeEnabled(true);
        exportFileOpener() = [this](const QString& path) {
            opened << path;
            return true;
        };
        Clock::install(&clock);
    }
    void TearDown() override {
        Clock::install(nullptr);
        exportFileOpener() = nullptr;
        IoFixture::TearDown();
    }

    ManualClock clock;
    QStringList opened;  // exports, in order
};

}  // namespace kavrin::test
