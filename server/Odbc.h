#pragma once
// The server's database access: one ODBC connection to the data source "Kavrin_MySQL" (or one of its
// numbered followers, see DataSources.h) and statements on it.
#include <sql.h>
#include <sqlext.h>

#include <string>

namespace ostrel {

inline constexpr const char* kDataSourceName = "Kavrin_MySQL";

// The diagnostic records of a handle, one per line, for the log.
std::string odbcDiagnostics(SQLSMALLINT handleType, SQLHANDLE handle);

// The first diagnostic record of a statement: its SQLSTATE and the server's error number; empty and 0 when none.
struct OdbcError {
    std::string state;
    SQLINTEGER native = 0;
};
OdbcError firstError(SQLHSTMT statement);

inline bool odbcOk(SQLRETURN r) { return r == SQL_SUCCESS || r == SQL_SUCCESS_WITH_INFO; }

class OdbcConnection {
public:
    OdbcConnection() = default;
    ~OdbcConnection() { disconnect(); }
    OdbcConnection(const OdbcConnection&) = delete;
    OdbcConnection& operator=(const OdbcConnection&) = delete;

    // Environment (ODBC 3, null-terminated output), connection, connect with login and password.
    // On failure everything allocated is freed again and `error` says why.
    bool connect(const std::string& dataSource, const std::string& login, const std::string& password,
                 std::string* error = nullptr);
    // Disconnects and frees both handles; does nothing when not connected.
    void disconnect();
    // Remembers where and as whom to connect, for connect() and every later reconnect().
    void setLogin(const std::string& dataSource, const std::string& login, const std::string& password);
    // Drops the connection (lost or not) and connects again as the last connect() or setLogin() said.
    bool reconnect(std::string* error = nullptr);

    bool connected() const { return connected_; }
    // The longest a connect, or one read or write on the connection, may take: a frozen database host is
    // then noticed as a lost connection instead of holding the worker for ever.
    void setTimeoutSeconds(int seconds) { timeoutSeconds_ = seconds; }
    SQLHDBC handle() const { return hDbc_; }

private:
    bool connectOne(const std::string& dataSource, const std::string& login, const std::string& password,
                    std::string* error);
    static bool dataSourceDefined(const std::string& name);

    SQLHENV hEnv_ = SQL_NULL_HENV;
    SQLHDBC hDbc_ = SQL_NULL_HDBC;
    bool connected_ = false;
    std::string dataSource_, login_, password_;
    int timeoutSeconds_ = 20;
    std::size_t next_ = 0;  // of the data sources tried in order (see DataSources.h), the one to try first
};

// A statement handle, freed when the object goes.
class OdbcStatement {
public:
    explicit OdbcStatement(const OdbcConnection& connection);
    ~OdbcStatement();
    OdbcStatement(const OdbcStatement&) = delete;
    OdbcStatement& operator=(const OdbcStatement&) = delete;

    bool valid() const { return h_ != SQL_NULL_HSTMT; }
    SQLHSTMT handle() const { return h_; }
    bool execDirect(const std::string& sql);
    std::string diagnostics() const { return odbcDiagnostics(SQL_HANDLE_STMT, h_); }

private:
    SQLHSTMT h_ = SQL_NULL_HSTMT;
};

}  // namespace ostrel
