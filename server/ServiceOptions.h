#pragma once
// How the service learns its database login: a private option file named on the command line, or the
// password on standard input. A password never goes on the command line.
#include <filesystem>
#include <istream>
#include <string>

namespace ostrel {

struct ServiceLogin {
    std::string login = "root";
    std::string password;
};

// Lines "login=NAME" and "password=SECRET" (others, blank lines and lines starting with # are ignored).
// The file must be readable by its owner only (mode 0600 or stricter); otherwise false with the reason.
bool readOptionFile(const std::filesystem::path& file, ServiceLogin& login, std::string& error);

// The first line of `in`, without a trailing carriage return.
std::string readPasswordLine(std::istream& in);

}  // namespace ostrel
