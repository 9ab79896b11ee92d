/*
 * Reads the service's database login from a private option file, or takes a password from the
 * first line of a stream. readOptionFile first uses stat to check for a regular file with no group
 * or other permission bits. It then parses key=value lines into a copy of the login, so the
 * caller's login changes only when the whole file is accepted.
 */
#include "ServiceOptions.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sys/stat.h>

namespace ostrel {

std::string readPasswordLine(std::istream& in) {
    std::string line;
    std::getline(in, line);
    // Dropping the carriage return keeps a password typed or piped with Windows line endings from
    // ending in '\r'.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

bool readOptionFile(const std::filesystem::path& file, ServiceLogin& login, std::string& error) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) {
        error = file.string() + ": " + std::strerror(errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        error = file.string() + " is not a regular file";
        return false;
    }
    // Any group or other bit refuses the file, execute included: modes 0600, 0400 and 0700 pass,
    // while 0640 or 0601 do not.
    if (st.st_mode & (S_IRWXG | S_IRWXO)) {
        error = file.string() + " is readable by other users; make it private (chmod 600)";
        return false;
    }
    std::ifstream in(file);
    if (!in) {
        error = file.string() + ": " + std::strerror(errno);
        return false;
    }
    // A line the service does not understand is refused, naming it: skipped silently, it would leave the
    // service retrying a wrong login for ever.
    std::string line;
    ServiceLogin read = login;
    bool havePassword = false;
    for (int lineNo = 1; std::getline(in, line); ++lineNo) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // '#' counts only in the first column, so a line with leading blanks before '#' is parsed
        // as a key and refused.
        if (line.find_first_not_of(" \t") == std::string::npos || line[0] == '#') continue;
        const auto eq = line.find('=');
        // The key is everything before the first '='. The value keeps its trailing blanks and any
        // later '=': "password = a=b " gives the value "a=b ".
        std::string key = line.substr(0, eq == std::string::npos ? line.size() : eq);
        while (!key.empty() && (key.back() == ' ' || key.back() == '\t')) key.pop_back();
        while (!key.empty() && (key.front() == ' ' || key.front() == '\t')) key.erase(0, 1);
        std::string value = eq == std::string::npos ? std::string() : line.substr(eq + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.erase(0, 1);
        const auto refuse = [&](const char* why) {
            error = file.string() + ", line " + std::to_string(lineNo) + ": " + why + " (" +
                    (key == "password" ? std::string("password=...") : line) + ")";
            return false;
        };
        if (key != "login" && key != "password") return refuse("unknown key");
        if (value.empty()) return refuse("no value");
        (key == "login" ? read.login : read.password) = value;
        havePassword = havePassword || key == "password";
    }
    // Without one the database refuses the login, and the service would retry it for ever.
    if (!havePassword) {
        error = file.string() + ": no password line (password=...)";
        return false;
    }
    login = read;
    return true;
}

}  // namespace ostrel
