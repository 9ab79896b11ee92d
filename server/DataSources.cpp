/*
 * Lists the data-source names to try: a base name and its numbered followers. It checks whether a
 * connected server is fit for work; a cluster node must be synced and take causal reads. It also
 * sorts refused statements worth retrying, and waits a growing, jittered pause between tries.
 */
#include "DataSources.h"

#include "Odbc.h"

#include <chrono>
#include <random>
#include <thread>

namespace ostrel {

// Always nine names, e.g. "X", "X_2" … "X_9"; the caller decides which are defined.
std::vector<std::string> dataSourceNames(const std::string& first) {
    std::vector<std::string> names{first};
    for (int i = 2; i <= 9; ++i) names.push_back(first + "_" + std::to_string(i));
    return names;
}

namespace {

// Reads at most 63 characters of the column; a NULL value yields an empty string, not a failure.
bool fetchText(SQLHSTMT h, SQLUSMALLINT column, std::string& out) {
    char buffer[64] = {};
    SQLLEN indicator = 0;
    if (!SQL_SUCCEEDED(SQLGetData(h, column, SQL_C_CHAR, buffer, sizeof buffer, &indicator))) return false;
    out = indicator == SQL_NULL_DATA ? std::string() : std::string(buffer);
    return true;
}

// Frees the statement handle when it leaves scope; a failed allocation leaves h null, and run()
// then returns false.
struct Statement {
    SQLHSTMT h = SQL_NULL_HSTMT;
    explicit Statement(SQLHDBC c) {
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, c, &h))) h = SQL_NULL_HSTMT;
    }
    ~Statement() {
        if (h != SQL_NULL_HSTMT) SQLFreeHandle(SQL_HANDLE_STMT, h);
    }
    bool run(const char* sql) { return h != SQL_NULL_HSTMT && SQL_SUCCEEDED(SQLExecDirect(h, (SQLCHAR*)sql, SQL_NTS)); }
};

}  // namespace

bool readyForWork(SQLHDBC connection, std::string* why) {
    // A server without the cluster's variables is one server; one that cannot answer fails at the next statement.
    Statement probe(connection);
    std::string on, ready;
    // Any failure to run, fetch or read the probe counts as ready.
    if (!probe.run("select @@wsrep_on, (select variable_value from information_schema.global_status where "
                   "variable_name='wsrep_ready')") ||
        !SQL_SUCCEEDED(SQLFetch(probe.h)) || !fetchText(probe.h, 1, on) || !fetchText(probe.h, 2, ready))
        return true;
    if (on != "1") return true;  // one server, not a cluster
    if (ready != "ON") {
        if (why) *why = "the cluster node is not synced";
        return false;
    }
    Statement causal(connection);
    // On a synced node, reads in this session are made to wait for the cluster's latest commits.
    if (!causal.run("SET SESSION wsrep_sync_wait = 1")) {
        if (why) *why = "the cluster node refused causal reads";
        return false;
    }
    return true;
}

bool passingRefusal(SQLHSTMT statement) {
    // Only the server's error number of the first diagnostic record is checked, against the three
    // numbers listed in the header.
    const SQLINTEGER native = firstError(statement).native;
    return native == 1213 || native == 1205 || native == 1047;
}

void pauseBeforeRetry(int attempt) {
    static thread_local std::minstd_rand random{std::random_device{}()};
    // Attempt 1 gives full = 100, so the pause is 50–100 ms. From attempt 6 on, full stays 3200,
    // so the pause is 1600–3200 ms.
    const int full = 100 << std::min(attempt - 1, 5);
    const int ms = full / 2 + static_cast<int>(random() % static_cast<unsigned>(full / 2 + 1));
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace ostrel
