/*
 * Encodes and decodes standard Base64 with OpenSSL's EVP block calls. Decoding checks the text
 * first: it drops up to two trailing '=', refuses any other character outside the alphabet, then
 * pads again to a multiple of four before OpenSSL sees it.
 */
#include "base64.h"

#include <openssl/evp.h>

namespace kesp::xml {

std::string toBase64(const std::string &bytes)
{
    // Four characters for each started group of three bytes, plus one for the NUL that
    // EVP_EncodeBlock writes; 4 bytes take 8 characters, so 9 are allocated.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char *>(out.data()),
                                  reinterpret_cast<const unsigned char *>(bytes.data()),
                                  int(bytes.size()));
    out.resize(n > 0 ? std::size_t(n) : 0);
    return out;
}

std::optional<std::string> fromBase64(const std::string &text)
{
    std::string padded = text;
    std::size_t data = padded.size();
    while (data > 0 && padded[data - 1] == '=')
        --data;
    if (padded.size() - data > 2)
        return std::nullopt;
    for (std::size_t i = 0; i < data; ++i) {
        const char c = padded[i];
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
              c == '+' || c == '/'))
            return std::nullopt;
    }
    padded.resize(data);
    // One leftover character holds only six bits, less than a byte, so no padding can make it
    // decode; two or three leftovers give 1 or 2 bytes.
    if (data % 4 == 1)
        return std::nullopt;
    while (padded.size() % 4)
        padded += '=';
    std::string out(3 * (padded.size() / 4) + 1, '\0');
    const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char *>(out.data()),
                                  reinterpret_cast<const unsigned char *>(padded.data()),
                                  int(padded.size()));
    if (n < 0)
        return std::nullopt;
    // EVP_DecodeBlock counts the padding as bytes.
    out.resize(std::size_t(n) - (padded.size() - data));
    return out;
}

} // namespace kesp::xml
