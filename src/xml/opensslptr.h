#pragma once

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/cms.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>
#include <string>

namespace kesp::xml {

// Owning handles for the OpenSSL objects used here.
template<typename T, void (*Free)(T *)> struct OsslDeleter
{
    void operator()(T *p) const { Free(p); }
};
template<typename T, void (*Free)(T *)> using OsslPtr = std::unique_ptr<T, OsslDeleter<T, Free>>;

using X509Ptr = OsslPtr<X509, X509_free>;
using EvpPkeyPtr = OsslPtr<EVP_PKEY, EVP_PKEY_free>;
using BioPtr = OsslPtr<BIO, BIO_free_all>;
using CmsPtr = OsslPtr<CMS_ContentInfo, CMS_ContentInfo_free>;
using X509StorePtr = OsslPtr<X509_STORE, X509_STORE_free>;
using X509StoreCtxPtr = OsslPtr<X509_STORE_CTX, X509_STORE_CTX_free>;

inline void freeX509Stack(STACK_OF(X509) * s)
{
    sk_X509_pop_free(s, X509_free);
}
using X509StackPtr = OsslPtr<STACK_OF(X509), freeX509Stack>;
using BnPtr = OsslPtr<BIGNUM, BN_free>;

// The certificate in DER, or null when the bytes are none.
X509Ptr x509FromDer(const std::string &der);
std::string x509ToDer(X509 *cert);
// The text of the last OpenSSL errors, and the queue emptied.
std::string takeOpenSslErrors();

} // namespace kesp::xml
