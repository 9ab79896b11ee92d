#include "ServerConfig.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fstream>
#include <vector>

namespace ostrel {

namespace {

int clampToInt(long long v) {
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string trimmed(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return std::string(s);
}

// What a setting may be: below or above its range a value is refused. The ranges keep every sum and
// product of settings inside an int and every wait well inside the service's stop time.
struct Setting {
    const char* name;
    int ServerConfig::*field;
    int low, high;
};

constexpr Setting kSettings[] = {
    {"answer_wait_ms", &ServerConfig::AnswerWaitMs, 20, 5000},
    {"byte_gap_ms", &ServerConfig::ByteGapMs, 1, 1000},
    {"quiet_ms", &ServerConfig::QuietMs, 10, 10000},
    {"guard_ms", &ServerConfig::GuardMs, 1, 1000},
    {"max_slots", &ServerConfig::MaxSlots, 1, 1000000},
    {"refusal_limit", &ServerConfig::RefusalLimit, 1, 1000},
    {"refusal_period_s", &ServerConfig::RefusalPeriodS, 0, 86400},
    {"sender_timeout_s", &ServerConfig::SenderTimeoutS, 1, 86400},
    {"old_logs", &ServerConfig::OldLogs, 1, 100},
    {"fault_pause_ms", &ServerConfig::FirstPauseMs, 1, 30000},
    {"db_timeout_s", &ServerConfig::DbTimeoutS, 1, 600},
    {"lease_s", &ServerConfig::LeaseS, 3, 3600},
};

// The idle pause of the sixth line, in seconds.
constexpr int kPollLow = 1, kPollHigh = 3600;

std::string range(int low, int high) { return " (" + std::to_string(low) + ".." + std::to_string(high) + ")"; }

// One settings line; empty when it is taken, else why not (an unknown name, a value that is no whole number,
// or one outside the setting's range).
std::string applySetting(ServerConfig& c, std::string_view line) {
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) return {};
    const std::string name = trimmed(line.substr(0, eq)), value = trimmed(line.substr(eq + 1));
    for (const Setting& s : kSettings) {
        if (name != s.name) continue;
        const std::size_t digits = value.rfind('-', 0) == 0 ? 1 : 0;
        if (value.size() == digits || value.find_first_not_of("0123456789", digits) != std::string::npos)
            return std::string(line);
        const long long v = value.size() > 12 ? (digits ? LLONG_MIN : LLONG_MAX) : std::stoll(value);
        if (v < s.low || v > s.high) return std::string(line) + range(s.low, s.high);
        c.*s.field = static_cast<int>(v);
        return {};
    }
    return std::string(line);
}

}  // namespace

int atoiValue(std::string_view line) {
    std::size_t i = 0;
    while (i < line.size() && isBlank(line[i])) ++i;
    bool negative = false;
    if (i < line.size() && (line[i] == '+' || line[i] == '-')) negative = line[i++] == '-';
    long long value = 0;
    for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i) {
        value = value * 10 + (line[i] - '0');
        if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
    }
    return clampToInt(negative ? -value : value);
}

ConfigResult parseServerConfig(std::istream& in) {
    std::vector<std::string> lines;
    std::string line;
    while (lines.size() < 6 && std::getline(in, line)) lines.push_back(line);
    ConfigResult result;
    if (lines.size() < 6) {
        result.status = ConfigStatus::TooShort;
        return result;
    }
    // Notepad saves a byte-order mark before the first line; it is not part of the number.
    if (lines[0].rfind("\xEF\xBB\xBF", 0) == 0) lines[0].erase(0, 3);
    ServerConfig& c = result.config;
    c.Port1 = clampToInt(static_cast<long long>(atoiValue(lines[0])) - 1);
    c.Address1 = static_cast<std::uint8_t>(atoiValue(lines[1]));
    c.Port2 = clampToInt(static_cast<long long>(atoiValue(lines[2])) - 1);
    c.Address2 = static_cast<std::uint8_t>(atoiValue(lines[3]));
    c.Mode = static_cast<std::uint8_t>(atoiValue(lines[4]));
    const auto refuse = [&](int lineNo, const std::string& why) {
        result.status = ConfigStatus::BadSetting;
        result.error = "line " + std::to_string(lineNo) + ": " + why;
        return result;
    };
    // No pause made an idle server query the database thousands of times a second.
    const int pollSeconds = atoiValue(lines[5]);
    if (pollSeconds < kPollLow || pollSeconds > kPollHigh) {
        std::string text = lines[5];
        if (!text.empty() && text.back() == '\r') text.pop_back();
        return refuse(6, text + range(kPollLow, kPollHigh));
    }
    c.PollMs = pollSeconds * 1000;
    result.status = ConfigStatus::Ok;
    int lineNo = 6;
    while (std::getline(in, line)) {
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (const std::string why = applySetting(c, line); !why.empty()) return refuse(lineNo, why);
    }
    return result;
}

ConfigResult readServerConfig(const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in) {
        ConfigResult result;
        result.status = ConfigStatus::CannotOpen;
        result.error = std::strerror(errno);
        return result;
    }
    return parseServerConfig(in);
}

}  // namespace ostrel
