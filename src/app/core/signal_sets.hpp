#pragma once
// Named signal sets, kept per definition file in signal_sets.json in the data folder, so
// that the same signals need not be picked again for every log:
//   {"<definition file path>": {"<set name>": ["Message.Signal", ...]}}
#include <optional>
#include <string>
#include <vector>

namespace tolvane::app {

class SignalSetStore {
public:
    explicit SignalSetStore(std::string path) : path_(std::move(path)) {}

    // The names saved for `definition_path`, sorted; none when the file is missing or unusable.
    std::vector<std::string> names(const std::string& definition_path) const;
    // The keys of one set, in its order; none when there is no such set.
    std::optional<std::vector<std::string>> keys(const std::string& definition_path, const std::string& name) const;
    // Saves (or replaces) the set; the file is replaced whole, never half-written. Raises
    // IoError when it cannot be written; an unusable old file is replaced.
    void save(const std::string& definition_path, const std::string& name, const std::vector<std::string>& keys) const;

private:
    std::string path_;
};

}  // namespace tolvane::app
