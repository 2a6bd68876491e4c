// The update manifest arrives from the network: any bytes must give an offer or an
// UpdateError, never a crash or a hang.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/errors.hpp"
#include "update/manifest.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        tolvane::read_update_manifest(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const tolvane::UpdateError&) {
    }
    return 0;
}
