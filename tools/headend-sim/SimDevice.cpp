/*
 * SimDevice plays one device of the simulated head-end: handle() takes a request's command and
 * payload, with the reply shape chosen beforehand by takeMisbehaviour(), and returns the reply
 * payload, or nullopt for no answer at all. In normal mode it serves state pages, the info record,
 * address changes, entry to boot mode and task packets, which update the HeadendState. In boot
 * mode handleBoot() takes over and writes descrambled data into the flash and EEPROM buffers.
 * Command 8 restarts the descrambler, and every later 9 and 10 payload is descrambled in the order
 * it arrives. Flash pages over 200 bytes come as two consecutive command 9 packets, with the first
 * half held between them.
 */
#include "SimDevice.h"

#include "CPgmComm.h"
#include "TaskRowLayout.h"

#include <algorithm>
#include <cstring>

namespace headend {

namespace {
// 255 reaches every device, but only for commands 3 and 7; in boot mode a device answers 254
// alone.
constexpr std::uint8_t kAnyAddress = 255;
constexpr std::uint8_t kBootAddress = 254;
constexpr std::size_t kPortsPerPage = 84;  // 252 bytes of records and the end mark fit one reply
// Page 0 holds at most 15 chip records of 16 bytes, so it is at most 2 + 240 + 1 = 243 bytes.
constexpr std::size_t kChipsOnPage0 = 15;
// A larger flash page comes as a 200-byte first packet and a second packet with the rest.
constexpr int kSinglePacketPage = 200;

// Little-endian signed read; every caller has already checked the payload length.
std::int32_t le32(std::span<const std::uint8_t> p, std::size_t at) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(p[at]) | static_cast<std::uint32_t>(p[at + 1]) << 8 |
                                     static_cast<std::uint32_t>(p[at + 2]) << 16 |
                                     static_cast<std::uint32_t>(p[at + 3]) << 24);
}

// Reads 124 bytes as 62 little-endian 16-bit words starting at `at`.
std::array<std::uint16_t, 62> words62(std::span<const std::uint8_t> p, std::size_t at) {
    std::array<std::uint16_t, 62> w {};
    for (std::size_t i = 0; i < w.size(); ++i)
        w[i] = static_cast<std::uint16_t>(p[at + 2 * i] | p[at + 2 * i + 1] << 8);
    return w;
}

// 40 bytes, zero-padded: the name at the start and the address at byte 32.
std::vector<std::uint8_t> defaultInfo(std::uint8_t address) {
    std::vector<std::uint8_t> info(40, 0);
    const char* text = "headend-sim";
    std::memcpy(info.data(), text, std::strlen(text));
    info[32] = address;
    return info;
}
}  // namespace

// Flash and EEPROM start erased to 0xFF; the defaults give 128 x 32 = 4096 bytes of flash.
SimDevice::SimDevice(DeviceConfig config)
    : m_Config(std::move(config)), m_Address(m_Config.address), m_BootMode(m_Config.startInBootMode),
      m_Flash(static_cast<std::size_t>(m_Config.flashPageSize) * m_Config.flashPages, 0xFF),
      m_Eeprom(m_Config.eepromSize, 0xFF) {
    if (m_Config.info.empty()) m_Config.info = defaultInfo(m_Config.address);
    m_State.slotCount = m_Config.initialSlotCount;
    m_State.slots = m_Config.initialSlots;
}

// Uses the current address, which command 4 changes, so after a change the old address goes
// unanswered.
bool SimDevice::answers(std::uint8_t address, std::uint8_t command) const {
    if (m_BootMode) return address == kBootAddress;
    if (address == m_Address) return true;
    return address == kAnyAddress && (command == 3 || command == 7);
}

// A negative `times` never runs out; None clears the count.
void SimDevice::setMisbehaviour(Misbehaviour what, int times) {
    m_Misbehaviour = what;
    m_MisbehaviourLeft = what == Misbehaviour::None ? 0 : times;
}

bool SimDevice::isStatusCommand(std::uint8_t command, bool bootMode) {
    return bootMode ? (command == 9 || command == 10) : (command == 173 || command == 4);
}

// A refusal is spent only on status replies, so a command 1 or 3 in between leaves its count
// alone. With times 2, two status replies are refused and the third is clean.
Misbehaviour SimDevice::takeMisbehaviour(bool statusReply) {
    if (m_Misbehaviour == Misbehaviour::None || m_MisbehaviourLeft == 0) return Misbehaviour::None;
    if (m_Misbehaviour == Misbehaviour::AnswerZero && !statusReply) return Misbehaviour::None;
    const Misbehaviour how = m_Misbehaviour;
    if (m_MisbehaviourLeft > 0 && --m_MisbehaviourLeft == 0) m_Misbehaviour = Misbehaviour::None;
    return how;
}

