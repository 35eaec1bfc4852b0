// Speed of making and checking an envelope in memory, for files of the sizes a
// declaration's XML reaches and beyond. The key is an RSA-2048 key in memory, so
// this measures the envelope's own work; a token adds its login and its signature.

#include "signing.h"
#include "signingkey.h"

#include <openssl/evp.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <benchmark/benchmark.h>

namespace {

using namespace kesp::xml;

// Supplies a private key and a self-signed certificate generated in memory. Both are owned by the
// object and freed in its destructor.
class MemoryKey : public SigningKey
{
public:
    MemoryKey()
    {
        m_key = EVP_RSA_gen(2048);
        m_cert = X509_new();
        X509_set_version(m_cert, X509_VERSION_3);
        ASN1_INTEGER_set(X509_get_serialNumber(m_cert), 1);
        // Valid from one hour in the past to one year ahead, so a small clock difference does not
        // make the certificate not yet valid.
        X509_gmtime_adj(X509_getm_notBefore(m_cert), -3600);
        X509_gmtime_adj(X509_getm_notAfter(m_cert), 3600L * 24 * 365);
        X509_NAME *name = X509_get_subject_name(m_cert);
        X509_NAME_add_entry_by_txt(name,
                                   "CN",
                                   MBSTRING_UTF8,
                                   reinterpret_cast<const unsigned char *>("Бенчмарк"),
                                   -1,
                                   -1,
                                   0);
        // The issuer name is set to the subject name, so the certificate is self-issued.
        X509_set_issuer_name(m_cert, name);
        X509_set_pubkey(m_cert, m_key);
        // Self-issued but not a CA: an end entity that may sign.
        X509V3_CTX ctx;
        // Issuer and subject are both this certificate, which extensions need when they are built.
        X509V3_set_ctx(&ctx, m_cert, m_cert, nullptr, nullptr, 0);
        for (const char *ext : {"critical,digitalSignature,nonRepudiation"}) {
            X509_EXTENSION *e = X509V3_EXT_conf_nid(nullptr, &ctx, NID_key_usage, ext);
            X509_add_ext(m_cert, e, -1);
            X509_EXTENSION_free(e);
        }
        X509_EXTENSION *bc = X509V3_EXT_conf_nid(nullptr, &ctx, NID_basic_constraints, "CA:FALSE");
        X509_add_ext(m_cert, bc, -1);
        X509_EXTENSION_free(bc);
        // Signing comes last, after all fields and extensions are set, so that the signature
        // covers them.
        X509_sign(m_cert, m_key, EVP_sha256());
    }
    ~MemoryKey() override
    {
        X509_free(m_cert);
        EVP_PKEY_free(m_key);
    }
    X509 *certificate() const override { return m_cert; }
    EVP_PKEY *privateKey() const override { return m_key; }
    // An empty chain, since no other certificate exists.
    std::vector<X509 *> otherCertificates() const override { return {}; }

private:
    EVP_PKEY *m_key = nullptr;
    X509 *m_cert = nullptr;
};

const MemoryKey &key()
{
    // Generated once on first use, outside every timed loop, and shared by both benchmarks.
    static const MemoryKey k;
    return k;
}

std::string content(std::size_t size)
{
    // The buffer is exactly `size` bytes, filled with a repeating XML-like pattern, so only its
    // length changes between arguments.
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = "<DEKLARACIA>Тест</DEKLARACIA>\r\n"[i % 33];
    return bytes;
}

void BM_SignContent(benchmark::State &state)
{
    const std::string bytes = content(std::size_t(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(signContent(bytes, key()));
    // Bytes processed are iterations times the input size. For example, 10 iterations at 1 MiB
    // report 10 MiB.
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
// The three sizes are 64 KiB (65,536 bytes), 1 MiB and 8 MiB.
BENCHMARK(BM_SignContent)->Arg(64 << 10)->Arg(1 << 20)->Arg(8 << 20)->Unit(benchmark::kMillisecond);

void BM_VerifyEnvelope(benchmark::State &state)
{
    // The envelope is made once per size, before timing, so only checking is measured.
    const std::string der = signContent(content(std::size_t(state.range(0))), key());
    for (auto _ : state) {
        const EnvelopeCheck check = verifyEnvelope(der);
        // An envelope that cannot be read marks the run as an error, but the loop still completes.
        if (!check.readable)
            state.SkipWithError("the envelope does not read back");
        benchmark::DoNotOptimize(check.valid);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_VerifyEnvelope)
    ->Arg(64 << 10)
    ->Arg(1 << 20)
    ->Arg(8 << 20)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
