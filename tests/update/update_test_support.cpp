/*
 * Makes the digests, manifests and certificates for the update tests, using the program's own
 * Sha256 and a JSON library.
 */
#include "update_test_support.hpp"

#include <nlohmann/json.hpp>

#include "update/platform/sha256.hpp"

namespace tolvane::test {

std::string sha256_hex(std::string_view data) {
    Sha256 digest;
    digest.update(data);
    return digest.hex_digest();
}

std::string manifest_body(const std::string& version, const std::string& download_url, const std::string& sha256,
                          const std::string& notes) {
    return nlohmann::json{{"version", version}, {"download_url", download_url}, {"sha256", sha256}, {"notes", notes}}
        .dump();
}

const TestPki& test_authority() {
    // Built before the authority and so destroyed after it, which keeps its files in place for as
    // long as it exists.
    static const TempDir folder;
    static const TestPki authority(folder.path(), "updates");
    return authority;
}

}  // namespace tolvane::test
