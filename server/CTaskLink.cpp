#include "CTaskLink.h"

#include "LinkCodec.h"
#include "TaskPackets.h"

#include <algorithm>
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

CTaskLink::CTaskLink(int port, unsigned char address)
    : CDvbComm(port), m_Address(address), m_Port(port), m_Path(port < 0 ? std::string() : DeviceNameFor(port)) {
    Dtr(false);
    setTiming(m_Timing);
    m_Identity = identityOf(port, m_hPort);
}

void CTaskLink::setTiming(const ostrel::LinkTiming& timing) {
    m_Timing = timing;
    SetByteTimeoutMs(timing.byteGapMs);
}

namespace {

constexpr unsigned char kInfoCommand = 3;
constexpr unsigned char kAnswerLength = 2;  // LEN of a one-byte answer
// Drains are sliced so that a stop is seen within this long.
constexpr int kSliceMs = 50;

int msUntil(std::chrono::steady_clock::time_point t) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(t - std::chrono::steady_clock::now()).count();
    return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, kSliceMs));
}

}  // namespace

Delivery CTaskLink::readAnswer() {
    // The answer is exactly LEN 2, the byte, the check: anything else is known for garbage at its first byte.
    while (!WaitReadable(msUntil(m_AnswerDue))) {
        if (LineLost()) return Delivery::LineLost;
        if (Clock::now() >= m_AnswerDue) return Delivery::Silent;
    }
    const int length = ReadByte();
    if (LineLost()) return Delivery::LineLost;
    if (length != kAnswerLength) return Delivery::Garbage;
    const int answer = ReadByte();
    const int check = answer < 0 ? -1 : ReadByte();
    if (LineLost()) return Delivery::LineLost;
    if (check < 0) return Delivery::Garbage;
    if (check != ((kAnswerLength + answer) & 0xFF)) return Delivery::BadCheck;
    if (answer == kAccepted) return Delivery::Accepted;
    if (answer == kRefused) return Delivery::Refused;
    return Delivery::Garbage;
}

bool CTaskLink::guardQuiet() { return !WaitReadable(m_Timing.guardMs) && !LineLost(); }

void CTaskLink::settle(Clock::time_point due) {
    using std::chrono::milliseconds;
    const Clock::time_point mustQuiet = due + milliseconds(m_Timing.quietMs);
    const Clock::time_point limit = mustQuiet + milliseconds(10LL * m_Timing.answerWaitMs);
    Clock::time_point lastByte = Clock::now() - milliseconds(m_Timing.quietMs);
    for (;;) {
        const Clock::time_point quietAt = std::max(mustQuiet, lastByte + milliseconds(m_Timing.quietMs));
        const Clock::time_point end = std::min(quietAt, limit);
        if (stopping() || LineLost() || Clock::now() >= end) return;
        // Read, not flushed: a hung-up line shows only when reading meets its end.
        if (WaitReadable(msUntil(end)) && ReadByte() >= 0) lastByte = Clock::now();
    }
}

std::optional<Delivery> CTaskLink::resync() {
    if (m_Info.empty()) return identify() ? std::nullopt : std::optional(Delivery::OutOfStep);
    if (!WritePack(m_Address, kInfoCommand, nullptr, 0)) return LineLost() ? Delivery::LineLost : Delivery::NotSent;
    const Clock::time_point due =
        Clock::now() + std::chrono::milliseconds(m_Timing.answerWaitMs + static_cast<long long>(m_Timing.quietMs));
    // Whatever comes before the device's record is a late answer to an earlier frame, read and dropped.
    const std::vector<std::uint8_t> expected = mirlak::buildReply(m_Info);
    std::vector<std::uint8_t> tail;
    while (!stopping() && Clock::now() < due) {
        if (!WaitReadable(msUntil(due))) {
            if (LineLost()) return Delivery::LineLost;
            continue;
        }
        const int b = ReadByte();
        if (b < 0) continue;
        tail.push_back(static_cast<std::uint8_t>(b));
        if (tail.size() > expected.size()) tail.erase(tail.begin());
        if (tail == expected) {
            if (!guardQuiet()) break;
            m_InStep = true;
            return std::nullopt;
        }
        // A whole record of the same length that is not the one given before: another device answers.
        if (tail.size() == expected.size() && tail.front() == expected.front() &&
            mirlak::buildReply({tail.data() + 1, tail.size() - 2}) == tail) {
            settle(Clock::now());
            return Delivery::OtherDevice;
        }
    }
    settle(Clock::now());
    return LineLost() ? Delivery::LineLost : Delivery::OutOfStep;
}

Delivery CTaskLink::SendTask(const void* packet, unsigned int length) {
    return deliver(static_cast<const std::uint8_t*>(packet), length);
}

std::optional<Delivery> CTaskLink::send(const std::uint8_t* packet, std::size_t length) {
    if (!isOpen()) return LineLost() ? Delivery::LineLost : Delivery::NotSent;
    // Bytes that came after the last answer's guard gap: the line is not quiet, and not in step.
    if (m_InStep && WaitReadable(0)) {
        settle(Clock::now());
        m_InStep = false;
    }
    if (!m_InStep)
        if (const std::optional<Delivery> trouble = resync()) return trouble;
    if (!WritePack(m_Address, ostrel::kTaskCommand, packet, static_cast<unsigned int>(length)))
        return LineLost() ? Delivery::LineLost : Delivery::NotSent;
    m_AnswerDue = Clock::now() + std::chrono::milliseconds(m_Timing.answerWaitMs);
    m_InStep = false;
    return std::nullopt;
}

Delivery CTaskLink::awaitAnswer() {
    Delivery result = readAnswer();
    if (result == Delivery::LineLost) return result;
    if (result == Delivery::Accepted || result == Delivery::Refused) {
        if (guardQuiet()) {
            m_InStep = true;
            return result;
        }
        if (LineLost()) return Delivery::LineLost;
        result = Delivery::Straggler;
    }
    // The rest of a broken answer, a late one or one given twice is still on its way: it belongs to this
    // frame and must be gone before the next one.
    settle(m_AnswerDue);
    return result;
}

bool CTaskLink::identify() {
    m_InStep = false;
    std::uint8_t info[RP_GETINFO::kSize] {};
    unsigned int length = 0;
    const bool answered = WritePack(m_Address, kInfoCommand, nullptr, 0) &&
                          ReadPack(info, sizeof info, length, m_Timing.answerWaitMs) && length != 0;
    if (!answered || !guardQuiet()) {
        settle(Clock::now());
        return false;
    }
    m_Info.assign(info, info + length);
    m_InStep = true;
    return true;
}

namespace ostrel {

TaskLinkFactory serialLinkFactory() {
    return [](int port, std::uint8_t address) -> std::unique_ptr<TaskLink> {
        return std::make_unique<CTaskLink>(port, address);
    };
}

}  // namespace ostrel
