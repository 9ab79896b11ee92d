#pragma once
// A device link of the task server: the serial link to one device address, delivering task packets.
#include "CDvbComm.h"
#include "CMyTimer.h"
#include "TaskLink.h"

class CTaskLink : public CDvbComm, public ostrel::TaskLink {
public:
    static constexpr unsigned char kAccepted = 1;
    static constexpr unsigned char kRefused = 0;

    // Opens the port (38,400 bit/s, 8N1) and drops DTR; a port that does not open leaves PortOk() false.
    CTaskLink(int port, unsigned char address);

    // Sends the packet as the task command and waits for the one-byte answer. After anything but a clean
    // answer the line is drained until quiet, so that a late answer is never credited to the next frame.
    ostrel::Delivery SendTask(const void* packet, unsigned int length);

    bool isOpen() const override { return PortOk() && !LineLost(); }
    std::optional<ostrel::Delivery> send(const std::uint8_t* packet, std::size_t length) override;
    ostrel::Delivery awaitAnswer() override;
    void setTiming(const ostrel::LinkTiming& timing) override;
    bool identify() override;
    std::string openError() const override { return OpenError(); }
    std::string deviceIdentity() const override { return m_Identity; }

    unsigned char m_Address;

private:
    ostrel::Delivery readAnswer();
    ostrel::LinkTiming m_Timing;
    CMyTimer m_AnswerDue{0};  // the answer wait of the frame last sent
    std::string m_Identity;
};

namespace ostrel {
// Makes CTaskLinks: the worker's links in the real program.
TaskLinkFactory serialLinkFactory();
}  // namespace ostrel
