/*
 * Wraps ODBC: a connection object that owns an environment and a connection handle, and statement
 * objects that borrow it. connect() walks the defined data sources, starting at next_. It keeps
 * the first server that both connects and passes readyForWork(). reconnect() replays the stored
 * login one source further on, so a failed server is tried last. Every failure path frees the
 * handles and reports the first error met.
 */
#include "Odbc.h"

#include "DataSources.h"

namespace ostrel {

std::string odbcDiagnostics(SQLSMALLINT handleType, SQLHANDLE handle) {
    std::string out;
    if (handle == SQL_NULL_HANDLE) return out;
    // Records are numbered from 1; the loop stops at the first index SQLGetDiagRec does not
    // return.
    for (SQLSMALLINT i = 1;; ++i) {
        SQLCHAR state[6] = {};
        SQLCHAR text[SQL_MAX_MESSAGE_LENGTH] = {};
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        if (!odbcOk(SQLGetDiagRec(handleType, handle, i, state, &native, text, sizeof text, &length))) break;
        if (!out.empty()) out += '\n';
        out += reinterpret_cast<const char*>(state);
        out += ": ";
        out += reinterpret_cast<const char*>(text);
    }
    return out;
}

OdbcError firstError(SQLHSTMT statement) {
    SQLCHAR state[6] = {};
    SQLCHAR text[SQL_MAX_MESSAGE_LENGTH] = {};
    OdbcError error;
    SQLSMALLINT length = 0;
    // Without a first record, the state stays empty and native stays 0.
    if (odbcOk(SQLGetDiagRec(SQL_HANDLE_STMT, statement, 1, state, &error.native, text, sizeof text, &length)))
        error.state = reinterpret_cast<const char*>(state);
    return error;
}

void OdbcConnection::setLogin(const std::string& dataSource, const std::string& login, const std::string& password) {
    dataSource_ = dataSource;
    login_ = login;
    password_ = password;
}

bool OdbcConnection::reconnect(std::string* error) {
    // Passes copies, so connect's setLogin() never assigns a member from a reference to itself.
    const std::string dataSource = dataSource_, login = login_, password = password_;
    // With three sources and next_ = 2, this makes next_ 3, and connect() starts at 3 % 3 = 0.
    ++next_;  // the server used last has just failed: the next one is tried first
    return connect(dataSource, login, password, error);
}

namespace {

// A connection string value in braces, so that ";" or "=" in a password cannot add attributes.
std::string braced(const std::string& value) {
    std::string out = "{";
    for (char c : value) {
        out += c;
        if (c == '}') out += '}';
    }
    return out + "}";
}

}  // namespace

bool OdbcConnection::connect(const std::string& dataSource, const std::string& login,
                             const std::string& password, std::string* error) {
    // Drops any current connection before the new login is stored.
    disconnect();
    setLogin(dataSource, login, password);
    // The data source and its numbered followers, as many as are defined, from the one after the last used.
    std::vector<std::string> names;
    for (const std::string& name : dataSourceNames(dataSource)) {
        // The first name is always kept. The list stops at the first undefined follower, so if
        // only _2 and _4 are defined, just the first and _2 are tried.
        if (names.empty() || dataSourceDefined(name)) names.push_back(name);
        else break;
    }
    std::string firstError;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Walks the names round-robin from next_, e.g. next_ 1 of 3 tries 1, 2, 0.
        const std::size_t at = (next_ + i) % names.size();
        std::string why;
        if (connectOne(names[at], login, password, &why)) {
            // Only a server that connects and is ready for work is kept; next_ then remembers it
            // for the next reconnect().
            if (readyForWork(hDbc_, &why)) {
                next_ = at;
                return true;
            }
            // A reachable but unready server is dropped, and its reason is prefixed with its
            // data-source name.
            disconnect();
            why = names[at] + ": " + why;
        }
        // The reported error is the first failure met, not the last.
        if (firstError.empty()) firstError = why;
    }
    if (error) *error = firstError;
    return false;
}

bool OdbcConnection::dataSourceDefined(const std::string& name) {
    SQLHENV env = SQL_NULL_HENV;
    // A separate, short-lived environment just for listing the defined data sources.
    if (!odbcOk(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env))) return false;
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), SQL_IS_INTEGER);
    bool found = false;
    SQLCHAR dsn[SQL_MAX_DSN_LENGTH + 1];
    SQLCHAR description[256];
    SQLSMALLINT dsnLength = 0, descriptionLength = 0;
    for (SQLUSMALLINT direction = SQL_FETCH_FIRST;
         !found && odbcOk(SQLDataSources(env, direction, dsn, sizeof dsn, &dsnLength, description, sizeof description,
                                         &descriptionLength));
         direction = SQL_FETCH_NEXT)
        found = name == reinterpret_cast<const char*>(dsn);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return found;
}

