/*
 * Hashes data with one Windows CNG hash object and writes the result as hexadecimal text. The
 * constructor opens the algorithm and creates the hash, update() feeds it, and hex_digest()
 * finishes it, after which it takes no more data.
 */
#include <windows.h>
#include <bcrypt.h>

#include <array>
#include <limits>

#include "common/errors.hpp"
#include "update/platform/sha256.hpp"

namespace tolvane {

struct Sha256::State {
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    BCRYPT_HASH_HANDLE hash = nullptr;
    // The hash goes before the provider it came from. Either may be null when the constructor
    // failed halfway.
    ~State() {
        if (hash) BCryptDestroyHash(hash);
        if (algorithm) BCryptCloseAlgorithmProvider(algorithm, 0);
    }
};

Sha256::Sha256() : state_(std::make_unique<State>()) {
    if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&state_->algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0)) ||
        !BCRYPT_SUCCESS(BCryptCreateHash(state_->algorithm, &state_->hash, nullptr, 0, nullptr, 0, 0)))
        throw RuntimeError("SHA-256 is not available");
}

Sha256::~Sha256() = default;

void Sha256::update(std::string_view data) {
    // CNG takes a 32-bit length, so longer data goes in pieces: 5000000000 bytes are hashed as
    // 4294967295 and then 705032705.
    constexpr std::size_t most = std::numeric_limits<ULONG>::max();
    while (!data.empty()) {
        const std::size_t piece = data.size() < most ? data.size() : most;
        auto* bytes = reinterpret_cast<PUCHAR>(const_cast<char*>(data.data()));
        if (!BCRYPT_SUCCESS(BCryptHashData(state_->hash, bytes, static_cast<ULONG>(piece), 0)))
            throw RuntimeError("SHA-256 failed");
        data.remove_prefix(piece);
    }
}

std::string Sha256::hex_digest() {
    std::array<UCHAR, 32> digest{};
    if (!BCRYPT_SUCCESS(BCryptFinishHash(state_->hash, digest.data(), static_cast<ULONG>(digest.size()), 0)))
        throw RuntimeError("SHA-256 failed");
    static constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    for (const UCHAR byte : digest) {
        // The high half comes first: 0xA7 gives "a7".
        hex += digits[byte >> 4];
        hex += digits[byte & 0x0F];
    }
    return hex;
}

}  // namespace tolvane
