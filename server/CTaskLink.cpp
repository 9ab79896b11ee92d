#include "CTaskLink.h"

#include "CMyTimer.h"
#include "LinkCodec.h"
#include "TaskPackets.h"

#include <filesystem>
#include <sys/stat.h>
#include <sys/sysmacros.h>

using ostrel::Delivery;

namespace {

// The stable name when the COM<n> link leads to one (a by-id or by-path link), else the open device's numbers.
std::string identityOf(int port, int fd) {
    if (fd < 0) return {};
    std::error_code ec;
    const std::filesystem::path name = CComPort::DeviceNameFor(port);
    if (std::filesystem::is_symlink(name, ec)) {
        const std::string target = std::filesystem::read_symlink(name, ec).string();
        if (!ec && target.rfind("/dev/serial/", 0) == 0) return "link " + target;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) return {};
    return "device " + std::to_string(major(st.st_rdev)) + ":" + std::to_string(minor(st.st_rdev));
}

}  // namespace

CTaskLink::CTaskLink(int port, unsigned char address) : CDvbComm(port), m_Address(address) {
    Dtr(false);
    setTiming(m_Timing);
    m_Identity = identityOf(port, m_hPort);
}

void CTaskLink::setTiming(const ostrel::LinkTiming& timing) {
    m_Timing = timing;
    SetByteTimeoutMs(timing.byteGapMs);
}

Delivery CTaskLink::readAnswer() {
    struct PortSource {
        CTaskLink& link;
        int readByte() { return link.ReadByte(); }
        void idle() {}
    } source {*this};
    StartRxCrc();
    unsigned char answer = 0;
    unsigned int length = 0;
    const mirlak::ReadOutcome outcome =
        mirlak::readReply(source, [&] { return LineLost() || m_AnswerDue.Elapse(); }, &answer, 1, m_Relay.size(), length);
    if (LineLost()) return Delivery::LineLost;
    switch (outcome) {
    case mirlak::ReadOutcome::Ok:
        if (length == 1 && answer == kAccepted) return Delivery::Accepted;
        if (length == 1 && answer == kRefused) return Delivery::Refused;
        return Delivery::Garbage;
    case mirlak::ReadOutcome::NoReply: return Delivery::Silent;
    case mirlak::ReadOutcome::BadCheck: return Delivery::BadCheck;
    default: return Delivery::Garbage;
    }
}

Delivery CTaskLink::SendTask(const void* packet, unsigned int length) {
    return deliver(static_cast<const std::uint8_t*>(packet), length);
}

std::optional<Delivery> CTaskLink::send(const std::uint8_t* packet, std::size_t length) {
    if (!WritePack(m_Address, ostrel::kTaskCommand, packet, static_cast<unsigned int>(length)))
        return LineLost() ? Delivery::LineLost : Delivery::NotSent;
    m_AnswerDue = CMyTimer(m_Timing.answerWaitMs);
    return std::nullopt;
}

Delivery CTaskLink::awaitAnswer() {
    const Delivery result = readAnswer();
    // An answer that came late, or the rest of a broken one, is still on its way: it belongs to this frame
    // and must be gone before the next one is sent.
    if (result != Delivery::Accepted && result != Delivery::Refused && result != Delivery::LineLost)
        DrainUntilQuiet(m_Timing.quietMs, m_Timing.quietMs + 10 * m_Timing.answerWaitMs);
    return result;
}

bool CTaskLink::identify() {
    RP_GETINFO info {};
    const bool answered = GetInfo(m_Address, &info);
    if (!answered) DrainUntilQuiet(m_Timing.quietMs, m_Timing.quietMs + 10 * m_Timing.answerWaitMs);
    return answered;
}

namespace ostrel {

TaskLinkFactory serialLinkFactory() {
    return [](int port, std::uint8_t address) -> std::unique_ptr<TaskLink> {
        return std::make_unique<CTaskLink>(port, address);
    };
}

}  // namespace ostrel
