/*
 * Reads a slot table text file into a map keyed by slot number and gives it to the device config
 * only once every line has parsed, so a file that fails leaves the device unchanged. If a slot
 * number appears twice, the later line wins. Each line needs exactly a slot, a record, a balance
 * and 62 words.
 */
#include "SlotTableFile.h"

#include <limits>
#include <sstream>

namespace headend {

bool readSlotTable(std::istream& in, DeviceConfig& device, std::string* error) {
    std::map<std::int32_t, SlotRecord> slots;
    std::string line;
    for (int lineNo = 1; std::getline(in, line); ++lineNo) {
        // Lines that are empty, only whitespace, or begin with '#' after leading blanks are
        // skipped but still counted, so error messages give the line number as it appears in the
        // file.
        const auto first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#') continue;
        std::istringstream fields(line);
        long long slot = 0, record = 0, balance = 0;
        SlotRecord r;
        // Fields are read as long long so the range can be checked before narrowing; slot 0 or a
        // negative slot fails.
        bool ok = static_cast<bool>(fields >> slot >> record >> balance) && slot >= 1 &&
                  slot <= std::numeric_limits<std::int32_t>::max();
        for (auto& word : r.words) {
            long long w = 0;
            ok = ok && static_cast<bool>(fields >> w) && w >= 0 && w <= 0xFFFF;
            word = static_cast<std::uint16_t>(w);
        }
        std::string rest;
        // A token left over after the 62 words also counts as malformed, so a line with 63 words
        // is rejected.
        if (!ok || (fields >> rest)) {
            if (error) *error = "slot table line " + std::to_string(lineNo) + ": expected slot, record, balance and 62 words";
            return false;
        }
        // 32-bit values as the device stores them (a negative balance stays negative).
        r.record = static_cast<std::int32_t>(record);
        r.balance = static_cast<std::int32_t>(balance);
        slots[static_cast<std::int32_t>(slot)] = r;
    }
    device.initialSlots = std::move(slots);
    // The slot count is the highest key, not the number of lines: slots 1, 3 and 7 give 7, and an
    // empty file gives 0.
    device.initialSlotCount = device.initialSlots.empty() ? 0 : device.initialSlots.rbegin()->first;
    return true;
}

}  // namespace headend
