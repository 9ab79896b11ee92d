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

// One settings line; false for an unknown name or a value that is not a positive whole number.
bool applySetting(ServerConfig& c, std::string_view line) {
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) return true;
    const std::string name = trimmed(line.substr(0, eq)), value = trimmed(line.substr(eq + 1));
    const struct {
        const char* name;
        int ServerConfig::*field;
    } settings[] = {
        {"answer_wait_ms", &ServerConfig::AnswerWaitMs}, {"byte_gap_ms", &ServerConfig::ByteGapMs},
        {"quiet_ms", &ServerConfig::QuietMs},            {"guard_ms", &ServerConfig::GuardMs},
        {"max_slots", &ServerConfig::MaxSlots},
        {"refusal_limit", &ServerConfig::RefusalLimit},  {"sender_timeout_s", &ServerConfig::SenderTimeoutS},
        {"old_logs", &ServerConfig::OldLogs},            {"fault_pause_ms", &ServerConfig::FirstPauseMs},
        {"db_timeout_s", &ServerConfig::DbTimeoutS},     {"lease_s", &ServerConfig::LeaseS},
    };
    if (value.empty() || value.find_first_not_of("0123456789") != std::string::npos || value.size() > 9) return false;
    for (const auto& s : settings)
        if (name == s.name) {
            const int v = std::stoi(value);
            if (v <= 0) return false;
            c.*s.field = v;
            return true;
        }
    return false;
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
    c.PollMs = clampToInt(static_cast<long long>(atoiValue(lines[5])) * 1000);
    result.status = ConfigStatus::Ok;
    int lineNo = 6;
    while (std::getline(in, line)) {
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!applySetting(c, line)) {
            result.status = ConfigStatus::BadSetting;
            result.error = "line " + std::to_string(lineNo) + ": " + line;
            return result;
        }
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
