/*
 * Makes throwaway P-256 keys and X.509 certificates with OpenSSL. The constructor creates a
 * self-signed authority and writes its certificate, not its key, to a PEM file for a client to
 * trust. server_identity() then signs a fresh server key with the authority's key, which is held
 * in memory. Both go through new_certificate, and a failed check() throws std::runtime_error.
 */
#include "test_pki.hpp"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <stdexcept>

namespace tolvane::test {

void PkeyFree::operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
void X509Free::operator()(X509* certificate) const { X509_free(certificate); }

namespace {

void check(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string("test certificate: ") + what);
}

std::shared_ptr<EVP_PKEY> new_key() {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    check(key != nullptr, "key generation");
    return {key, PkeyFree()};
}

void add_extension(X509* certificate, X509V3_CTX& context, int nid, const char* value) {
    // Text values such as "hash" and "keyid" are worked out from the certificates in `context`, so
    // those must already hold their keys.
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    check(extension != nullptr && X509_add_ext(certificate, extension, -1) == 1, "extension");
    // X509_add_ext stored a copy, so this one is still ours to free.
    X509_EXTENSION_free(extension);
}

// A certificate for `key` named `common_name`; self-signed when `issuer` is null.
std::shared_ptr<X509> new_certificate(EVP_PKEY* key, const char* common_name, X509* issuer, EVP_PKEY* issuer_key,
                                      bool authority, long serial) {
    std::shared_ptr<X509> owned(X509_new(), X509Free());
    X509* certificate = owned.get();
    check(certificate != nullptr, "allocation");
    // The field counts from zero: 2 means version 3, the version that allows extensions.
    X509_set_version(certificate, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), serial);
    // Valid from an hour ago, which leaves room for small clock differences, until seven days from
    // now.
    X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate), 7 * 24 * 3600);
    X509_set_pubkey(certificate, key);
    X509_NAME* name = X509_get_subject_name(certificate);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(common_name), -1, -1,
                               0);
    X509_set_issuer_name(certificate, issuer ? X509_get_subject_name(issuer) : name);

    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer ? issuer : certificate, certificate, nullptr, nullptr, 0);
    // Hashes the public key set above. The authority needs this identifier because "keyid" below
    // copies it into the server certificate.
    add_extension(certificate, context, NID_subject_key_identifier, "hash");
    if (authority) {
        add_extension(certificate, context, NID_basic_constraints, "critical,CA:TRUE");
        add_extension(certificate, context, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        add_extension(certificate, context, NID_basic_constraints, "critical,CA:FALSE");
        add_extension(certificate, context, NID_authority_key_identifier, "keyid");
        add_extension(certificate, context, NID_key_usage, "critical,digitalSignature");
        add_extension(certificate, context, NID_ext_key_usage, "serverAuth");
        // Clients match an IP address against this entry, so the common name alone would not do.
        add_extension(certificate, context, NID_subject_alt_name, "IP:127.0.0.1");
    }
    // Comes last because the signature covers all the fields and extensions above. X509_sign
    // returns the signature's size, hence the test for more than 0.
    check(X509_sign(certificate, issuer_key ? issuer_key : key, EVP_sha256()) > 0, "signing");
    return owned;
}

}  // namespace

TestPki::TestPki(const std::string& folder, const std::string& name) : ca_key_(new_key()) {
    // Null issuer and issuer key make the certificate its own issuer, signed with its own key.
    ca_certificate_ = new_certificate(ca_key_.get(), (name + " test authority").c_str(), nullptr, nullptr, true, 1);
    ca_file_ = folder + "/" + name + "-ca.pem";
    std::FILE* file = std::fopen(ca_file_.c_str(), "wb");
    check(file != nullptr, "writing the authority");
    const bool written = PEM_write_X509(file, ca_certificate_.get()) == 1;
    // fclose stands first so that the file is closed even after a failed write; it also reports
    // data that could not be flushed.
    check(std::fclose(file) == 0 && written, "writing the authority");
}

ServerIdentity TestPki::server_identity() const {
    auto key = new_key();
    // Each call makes a new key and certificate, but all chain to the one authority in ca_file().
    auto certificate = new_certificate(key.get(), "127.0.0.1", ca_certificate_.get(), ca_key_.get(), false, 2);
    return {std::move(certificate), std::move(key)};
}

}  // namespace tolvane::test
