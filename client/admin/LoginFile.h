#pragma once
// The database login of kavrin-admin: a private option file in the database client's own format
// (a [client] group with user, password and optionally host and port), or the environment
// (KAVRIN_USER, KAVRIN_PASSWORD). Never the command line, where every user of the machine can read it.
#include <QString>
#include <optional>
#include <stdexcept>

namespace kavrin::admin {

struct Login {
    QString user;
    QString password;
    QString host;              // empty: not given
    std::optional<int> port;
};

class LoginError : public std::runtime_error {
public:
    explicit LoginError(const QString& text) : std::runtime_error(text.toStdString()), text_(text) {}
    const QString& text() const { return text_; }

private:
    QString text_;
};

// Reads the [client] group of `path`. Throws LoginError when the file cannot be read, is readable or
// writable by others than its owner, or names no user.
Login readLoginFile(const QString& path);
// KAVRIN_USER and KAVRIN_PASSWORD; throws LoginError when no user is set.
Login loginFromEnvironment();

}  // namespace kavrin::admin