std::optional<std::vector<std::uint8_t>> SimDevice::handle(std::uint8_t command,
                                                           std::span<const std::uint8_t> payload,
                                                           Misbehaviour how) {
    // Only a refusal, silence and the lone 0 byte leave the request undone; every other shape is a reply
    // the device made after carrying it out.
    const bool carryOut =
        how != Misbehaviour::AnswerZero && how != Misbehaviour::Silent && how != Misbehaviour::LengthZero;
    if (m_BootMode) return handleBoot(command, payload, carryOut);
    switch (command) {
    case 1:
        // A payload of the wrong size gets no answer at all.
        if (payload.size() != 1) return std::nullopt;
        return statePage(payload[0]);
    case 3:
        return m_Config.info;
    case 4:
        if (payload.size() != 1) return std::nullopt;
        if (carryOut) m_Address = payload[0];
        return std::vector<std::uint8_t> {carryOut ? std::uint8_t {1} : std::uint8_t {0}};
    case 7:
        // Entering boot mode drops any half-written flash page.
        if (carryOut) {
            m_BootMode = true;
            m_PendingPage.reset();
        }
        return std::vector<std::uint8_t> {};
    case 173:
        // When the reply shape forbids it, the task is not applied and the answer is 0.
        return std::vector<std::uint8_t> {carryOut ? applyTask(payload) : std::uint8_t {0}};
    default:
        return std::nullopt;  // unknown commands go unanswered
    }
}

// Layouts: type 1 is type, count at 1, slot at 5, record at 9, 62 words at 13, balance at 137, 141
// bytes in all; type 2 is the first 9 bytes of that; type 3 is type, streams, 62 words, 126 bytes.
std::uint8_t SimDevice::applyTask(std::span<const std::uint8_t> p) {
    if (p.empty()) return 0;
    switch (p[0]) {
    case taskrow::kTaskSubscriber: {
        if (p.size() != 141) return 0;
        const std::int32_t count = le32(p, 1), slot = le32(p, 5);
        if (count < 0 || slot < 1 || slot > count || beyondCapacity(count)) return 0;
        m_State.slotCount = count;
        // The slot count also trims the table: a count of 3 with slots 1..5 stored leaves slots
        // 1..3.
        m_State.slots.erase(m_State.slots.upper_bound(count), m_State.slots.end());
        m_State.slots[slot] = SlotRecord {le32(p, 9), words62(p, 13), le32(p, 137)};
        break;
    }
    case taskrow::kTaskDeleteSlot: {
        if (p.size() != 9) return 0;
        const std::int32_t count = le32(p, 1), slot = le32(p, 5);
        if (count < 0 || slot < 1 || slot > count || beyondCapacity(count)) return 0;
        m_State.slotCount = count;
        m_State.slots.erase(m_State.slots.upper_bound(count), m_State.slots.end());
        m_State.slots[slot] = SlotRecord {};
        break;
    }
    case taskrow::kTaskScrambling:
        if (p.size() != 126) return 0;
        m_State.scramblingMap = ScramblingMap {p[1], words62(p, 2)};
        break;
    default:
        return 0;
    }
    // Only packets that were accepted are logged; any refusal returns before this point.
    m_State.taskPackets.emplace_back(p.begin(), p.end());
    return 1;
}

// Page 0 holds the page count and the chip records, each a zero-padded 15-byte name and a type
// byte. Page n lists ports from (n-1) x 84 on as chip index and port pair. Each page ends with
// 0xFF, and a page past the end is that mark alone.
std::vector<std::uint8_t> SimDevice::statePage(std::uint8_t page) const {
    std::size_t totalPorts = 0;
    for (const ChipSpec& chip : m_Config.chips) totalPorts += chip.ports.size();
    const std::size_t portPages = (totalPorts + kPortsPerPage - 1) / kPortsPerPage;
    std::vector<std::uint8_t> out;
    if (page == 0) {
        // With 100 ports there are 2 port pages, so the count is 3; with no ports it is 1.
        out.push_back(static_cast<std::uint8_t>(1 + portPages));
        out.push_back(0);
        for (std::size_t i = 0; i < m_Config.chips.size() && i < kChipsOnPage0; ++i) {
            std::uint8_t record[16] = {};
            const std::string& name = m_Config.chips[i].name;
            std::memcpy(record, name.data(), std::min<std::size_t>(name.size(), 15));
            record[15] = m_Config.chips[i].type;
            out.insert(out.end(), record, record + 16);
        }
        out.push_back(0xFF);
        return out;
    }
    const std::size_t first = (page - 1u) * kPortsPerPage;
    std::size_t index = 0;
    for (std::size_t c = 0; c < m_Config.chips.size(); ++c)
        for (const auto& port : m_Config.chips[c].ports) {
            if (index >= first && index < first + kPortsPerPage) {
                // The chip index counts every chip, including those past the 15 shown on page 0.
                out.push_back(static_cast<std::uint8_t>(c));
                out.push_back(port.first);
                out.push_back(port.second);
            }
            ++index;
        }
    out.push_back(0xFF);
    return out;
}

