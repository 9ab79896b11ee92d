#pragma once
// The worker in device mode: MariaDB through ODBC on one side, the head-end simulator on a pseudo-terminal
// linked as COM1 in the test's folder on the other, the real CTaskLink between them.
#include "CTaskLink.h"
#include "HeadendSimulator.h"
#include "ServerTestSupport.h"
#include "TaskPackets.h"

#include <filesystem>
#include <memory>

namespace ostrel::test {

inline constexpr std::uint8_t kDeviceAddress = 5;

class OstrelWorkerDevice : public ServerDatabaseTest {
protected:
    void SetUp() override {
        ServerDatabaseTest::SetUp();
        // The port library finds COM1 in the working directory.
        previousDir_ = std::filesystem::current_path();
        std::filesystem::current_path(folder());
        // The PC's own serial devices are looked for in the test folder too, which has none.
        CComPort::SetSystemDeviceFolder(folder().string());
        startSim(simOptions());
    }
    void TearDown() override {
        worker_.reset();
        sim_.reset();
        CComPort::SetSystemDeviceFolder("/dev");
        std::filesystem::current_path(previousDir_);
    }

    // One device at kDeviceAddress behind COM1 in the test's folder.
    headend::Simulator::Options simOptions() const {
        headend::Simulator::Options options;
        options.directory = folder();
        options.comNumber = 1;
        headend::DeviceConfig device;
        device.address = kDeviceAddress;
        options.devices = {device};
        return options;
    }
    // Replaces the simulator (another one on COM1).
    void startSim(const headend::Simulator::Options& options) {
        sim_.reset();
        sim_ = std::make_unique<headend::Simulator>(options);
        std::string error;
        ASSERT_TRUE(sim_->start(&error)) << error;
    }

    ServerConfig deviceConfig() const { return deviceModeConfig(sim_->portIndex(), kDeviceAddress); }
    TaskWorker& startWorker() { return startWorker(deviceConfig()); }
    // The device's answer to "who are you" at start is not counted among the frames a test looks at.
    TaskWorker& startWorker(const ServerConfig& config) {
        worker_ = std::make_unique<TaskWorker>(config, state_, odbc_, host_, serialLinkFactory(), folder());
        EXPECT_TRUE(worker_->begin());
        sim_->clearReceived();
        return *worker_;
    }

    // The task frames the head-end received (its answers to the information query left out).
    std::vector<headend::ReceivedFrame> taskFrames() const {
        std::vector<headend::ReceivedFrame> frames;
        for (headend::ReceivedFrame& f : sim_->received())
            if (f.command == kTaskCommand) frames.push_back(std::move(f));
        return frames;
    }

    std::filesystem::path previousDir_;
    std::unique_ptr<headend::Simulator> sim_;
    std::unique_ptr<TaskWorker> worker_;
};

// Short limits, so that late answers and drains take little time in a test.
inline ServerConfig quickLine(ServerConfig c) {
    c.AnswerWaitMs = 100;
    c.ByteGapMs = 100;
    c.QuietMs = 150;
    c.FirstPauseMs = 20;
    return c;
}

}  // namespace ostrel::test
