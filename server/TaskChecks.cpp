#include "TaskChecks.h"

namespace ostrel {

namespace {

// A NULL in a column the packet carries would travel as 0: for a subscriber that is channels off or a
// balance of 0, which nobody asked for.
std::string nullColumns(const TaskRow& task, bool withBalance, bool withWord64) {
    std::string names;
    auto check = [&](int column) {
        if (column >= static_cast<int>(task.columns.size()) || task.columns[column].second != "NULL") return;
        if (!names.empty()) names += ", ";
        names += task.columns[column].first;
    };
    for (int i = 0; i < 62; ++i) check(taskrow::kFirstWordColumn + i);
    if (withWord64) check(taskrow::kFirstWordColumn + 63);
    if (withBalance) check(taskrow::kBalanceColumn);
    return names.empty() ? std::string() : "пустое значение (NULL) в " + names;
}

}  // namespace

std::string findUnfit(const TaskRow& task, int maxSlots) {
    if (!task.outOfRange.empty()) return "значения не помещаются в пакет: " + task.outOfRange;
    switch (task.type) {
    case kTaskScrambling: return nullColumns(task, false, true);
    case kTaskSubscriber:
    case kTaskDeleteSlot: break;
    default: return "неизвестный тип задания " + std::to_string(task.type);
    }
    if (task.nMesta < 1) return "номер места " + std::to_string(task.nMesta) + " меньше 1";
    if (task.countMest < 1 || task.countMest > maxSlots)
        return "число мест " + std::to_string(task.countMest) + " вне 1.." + std::to_string(maxSlots);
    if (task.nMesta > task.countMest)
        return "номер места " + std::to_string(task.nMesta) + " больше числа мест " + std::to_string(task.countMest);
    if (task.type != kTaskSubscriber) return {};
    // A subscriber number is 1 .. 2^31 - 1; 0 or one above would wrap the record n_Rec x 2 - 2 in 32 bits.
    if (task.nRec < 1) {
        const bool known = static_cast<int>(task.columns.size()) > taskrow::kRecordColumn;
        return "номер абонента " + (known ? task.columns[taskrow::kRecordColumn].second : std::to_string(task.nRec)) +
               " вне 1..2147483647";
    }
    return nullColumns(task, true, false);
}

}  // namespace ostrel
