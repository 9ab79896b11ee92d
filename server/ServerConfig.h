#pragma once
// ostrel.conf: six lines, one number each (read as atoi reads them), in the working directory, then optional
// settings, one `name=value` a line (lines without "=" after the sixth are ignored, as they always were).
#include <cstdint>
#include <filesystem>
#include <istream>
#include <string>
#include <string_view>

namespace ostrel {

struct ServerConfig {
    int Port1 = -1;            // zero-based port index of the device link
    std::uint8_t Address1 = 0; // device address on that link
    int Port2 = -1;            // second link: opened and closed, never sent through
    std::uint8_t Address2 = 0;
    std::uint8_t Mode = 0;     // 1: tasks go to the device; anything else: to user.bin / prog.bin
    int PollMs = 0;            // pause when the queue is empty

    // Settings (lines after the sixth).
    int AnswerWaitMs = 2000;   // answer_wait_ms: for the first byte of the device's answer
    int ByteGapMs = 100;       // byte_gap_ms: between two bytes of one answer (USB adapters need margin)
    int QuietMs = 1000;        // quiet_ms: after a failed attempt the line must be quiet this long
    int GuardMs = 10;          // guard_ms: after a clean answer nothing more may come this long
    int MaxSlots = 65535;      // max_slots: the largest slot count the device can hold
    int RefusalLimit = 9;      // refusal_limit: answers 0 to one task before the service sets it aside
    int RefusalPeriodS = 300;  // refusal_period_s: ... and for at least this long (0: the count alone)
    int SenderTimeoutS = 300;  // sender_timeout_s: the sender is ended after this long
    int OldLogs = 5;           // old_logs: rotated logs kept
    int FirstPauseMs = 1000;   // fault_pause_ms: the first pause after a fault (it doubles up to 30 s)
    int DbTimeoutS = 20;       // db_timeout_s: connect, read and write limit on the database connection
    int LeaseS = 30;           // lease_s: the queue stays this server's this long without a renewal

    bool deviceMode() const { return Mode == 1; }
};

// The port's name as the operator knows it: index 0 is "COM1".
inline std::string portName(int port) { return port < 0 ? std::string("нет порта") : "COM" + std::to_string(port + 1); }

enum class ConfigStatus { Ok, CannotOpen, TooShort, BadSetting };

struct ConfigResult {
    ConfigStatus status = ConfigStatus::CannotOpen;
    ServerConfig config;
    std::string error;  // why the file could not be opened, or the setting line that is wrong
};

inline constexpr const char* kConfigFileName = "ostrel.conf";

// The value of a line as atoi gives it: leading blanks skipped, an optional sign, digits up to the first
// other character, 0 when there are none. Values beyond the int range are clamped instead of overflowing.
int atoiValue(std::string_view line);

// Reads the first six lines; a last line without a line break counts. After them, `name=value` lines set
// the settings above. An idle pause outside 1..3600 s, an unknown name, or a value that is no whole number or
// lies outside its setting's range is BadSetting, naming the line (and the range).
ConfigResult parseServerConfig(std::istream& in);
ConfigResult readServerConfig(const std::filesystem::path& file);

}  // namespace ostrel
