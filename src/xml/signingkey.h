#pragma once

#include <openssl/types.h>

#include <vector>

namespace kesp::xml {

// A private key ready to sign, with its certificate and the certificates that may
// complete its chain. Tokens and PKCS#12 files both give one.
class SigningKey
{
public:
    virtual ~SigningKey() = default;
    virtual X509 *certificate() const = 0;
    // Operations on this key run where the key lives (the token, or memory).
    virtual EVP_PKEY *privateKey() const = 0;
    // Other certificates found beside the key: intermediates, perhaps the root.
    virtual std::vector<X509 *> otherCertificates() const = 0;
};

} // namespace kesp::xml
