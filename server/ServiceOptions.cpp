#include "ServiceOptions.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sys/stat.h>

namespace ostrel {

std::string readPasswordLine(std::istream& in) {
    std::string line;
    std::getline(in, line);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

bool readOptionFile(const std::filesystem::path& file, ServiceLogin& login, std::string& error) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) {
        error = file.string() + ": " + std::strerror(errno);
        return false;
    }
    if (st.st_mode & (S_IRWXG | S_IRWXO)) {
        error = file.string() + " is readable by other users; make it private (chmod 600)";
        return false;
    }
    std::ifstream in(file);
    if (!in) {
        error = file.string() + ": " + std::strerror(errno);
        return false;
    }
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        const auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        if (key == "login") login.login = value;
        if (key == "password") login.password = value;
    }
    return true;
}

}  // namespace ostrel
