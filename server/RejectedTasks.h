#pragma once
// Tasks that can never be carried out are set aside into ostrel-rejected.log in the working folder, each
// written whole (every column with its value) on one line with the reason, so that nothing is lost and an
// operator can queue it again once the cause is fixed.
#include "ProgramLog.h"
#include "TaskRow.h"

#include <filesystem>
#include <string>

namespace ostrel {

inline constexpr const char* kRejectedFileName = "ostrel-rejected.log";

// "id=5; n_mesta=0; ...; balans=0": every column of the row.
std::string describeColumns(const TaskRow& task);

// Appends the task and flushes it to disk; false (with the reason in `error`) when it could not be written
// whole. A file that would pass `cap` bytes is first moved aside as ostrel-rejected.log.N, N one above the
// highest in use (.1 is the oldest); none is ever removed.
bool writeRejectedTask(const std::filesystem::path& file, const TaskRow& task, const std::string& reason,
                       std::string& error, std::uintmax_t cap = ProgramLog::kDefaultCap);

}  // namespace ostrel
