/*
 * Computes SHA-256 in an OpenSSL digest context that the constructor prepares and update() feeds.
 * hex_digest() finalises the context, so it has to be the last call.
 */
#include <openssl/evp.h>

#include <array>

#include "common/errors.hpp"
#include "update/platform/sha256.hpp"

namespace tolvane {

struct Sha256::State {
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    // EVP_MD_CTX_free accepts null, so a failed creation needs no test here.
    ~State() { EVP_MD_CTX_free(context); }
};

Sha256::Sha256() : state_(std::make_unique<State>()) {
    if (!state_->context || EVP_DigestInit_ex(state_->context, EVP_sha256(), nullptr) != 1)
        throw RuntimeError("SHA-256 is not available");
}

Sha256::~Sha256() = default;

void Sha256::update(std::string_view data) {
    if (EVP_DigestUpdate(state_->context, data.data(), data.size()) != 1) throw RuntimeError("SHA-256 failed");
}

std::string Sha256::hex_digest() {
    // The buffer has room for OpenSSL's largest digest; `length` receives the bytes really
    // written, 32 here.
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(state_->context, digest.data(), &length) != 1) throw RuntimeError("SHA-256 failed");
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        hex += kDigits[digest[i] >> 4];
        hex += kDigits[digest[i] & 0x0F];
    }
    return hex;
}

}  // namespace tolvane
