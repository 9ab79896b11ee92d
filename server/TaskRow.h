#pragma once
// One row of the task queue `zadaniya`, as the worker reads it by column position.
#include "TaskRowLayout.h"

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace ostrel {

using taskrow::kTaskColumns;
using taskrow::kTaskDeleteSlot;
using taskrow::kTaskScrambling;
using taskrow::kTaskSubscriber;
using taskrow::kWordCount;
using taskrow::TaskType;

struct TaskRow {
    std::int32_t id = 0;
    std::int32_t nMesta = 0;     // slot number, 1-based
    std::int32_t nRec = 0;       // subscriber number
    std::uint16_t type = 0;      // n_zadaniya
    std::int32_t countMest = 0;  // number of slots
    std::array<std::uint16_t, kWordCount> words{};  // W1..W64
    std::int32_t balans = 0;

    // Every column as the database gave it (name, value as text; "NULL" for a null), for the rejected-tasks
    // log, and why a value does not fit its field in the packet (empty when all fit).
    std::vector<std::pair<std::string, std::string>> columns;
    std::string outOfRange;

    // The record value the head-end keeps for a subscriber: n_Rec * 2 - 2, in 32-bit arithmetic.
    std::uint32_t record() const { return static_cast<std::uint32_t>(nRec) * 2u - 2u; }
};

}  // namespace ostrel