bool OdbcConnection::connectOne(const std::string& dataSource, const std::string& login,
                                const std::string& password, std::string* error) {
    // Sets the error text with any diagnostics, frees whichever handles exist, nulls both, and
    // returns false.
    auto fail = [&](SQLSMALLINT type, SQLHANDLE h, const char* what) {
        if (error) {
            *error = what;
            std::string diag = odbcDiagnostics(type, h);
            if (!diag.empty()) *error += ": " + diag;
        }
        if (hDbc_ != SQL_NULL_HDBC) SQLFreeHandle(SQL_HANDLE_DBC, hDbc_);
        if (hEnv_ != SQL_NULL_HENV) SQLFreeHandle(SQL_HANDLE_ENV, hEnv_);
        hDbc_ = SQL_NULL_HDBC;
        hEnv_ = SQL_NULL_HENV;
        return false;
    };
    if (!odbcOk(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &hEnv_))) {
        // Nulls the handle after a failed allocation so that fail() frees nothing.
        hEnv_ = SQL_NULL_HENV;
        return fail(SQL_HANDLE_ENV, SQL_NULL_HANDLE, "no ODBC environment");
    }
    SQLSetEnvAttr(hEnv_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), SQL_IS_INTEGER);
    if (!odbcOk(SQLSetEnvAttr(hEnv_, SQL_ATTR_OUTPUT_NTS, reinterpret_cast<SQLPOINTER>(SQL_TRUE), SQL_IS_INTEGER)))
        return fail(SQL_HANDLE_ENV, hEnv_, "ODBC environment refused null-terminated output");
    if (!odbcOk(SQLAllocHandle(SQL_HANDLE_DBC, hEnv_, &hDbc_))) {
        hDbc_ = SQL_NULL_HDBC;
        return fail(SQL_HANDLE_ENV, hEnv_, "no ODBC connection handle");
    }
    // An unreachable server must not hold the worker for minutes: give up and try again later.
    SQLSetConnectAttr(hDbc_, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(10), SQL_IS_UINTEGER);
    SQLSetConnectAttr(hDbc_, SQL_ATTR_CONNECTION_TIMEOUT, reinterpret_cast<SQLPOINTER>(60), SQL_IS_UINTEGER);
    // The driver takes its own time-outs only from the connection string (it ignores the attributes above
    // for reads and writes).
    const std::string t = std::to_string(timeoutSeconds_);
    // Each value is braced, so characters in the login or password cannot add attributes.
    const std::string in = "DSN=" + braced(dataSource) + ";UID=" + braced(login) + ";PWD=" + braced(password) +
                           ";CONN_TIMEOUT=" + t + ";READ_TIMEOUT=" + t + ";WRITE_TIMEOUT=" + t + ";";
    SQLCHAR out[1024];
    SQLSMALLINT outLength = 0;
    SQLRETURN r = SQLDriverConnect(hDbc_, nullptr, (SQLCHAR*)in.c_str(), SQL_NTS, out, sizeof out, &outLength,
                                   SQL_DRIVER_NOPROMPT);
    if (!odbcOk(r)) return fail(SQL_HANDLE_DBC, hDbc_, "connect failed");
    // Set only here; disconnect() and the statement constructor depend on it.
    connected_ = true;
    return true;
}

void OdbcConnection::disconnect() {
    // A failed connectOne() has already freed its handles and left connected_ false.
    if (!connected_) return;
    SQLDisconnect(hDbc_);
    SQLFreeHandle(SQL_HANDLE_DBC, hDbc_);
    SQLFreeHandle(SQL_HANDLE_ENV, hEnv_);
    hDbc_ = SQL_NULL_HDBC;
    hEnv_ = SQL_NULL_HENV;
    connected_ = false;
}

OdbcStatement::OdbcStatement(const OdbcConnection& connection) {
    // Without a connection, or if allocation fails, the handle stays null and execDirect() returns
    // false.
    if (!connection.connected() || !odbcOk(SQLAllocHandle(SQL_HANDLE_STMT, connection.handle(), &h_)))
        h_ = SQL_NULL_HSTMT;
}

OdbcStatement::~OdbcStatement() {
    if (h_ != SQL_NULL_HSTMT) SQLFreeHandle(SQL_HANDLE_STMT, h_);
}

bool OdbcStatement::execDirect(const std::string& sql) {
    if (!valid()) return false;
    return odbcOk(SQLExecDirect(h_, (SQLCHAR*)sql.c_str(), SQL_NTS));
}

}  // namespace ostrel
