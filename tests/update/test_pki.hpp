#pragma once
// A certificate authority and a server certificate for 127.0.0.1, made when a test runs,
// so the client can be told to trust that authority alone.
#include <openssl/types.h>

#include <memory>
#include <string>

namespace tolvane::test {

struct PkeyFree {
    void operator()(EVP_PKEY* key) const;
};
struct X509Free {
    void operator()(X509* certificate) const;
};

struct ServerIdentity {
    std::shared_ptr<X509> certificate;
    std::shared_ptr<EVP_PKEY> key;
};

class TestPki {
public:
    // Writes the authority's certificate as "<name>-ca.pem" in `folder`.
    TestPki(const std::string& folder, const std::string& name);

    const std::string& ca_file() const { return ca_file_; }
    // A certificate for 127.0.0.1 signed by this authority.
    ServerIdentity server_identity() const;

private:
    std::shared_ptr<X509> ca_certificate_;
    std::shared_ptr<EVP_PKEY> ca_key_;
    std::string ca_file_;
};

}  // namespace tolvane::test
