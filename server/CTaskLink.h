#pragma once
// A device link of the task server: the serial link to one device address, delivering task packets.
//
// An answer carries no task number, so it is credited only while nothing else can be on the line: a frame
// goes out only when everything sent before it was answered cleanly (its answer, then a guard gap in which
// nothing more came) or, after any trouble, once the line has been drained until that frame's answer
// deadline plus the quiet time and the device has answered the information query. A device works its
// requests in order, so its own record coming back proves that every late answer before it has been read.
#include "CDvbComm.h"
#include "TaskLink.h"

#include <chrono>

class CTaskLink : public CDvbComm, public ostrel::TaskLink {
public:
    static constexpr unsigned char kAccepted = 1;
    static constexpr unsigned char kRefused = 0;

    // Opens the port (38,400 bit/s, 8N1) and drops DTR; a port that does not open leaves PortOk() false.
    CTaskLink(int port, unsigned char address);

    // Sends the packet as the task command and waits for its one-byte answer.
    ostrel::Delivery SendTask(const void* packet, unsigned int length);

    bool isOpen() const override { return PortOk() && !LineLost(); }
    std::optional<ostrel::Delivery> send(const std::uint8_t* packet, std::size_t length) override;
    ostrel::Delivery awaitAnswer() override;
    void setTiming(const ostrel::LinkTiming& timing) override;
    void watch(const std::atomic<int>* stop, std::function<void()> alive) override {
        m_Stop = stop;
        m_Alive = std::move(alive);
    }
    bool identify() override;
    std::string deviceAnswer() const override { return {m_Info.begin(), m_Info.end()}; }
    std::string openError() const override { return OpenError(); }
    std::string deviceIdentity() const override { return m_Identity; }
    std::string devicePath() const override { return m_Path; }
    bool pathChanged() const override { return m_Port >= 0 && DeviceNameFor(m_Port) != m_Path; }

    unsigned char m_Address;

private:
    using Clock = std::chrono::steady_clock;

    ostrel::Delivery readAnswer();
    // Nothing more comes for the guard gap (false: something did, or the line went).
    bool guardQuiet();
    // Reads and drops everything until `due` plus the quiet time has passed and the line has been quiet for
    // the quiet time; a stop ends it at once, and so does a limit for a line that never falls quiet.
    void settle(Clock::time_point due);
    // Brings the line back in step after trouble (see above); nothing when it is.
    std::optional<ostrel::Delivery> resync();
    // Whether a stop was asked for; tells the watchdog the worker is alive.
    bool stopping() const {
        if (m_Alive) m_Alive();
        return m_Stop && m_Stop->load() != 0;
    }

    ostrel::LinkTiming m_Timing;
    Clock::time_point m_AnswerDue {};  // the answer deadline of the frame last sent
    bool m_InStep = false;             // nothing sent is still unanswered and the line was clean since
    std::vector<std::uint8_t> m_Info;  // the device's answer to the information query
    const std::atomic<int>* m_Stop = nullptr;
    std::function<void()> m_Alive;
    std::string m_Identity;
    int m_Port;
    std::string m_Path;
};

namespace ostrel {
// Makes CTaskLinks: the worker's links in the real program.
TaskLinkFactory serialLinkFactory();
}  // namespace ostrel
