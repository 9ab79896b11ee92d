#pragma once
// What makes a task impossible, checked the same way for the device and for the files before anything is
// sent or written: such a row is set aside whole into the rejected-tasks log and the queue goes on.
#include "TaskRow.h"

#include <string>

namespace ostrel {

// Why the task cannot be carried out (for the log), or empty when it can. `maxSlots` is the largest slot
// count the device holds.
std::string findUnfit(const TaskRow& task, int maxSlots);

}  // namespace ostrel
