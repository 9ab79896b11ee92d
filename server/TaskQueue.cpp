#include "TaskQueue.h"

#include "DataSources.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace ostrel {

namespace {

constexpr int kDeleteTries = 4;

std::string columnName(SQLHSTMT h, SQLUSMALLINT n) {
    SQLCHAR name[128] = {};
    SQLSMALLINT nameLength = 0, type = 0, digits = 0, nullable = 0;
    SQLULEN size = 0;
    SQLDescribeCol(h, n, name, sizeof name, &nameLength, &type, &size, &digits, &nullable);
    return reinterpret_cast<const char*>(name);
}

// Column n (1-based) as text ("NULL" for a null). Read once, as text, so that the row can be written whole
// into the rejected-tasks log.
std::string columnText(SQLHSTMT h, SQLUSMALLINT n) {
    char value[64] = {};
    SQLLEN indicator = 0;
    if (!odbcOk(SQLGetData(h, n, SQL_C_CHAR, value, sizeof value, &indicator))) return "?";
    if (indicator == SQL_NULL_DATA) return "NULL";
    return value;
}

// The value of a column for a packet field that holds [low, high]; NULL reads as 0. Anything else (text, a
// value beyond the field) is noted in `outOfRange` and reads as 0.
std::int64_t fieldValue(const std::pair<std::string, std::string>& col, std::int64_t low, std::int64_t high,
                        std::string& outOfRange) {
    if (col.second == "NULL") return 0;
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(col.second.c_str(), &end, 10);
    if (errno != 0 || end == col.second.c_str() || *end != '\0' || v < low || v > high) {
        if (!outOfRange.empty()) outOfRange += ", ";
        outOfRange += col.first + "=" + col.second;
        return 0;
    }
    return v;
}

}  // namespace

void TaskQueue::dropStatements() {
    columnNames_.clear();
    select_.reset();
    delete_.reset();
}

FetchResult TaskQueue::takeFirst(TaskRow& task) { return fetchFirst(kSelectSql, task); }

FetchResult TaskQueue::takeFirstExcept(std::int32_t id, TaskRow& task) {
    char sql[128];
    std::snprintf(sql, sizeof sql, kSelectOtherSql, id);
    return fetchFirst(sql, task);
}

FetchResult TaskQueue::fetchFirst(const std::string& sql, TaskRow& task) {
    if (!select_) select_ = std::make_unique<OdbcStatement>(connection_);
    if (!delete_) delete_ = std::make_unique<OdbcStatement>(connection_);
    if (!select_->valid() || !delete_->valid()) {
        lastError_ = "cannot allocate statements";
        dropStatements();
        return FetchResult::Failed;
    }
    SQLHSTMT h = select_->handle();
    SQLFreeStmt(h, SQL_CLOSE);
    if (!select_->execDirect(sql)) {
        lastError_ = select_->diagnostics();
        dropStatements();
        return FetchResult::Failed;
    }
    SQLRETURN r = SQLFetch(h);
    if (r == SQL_NO_DATA) {
        SQLFreeStmt(h, SQL_CLOSE);
        return FetchResult::Empty;
    }
    if (r != SQL_SUCCESS && r != SQL_SUCCESS_WITH_INFO) {
        lastError_ = select_->diagnostics();
        dropStatements();
        return FetchResult::Failed;
    }
    bool ok = readRow(task);
    SQLFreeStmt(h, SQL_CLOSE);
    return ok ? FetchResult::Task : FetchResult::Failed;
}

bool TaskQueue::readRow(TaskRow& task) {
    SQLHSTMT h = select_->handle();
    SQLSMALLINT columns = 0;
    SQLNumResultCols(h, &columns);
    if (columns < kTaskColumns) {
        lastError_ = "zadaniya has " + std::to_string(columns) + " columns, expected " + std::to_string(kTaskColumns);
        return false;
    }
    task.columns.clear();
    task.outOfRange.clear();
    // The names stay as long as the statement does.
    if (columnNames_.empty())
        for (SQLUSMALLINT n = 1; n <= kTaskColumns; ++n) columnNames_.push_back(columnName(h, n));
    for (SQLUSMALLINT n = 1; n <= kTaskColumns; ++n) task.columns.emplace_back(columnNames_[n - 1], columnText(h, n));
    // 32-bit fields travel as their low 32 bits, so both signed and unsigned 32-bit values fit them.
    constexpr std::int64_t kLow32 = INT32_MIN, kHigh32 = UINT32_MAX;
    std::string& bad = task.outOfRange;
    const auto& c = task.columns;
    std::string badId;
    const auto& id = c[taskrow::kIdColumn];
    task.id = static_cast<std::int32_t>(fieldValue(id, INT32_MIN, INT32_MAX, badId));
    if (!badId.empty() || id.second == "NULL") {
        lastError_ = "task row without a usable id: " + id.first + "=" + id.second;
        return false;
    }
    task.nMesta = static_cast<std::int32_t>(fieldValue(c[taskrow::kSlotColumn], kLow32, kHigh32, bad));
    task.nRec = static_cast<std::int32_t>(fieldValue(c[taskrow::kRecordColumn], kLow32, kHigh32, bad));
    task.type = static_cast<std::uint16_t>(fieldValue(c[taskrow::kTypeColumn], 0, UINT16_MAX, bad));
    task.countMest = static_cast<std::int32_t>(fieldValue(c[taskrow::kSlotCountColumn], kLow32, kHigh32, bad));
    for (int i = 0; i < kWordCount; ++i)
        task.words[i] = static_cast<std::uint16_t>(fieldValue(c[taskrow::kFirstWordColumn + i], 0, UINT16_MAX, bad));
    task.balans = static_cast<std::int32_t>(fieldValue(c[taskrow::kBalanceColumn], kLow32, kHigh32, bad));
    return true;
}

long long TaskQueue::countWaiting() {
    OdbcStatement count(connection_);
    if (!count.execDirect(kCountSql) || !odbcOk(SQLFetch(count.handle()))) return -1;
    SQLBIGINT value = 0;
    SQLLEN indicator = 0;
    if (!odbcOk(SQLGetData(count.handle(), 1, SQL_C_SBIGINT, &value, sizeof value, &indicator))) return -1;
    return value;
}

bool TaskQueue::remove(std::int32_t id) {
    if (!delete_) delete_ = std::make_unique<OdbcStatement>(connection_);
    if (!delete_->valid()) {
        lastError_ = "cannot allocate a statement";
        dropStatements();
        return false;
    }
    char sql[64];
    std::snprintf(sql, sizeof sql, "delete from zadaniya where id=%d", id);
    // Deleting a task by its number is the same done twice, so a refusal that passes (a conflict with a
    // client on another cluster node) is simply tried again a few times.
    for (int attempt = 1;; ++attempt) {
        if (delete_->execDirect(sql)) {
            SQLFreeStmt(delete_->handle(), SQL_CLOSE);
            return true;
        }
        if (attempt >= kDeleteTries || !passingRefusal(delete_->handle())) break;
        SQLFreeStmt(delete_->handle(), SQL_CLOSE);
        pauseBeforeRetry(attempt);
    }
    lastError_ = delete_->diagnostics();
    dropStatements();
    return false;
}

}  // namespace ostrel
