// The update manifest arrives from the network: any bytes must give an offer or an
// UpdateError, never a crash or a hang; and whatever an offer holds must compare, be
// shortened for the question and the log, and name an installer.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string_view>

#include "common/errors.hpp"
#include "update/manifest.hpp"
#include "update/manifest_json.hpp"
#include "update/shortened_text.hpp"
#include "update/update_workers.hpp"
#include "update/version.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const tolvane::UpdateInfo update = tolvane::read_update_manifest(text);
        tolvane::is_newer_version(update.version, "1.0.0");
        tolvane::update_question_text("en", "1.0.0", update);
        tolvane::installer_path("updates", update);
    } catch (const tolvane::UpdateError&) {
    }
    // What the grammar reader lets through, the JSON library takes whole (for ASCII input;
    // the manifest reader checks UTF-8 before).
    if (std::ranges::all_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        if (const auto readable = tolvane::library_readable_json(text); readable && !nlohmann::json::accept(*readable))
            __builtin_trap();
    // Raw bytes, not only valid UTF-8, reach the shortening of failure texts.
    tolvane::shortened(text, 7, 2);
    return 0;
}