// The descrambler advances one step per byte, so a packet repeated or missed shifts every later
// byte.
void SimDevice::descramble(std::vector<std::uint8_t>& bytes) {
    for (std::uint8_t& b : bytes) b ^= static_cast<std::uint8_t>(m_Descrambler.Next());
}

std::optional<std::vector<std::uint8_t>> SimDevice::handleBoot(std::uint8_t command,
                                                               std::span<const std::uint8_t> payload, bool carryOut) {
    const std::uint8_t ok = carryOut ? 1 : 0;
    switch (command) {
    case 8: {
        m_Descrambler.Init(CPgmComm::kScramblingSeed);
        m_PendingPage.reset();
        // Eight bytes: page size, page count and EEPROM size as little-endian words, then a zero
        // word.
        const std::uint16_t w[4] = {m_Config.flashPageSize, m_Config.flashPages, m_Config.eepromSize, 0};
        std::vector<std::uint8_t> info;
        for (std::uint16_t v : w) {
            info.push_back(static_cast<std::uint8_t>(v));
            info.push_back(static_cast<std::uint8_t>(v >> 8));
        }
        return info;
    }
    case 9: {
        std::vector<std::uint8_t> bytes(payload.begin(), payload.end());
        descramble(bytes);
        const int pageSize = m_Config.flashPageSize;
        // The second half must hold pageSize - 200 bytes (56 for a 256-byte page); both halves are
        // written only when this packet is carried out. A mismatch answers 0 and drops the half
        // already held.
        if (m_PendingPage) {
            const int page = *m_PendingPage;
            m_PendingPage.reset();
            if (static_cast<int>(bytes.size()) != pageSize - kSinglePacketPage) return std::vector<std::uint8_t> {0};
            if (carryOut) {
                std::copy(m_PendingData.begin(), m_PendingData.end(), m_Flash.begin() + page * pageSize);
                std::copy(bytes.begin(), bytes.end(), m_Flash.begin() + page * pageSize + kSinglePacketPage);
            }
            return std::vector<std::uint8_t> {ok};
        }
        // A first packet begins with a little-endian page number.
        if (bytes.size() < 2) return std::vector<std::uint8_t> {0};
        const int page = bytes[0] | bytes[1] << 8;
        if (page >= m_Config.flashPages) return std::vector<std::uint8_t> {0};
        // A 128-byte page comes in one packet of 130 bytes.
        if (pageSize <= kSinglePacketPage) {
            if (static_cast<int>(bytes.size()) != pageSize + 2) return std::vector<std::uint8_t> {0};
            if (carryOut) std::copy(bytes.begin() + 2, bytes.end(), m_Flash.begin() + page * pageSize);
            return std::vector<std::uint8_t> {ok};
        }
        if (bytes.size() != kSinglePacketPage + 2) return std::vector<std::uint8_t> {0};
        m_PendingPage = page;
        m_PendingData.assign(bytes.begin() + 2, bytes.end());
        return std::vector<std::uint8_t> {ok};
    }
    case 10: {
        // The size is checked before descrambling, so a packet of the wrong size does not advance
        // the stream.
        if (payload.size() != 3) return std::vector<std::uint8_t> {0};
        std::vector<std::uint8_t> bytes(payload.begin(), payload.end());
        descramble(bytes);
        const int address = bytes[0] | bytes[1] << 8;
        if (address >= m_Config.eepromSize) return std::vector<std::uint8_t> {0};
        if (carryOut) m_Eeprom[address] = bytes[2];
        return std::vector<std::uint8_t> {ok};
    }
    case 11:
        // Leaving boot mode keeps flash and EEPROM as written.
        if (carryOut) m_BootMode = false;
        return std::vector<std::uint8_t> {};
    default:
        return std::nullopt;
    }
}

}  // namespace headend
