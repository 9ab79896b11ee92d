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

// Lines "login=NAME" and "password=SECRET" (blanks around the key and before the value are allowed; blank
// lines and lines starting with # are skipped). Any other line, or a key without a value, is refused with
// the line named, and so is a file without a password line. The file must be a regular file readable by its
// owner only (mode 0600 or stricter).
bool readOptionFile(const std::filesystem::path& file, ServiceLogin& login, std::string& error);

// The first line of `in`, without a trailing carriage return.
std::string readPasswordLine(std::istream& in);

}  // namespace ostrel
