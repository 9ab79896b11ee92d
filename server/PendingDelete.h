#pragma once
// A task carried out whose delete did not reach the database. It is kept in a small file in the working
// folder, so that a stop before the database returns does not make the next start carry it out again.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace ostrel {

inline constexpr const char* kPendingDeleteFileName = "pending-delete";

class PendingDelete {
public:
    explicit PendingDelete(std::filesystem::path folder) : file_(std::move(folder) / kPendingDeleteFileName) {}

    // The id left by an earlier run, if any.
    std::optional<std::int32_t> load() const;
    // Written and flushed to disk before returning; false (with `error`) when it could not be.
    bool save(std::int32_t id, std::string& error) const;
    void clear() const;

private:
    std::filesystem::path file_;
};

}  // namespace ostrel
