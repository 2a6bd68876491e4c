#pragma once
// SHA-256 over data fed in pieces, from the platform's cryptography library.
#include <memory>
#include <string>
#include <string_view>

namespace tolvane {

class Sha256 {
public:
    Sha256();  // raises RuntimeError when the library cannot provide the digest
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void update(std::string_view data);
    // The digest as 64 lower-case hexadecimal digits; call once, after the last update.
    std::string hex_digest();

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace tolvane
