/*
 * Talks to a device's boot code over the framed link of CDvbComm. A session connects directly,
 * with a DTR reset or a switch command to any address, or else through a relay. PrgInfo then reads
 * the page size, page count and EEPROM size that bound every later write, and resets the
 * scrambling. EEPROM bytes and flash pages go out with their payload XORed byte by byte with
 * NextSeqByte. Disconnect sends the device back to work, clears the relay path and ends the
 * session.
 */
#include "CPgmComm.h"

#include "CMyTimer.h"

#include <array>
#include <chrono>
#include <cstring>
#include <thread>

namespace {
constexpr unsigned char kCmdToProg = 7;
constexpr unsigned char kCmdPrgInfo = 8;
constexpr unsigned char kCmdFlashPage = 9;
constexpr unsigned char kCmdEeprom = 10;
constexpr unsigned char kCmdToWork = 11;
constexpr int kReplyTimeoutMs = 500;
constexpr int kWriteTimeoutMs = 3000;
constexpr int kConnectPatienceMs = 5000;
constexpr int kSinglePacketPage = 200;

void pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
}  // namespace

CPgmComm::CPgmComm(int port) : CDvbComm(port) {}

// Only a connected session is closed, so an object that never connected sends nothing on
// destruction.
CPgmComm::~CPgmComm() {
    if (m_Connected) CPgmComm::Disconnect();
}

bool CPgmComm::ToProg(int address) {
    if (!WritePack(static_cast<unsigned char>(address), kCmdToProg, nullptr, 0)) return false;
    unsigned int length = 0;
    // The switch is confirmed by a reply with no payload; a reply carrying data counts as failure.
    if (!ReadPack(nullptr, 0, length, kReplyTimeoutMs) || length != 0) return false;
    pause(1000);  // the device restarts into its boot code
    return true;
}

bool CPgmComm::PrgInfo() {
    if (!WritePack(kBootAddress, kCmdPrgInfo, nullptr, 0)) return false;
    std::array<unsigned char, 8> info {};
    unsigned int length = 0;
    if (!ReadPack(info.data(), 8, length, kReplyTimeoutMs) || length != 8) return false;
    // Four little-endian 16-bit fields: first bytes 0x80 0x00 give a page size of 128.
    m_PageSize = static_cast<std::uint16_t>(info[0] | info[1] << 8);
    m_PageCount = static_cast<std::uint16_t>(info[2] | info[3] << 8);
    m_EepromSize = static_cast<std::uint16_t>(info[4] | info[5] << 8);
    m_Reserved = static_cast<std::uint16_t>(info[6] | info[7] << 8);
    ResetScrambling();
    return true;
}

bool CPgmComm::ToWork() {
    if (!WritePack(kBootAddress, kCmdToWork, nullptr, 0)) return false;
    unsigned int length = 0;
    return ReadPack(nullptr, 0, length, kReplyTimeoutMs);
}

bool CPgmComm::Disconnect() {
    ToWork();
    RelayThrough(-1);
    m_Connected = false;
    return true;
}

bool CPgmComm::ConnectDirect(bool reset, RP_GETINFO* info) {
    if (!PortOk()) return false;
    // The answer to GetInfo is not needed to go on; it only fills info when the device replies.
    GetInfo(kAnyAddress, info);
    if (reset) {
        Dtr(true);
        pause(500);
        Flush();
        Dtr(false);
        pause(100);
    } else {
        ToProg(kAnyAddress);
    }
    const CMyTimer patience(kConnectPatienceMs);
    // At least one PrgInfo is tried. Each try waits up to 500 ms for its reply, and retries stop
    // once 5000 ms have passed.
    for (;;) {
        if (PrgInfo()) {
            m_Connected = true;
            return true;
        }
        if (patience.Elapse()) return false;
    }
}

bool CPgmComm::ConnectRelay(int relayAddress, int address, RP_GETINFO* info) {
    if (!PortOk()) return false;
    RelayThrough(relayAddress);
    if (!GetInfo(address, info) && info) info->m_Data[RP_GETINFO::kAnswerByte] = RP_GETINFO::kNoAnswer;
    if (!ToProg(address) || !PrgInfo()) return false;
    m_Connected = true;
    return true;
}

void CPgmComm::Scramble(void* buffer, int length) {
    auto* bytes = static_cast<unsigned char*>(buffer);
    for (int i = 0; i < length; ++i) bytes[i] ^= NextSeqByte();
}

bool CPgmComm::sendScrambledStatus(unsigned char command, const unsigned char* bytes, int length,
                                   bool examineStatus) {
    if (!WritePack(kBootAddress, command, bytes, static_cast<unsigned int>(length))) return false;
    unsigned char status = 0;
    unsigned int got = 0;
    // Without a status check, any reply, even an empty one, lets the first part of a page through.
    if (!ReadPack(&status, 1, got, kWriteTimeoutMs)) return false;
    // A status reply without its byte is not a confirmation.
    return !examineStatus || (got == 1 && status != 0);
}

bool CPgmComm::WriteEeprom(int address, int value) {
    if (address < 0 || address >= m_EepromSize) return false;
    unsigned char bytes[3] = {static_cast<unsigned char>(address), static_cast<unsigned char>(address >> 8),
                              static_cast<unsigned char>(value)};
    Scramble(bytes, 3);
    return sendScrambledStatus(kCmdEeprom, bytes, 3, true);
}

bool CPgmComm::WriteFlashPage(int page, unsigned char* data) {
    if (page < 0 || page >= m_PageCount || !data) return false;
    std::array<unsigned char, 2 + kSinglePacketPage> packet {};
    packet[0] = static_cast<unsigned char>(page);
    packet[1] = static_cast<unsigned char>(page >> 8);
    // A page of up to 200 bytes goes in one packet after its two page-number bytes. A larger page,
    // say 256 bytes, goes first as a 202-byte packet without a status check, then the remaining 56
    // bytes go alone. That remainder is scrambled in place in the caller's buffer, so data is
    // changed on return.
    if (m_PageSize <= kSinglePacketPage) {
        std::memcpy(packet.data() + 2, data, m_PageSize);
        Scramble(packet.data(), m_PageSize + 2);
        return sendScrambledStatus(kCmdFlashPage, packet.data(), m_PageSize + 2, true);
    }
    std::memcpy(packet.data() + 2, data, kSinglePacketPage);
    Scramble(packet.data(), kSinglePacketPage + 2);
    if (!sendScrambledStatus(kCmdFlashPage, packet.data(), kSinglePacketPage + 2, false)) return false;
    unsigned char* rest = data + kSinglePacketPage;
    const int restLength = m_PageSize - kSinglePacketPage;
    Scramble(rest, restLength);
    return sendScrambledStatus(kCmdFlashPage, rest, restLength, true);
}
