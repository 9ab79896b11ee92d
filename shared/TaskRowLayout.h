#pragma once
// The task queue `zadaniya`: the client appends rows, the server reads them by column position and sends
// each as a packet whose first byte is the task type, and the head-end (or its simulator) carries it out.
// Plain C++, so that all three can include it.
#include <cstdint>

namespace taskrow {

enum TaskType : std::uint16_t {
    kTaskSubscriber = 1,  // a slot now belongs to a subscriber: record, words, balance
    kTaskDeleteSlot = 2,  // a slot no longer belongs to anybody
    kTaskScrambling = 3,  // the scrambling map
};

inline constexpr int kWordCount = 64;  // words W1..W64, columns 64_1 .. 64_64

// Column positions of a row as `select *` returns it.
inline constexpr int kIdColumn = 0;
inline constexpr int kSlotColumn = 1;       // n_mesta
inline constexpr int kRecordColumn = 2;     // n_Rec
inline constexpr int kTypeColumn = 3;       // n_zadaniya
inline constexpr int kSlotCountColumn = 4;  // count_mest
inline constexpr int kFirstWordColumn = 5;  // 64_1
inline constexpr int kBalanceColumn = kFirstWordColumn + kWordCount;  // balans
inline constexpr int kTaskColumns = kBalanceColumn + 1;
static_assert(kTaskColumns == 70);

inline constexpr const char* kTable = "zadaniya";
// The columns an insert names before the words, in their order.
inline constexpr const char* kHeadColumns = "n_mesta,n_Rec,n_zadaniya,count_mest";
inline constexpr const char* kBalanceColumnName = "balans";

}  // namespace taskrow
