/*
 * Reads and updates a JSON file of named key lists grouped by definition path. Nothing is cached:
 * each operation parses the file afresh, and save changes one list in the parsed object and writes
 * the whole object back, which preserves the other entries. A file that cannot be used counts as
 * an empty store.
 */
#include "app/core/signal_sets.hpp"

#include <algorithm>
#include <exception>

#include <nlohmann/json.hpp>

#include "common/file_io.hpp"
#include "common/replacing_file.hpp"
#include "common/text_lines.hpp"

namespace tolvane::app {
namespace {

// The stored object, or an empty one when the file is missing, unreadable or not an object.
nlohmann::json read_store(const std::string& path) {
    std::string text;
    try {
        text = read_file(path);
    } catch (const std::exception&) {
        return nlohmann::json::object();
    }
    if (!is_valid_utf8(text)) return nlohmann::json::object();
    nlohmann::json parsed = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    // A syntax error yields a discarded value, which is not an object and so ends as the empty
    // store too.
    return parsed.is_object() ? parsed : nlohmann::json::object();
}

}  // namespace

std::vector<std::string> SignalSetStore::names(const std::string& definition_path) const {
    const nlohmann::json store = read_store(path_);
    std::vector<std::string> found;
    const auto sets = store.find(definition_path);
    if (sets == store.end() || !sets->is_object()) return found;
    // Skips entries that are not arrays, so names lists only sets that keys can return.
    for (const auto& [name, keys] : sets->items())
        if (keys.is_array()) found.push_back(name);
    std::ranges::sort(found);
    return found;
}

std::optional<std::vector<std::string>> SignalSetStore::keys(const std::string& definition_path,
                                                             const std::string& name) const {
    const nlohmann::json store = read_store(path_);
    const auto sets = store.find(definition_path);
    if (sets == store.end() || !sets->is_object()) return std::nullopt;
    const auto set = sets->find(name);
    if (set == sets->end() || !set->is_array()) return std::nullopt;
    std::vector<std::string> keys;
    // Entries that are not text are dropped; a set without usable entries gives an empty list,
    // which differs from the nullopt of a missing set.
    for (const auto& key : *set)
        if (key.is_string()) keys.push_back(key.get<std::string>());
    return keys;
}

void SignalSetStore::save(const std::string& definition_path, const std::string& name,
                          const std::vector<std::string>& keys) const {
    nlohmann::json store = read_store(path_);
    // For a new path the subscript inserts null, which is made an object here; a value of another
    // type is replaced as well, since indexing it by name would throw.
    if (!store[definition_path].is_object()) store[definition_path] = nlohmann::json::object();
    store[definition_path][name] = keys;
    // A path that is not UTF-8 text is kept with its odd bytes replaced rather than refused.
    const std::string text = store.dump(2, ' ', /*ensure_ascii=*/false, nlohmann::json::error_handler_t::replace);
    ReplacingFile file(path_);
    file.write(text);
    file.commit();
}

}  // namespace tolvane::app
