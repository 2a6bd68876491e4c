// Any bytes as state.json: load_state never fails, keeps only valid members, and what it
// keeps survives a save and a second load unchanged.
#include <unistd.h>

#include <cstdint>
#include <string>

#include "app/core/saved_state.hpp"
#include "common/file_io.hpp"
#include "i18n/language.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tolvane::app;
    static const std::string path = "/tmp/tolvane_state_fuzz_" + std::to_string(getpid()) + ".json";
    tolvane::write_file(path, std::string_view(reinterpret_cast<const char*>(data), size));
    const SavedState state = load_state(path);
    // Input that leaves nothing beyond the defaults ends here. A state that differs from them must
    // carry a language, which the save below dereferences.
    if (state == SavedState{}) return 0;
    if (!state.language) __builtin_trap();
    const ChannelChoice channel = state.channel.value_or(ChannelChoice::can(1));

    tolvane::write_file(path, state_json(state.log_path.value_or(""), state.definition_path.value_or(""),
                                         state.report_directory.value_or(""), channel, *state.language));
    const SavedState again = load_state(path);
    // A path absent from the first load is written as an empty string and must come back as a
    // present, empty one: an optional without a value compares unequal to "" and would trap. An
    // absent channel likewise has to return as CAN 1.
    if (again.log_path != state.log_path.value_or("") || again.definition_path != state.definition_path.value_or("") ||
        again.report_directory != state.report_directory.value_or("") || again.channel != channel ||
        again.language != state.language)
        __builtin_trap();
    return 0;
}
