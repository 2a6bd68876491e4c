#pragma once
// What the update tests share: a test authority made once per run, an HTTPS server
// certified by it, a client that trusts that authority alone, and manifests.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "common/errors.hpp"
#include "temp_dir.hpp"
#include "test_pki.hpp"
#include "test_server.hpp"
#include "update/platform/https_opener.hpp"
#include "update/update_info.hpp"
#include "value_error_message.hpp"

namespace tolvane::test {

template <typename Action>
std::string update_error_message(Action action) {
    return error_message<UpdateError>(action);
}

// The digest of "installer bytes" and of other payloads, for manifests.
std::string sha256_hex(std::string_view data);

// A manifest body offering `version` at `download_url` with `sha256`.
std::string manifest_body(const std::string& version, const std::string& download_url, const std::string& sha256,
                          const std::string& notes = "Fixes");

// The run's test authority (made on first use) and a folder for its files.
const TestPki& test_authority();

class UpdateServerTest : public ::testing::Test {
protected:
    // A client with the short time-out the slow-server tests need.
    HttpsOpener opener_with_timeout(std::chrono::milliseconds timeout) const {
        return HttpsOpener({test_authority().ca_file(), timeout});
    }

    TestServer server{test_authority().server_identity()};
    HttpsOpener opener{{test_authority().ca_file(), std::chrono::milliseconds(5000)}};
    TempDir folder;
};

}  // namespace tolvane::test
