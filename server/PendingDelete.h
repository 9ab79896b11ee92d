#pragma once
// Tasks carried out whose delete did not reach the database (the one answered last, and the one whose frame
// had already gone out after it). They are kept in a small file in the working folder, one id a line, so that
// a stop before the database returns does not make the next start carry them out again.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace ostrel {

inline constexpr const char* kPendingDeleteFileName = "pending-delete";

class PendingDelete {
public:
    explicit PendingDelete(std::filesystem::path folder) : file_(std::move(folder) / kPendingDeleteFileName) {}

    // The ids left by an earlier run.
    std::vector<std::int32_t> load() const;
    // Written and flushed to disk before returning; false (with `error`) when it could not be.
    bool save(const std::vector<std::int32_t>& ids, std::string& error) const;
    void clear() const;

private:
    std::filesystem::path file_;
};

}  // namespace ostrel
