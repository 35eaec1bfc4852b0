#include "envelopeframe.h"

#include "fileio.h"

#include <cstring>
#include <limits>

namespace kesp::xml {

namespace {

// One DER header: tag, its own size and the length of what it holds.
struct Tlv
{
    unsigned char tag = 0;
    std::size_t header = 0;
    std::size_t length = 0;
};

// Reads a header from the `readable` bytes at p; what it holds must fit in `room`
// bytes after p (more than are readable when the content lies beyond them). DER only:
// a definite length in its shortest form, low tag numbers.
bool readTlv(const unsigned char *p, std::size_t readable, std::size_t room, Tlv &t)
{
    if (readable < 2 || room < 2 || (p[0] & 0x1f) == 0x1f)
        return false;
    t.tag = p[0];
    t.header = 2;
    t.length = p[1];
    if (p[1] & 0x80) {
        const std::size_t n = p[1] & 0x7f;
        if (n == 0 || n > sizeof(std::size_t) || readable < 2 + n || p[2] == 0)
            return false;
        t.length = 0;
        for (std::size_t i = 0; i < n; ++i)
            t.length = (t.length << 8) | p[2 + i];
        if (t.length < 0x80)
            return false;
        t.header += n;
    }
    return t.header <= room && t.length <= room - t.header;
}

std::string header(unsigned char tag, std::size_t length)
{
    std::string h(1, char(tag));
    if (length < 0x80) {
        h += char(length);
        return h;
    }
    unsigned char bytes[sizeof(std::size_t)];
    int n = 0;
    for (std::size_t l = length; l; l >>= 8)
        bytes[n++] = static_cast<unsigned char>(l & 0xff);
    h += char(0x80 | n);
    while (n)
        h += char(bytes[--n]);
    return h;
}

constexpr unsigned char kSignedData[] = {0x2a, 0x86, 0x48, 0x86, 0xf7, 0x0d, 0x01, 0x07, 0x02};

// Where the parts of a signed-data envelope are, read from its start: `readable` bytes
// are there, `total` is the envelope's whole size.
struct Layout
{
    std::size_t contentInfo = 0; // header of ContentInfo
    std::size_t typeEnd = 0;     // after contentType
    std::size_t signedDataBody = 0;
    std::size_t encap = 0; // encapContentInfo
    Tlv encapTlv;
    std::size_t eContentType = 0; // after the encapContentInfo header
    std::size_t eContentTypeEnd = 0;
};

bool readLayout(const unsigned char *d, std::size_t readable, std::size_t total, Layout &l)
{
    const auto next = [&](std::size_t at, unsigned char tag, Tlv &t) {
        return at < readable && readTlv(d + at, readable - at, total - at, t) && t.tag == tag;
    };
    Tlv t;
    if (!next(0, 0x30, t) || t.header + t.length != total)
        return false;
    l.contentInfo = t.header;
    if (!next(l.contentInfo, 0x06, t) || t.length != sizeof kSignedData ||
        l.contentInfo + t.header + t.length > readable ||
        std::memcmp(d + l.contentInfo + t.header, kSignedData, sizeof kSignedData))
        return false;
    l.typeEnd = l.contentInfo + t.header + t.length;
    if (!next(l.typeEnd, 0xa0, t) || l.typeEnd + t.header + t.length != total)
        return false;
    const std::size_t signedData = l.typeEnd + t.header;
    if (!next(signedData, 0x30, t) || signedData + t.header + t.length != total)
        return false;
    l.signedDataBody = signedData + t.header;
    std::size_t at = l.signedDataBody;
    for (const unsigned char tag : {0x02, 0x31}) { // version, digestAlgorithms
        if (!next(at, tag, t))
            return false;
        at += t.header + t.length;
    }
    l.encap = at;
    if (!next(l.encap, 0x30, l.encapTlv))
        return false;
    l.eContentType = l.encap + l.encapTlv.header;
    if (!next(l.eContentType, 0x06, t))
        return false;
    l.eContentTypeEnd = l.eContentType + t.header + t.length;
    return l.eContentTypeEnd <= readable;
}

// What follows encapContentInfo (certificates, CRLs, signer infos) fills the bytes
// exactly, the signer infos last.
bool readsToEnd(const unsigned char *d, std::size_t size)
{
    std::size_t at = 0;
    unsigned char last = 0;
    while (at < size) {
        Tlv t;
        if (!readTlv(d + at, size - at, size - at, t))
            return false;
        last = t.tag;
        at += t.header + t.length;
    }
    return at == size && last == 0x31;
}

// The framed envelope read back from its own bytes: the head's headers must lead to
// an OCTET STRING of `size` bytes that ends the head, inside encapContentInfo.
bool readsBack(const EnvelopeFrame &frame, std::size_t size)
{
    const auto *h = reinterpret_cast<const unsigned char *>(frame.head.data());
    const std::size_t total = frame.head.size() + size + frame.tail.size();
    Layout l;
    if (!readLayout(h, frame.head.size(), total, l) ||
        l.encap + l.encapTlv.header + l.encapTlv.length != frame.head.size() + size)
        return false;
    Tlv e;
    Tlv octets;
    const std::size_t at = l.eContentTypeEnd;
    if (!readTlv(h + at, frame.head.size() - at, total - at, e) || e.tag != 0xa0 ||
        at + e.header + e.length != frame.head.size() + size)
        return false;
    const std::size_t o = at + e.header;
    return readTlv(h + o, frame.head.size() - o, total - o, octets) && octets.tag == 0x04 &&
           octets.length == size && o + octets.header == frame.head.size() &&
           readsToEnd(reinterpret_cast<const unsigned char *>(frame.tail.data()),
                      frame.tail.size());
}

} // namespace

bool frameContent(const std::string &detached, std::size_t size, EnvelopeFrame &frame)
{
    if (size > std::numeric_limits<std::size_t>::max() / 4)
        return false;
    const auto *d = reinterpret_cast<const unsigned char *>(detached.data());
    Layout l;
    // Detached: encapContentInfo holds eContentType and nothing else.
    if (!readLayout(d, detached.size(), detached.size(), l) ||
        l.eContentTypeEnd != l.encap + l.encapTlv.header + l.encapTlv.length)
        return false;
    const std::size_t encapEnd = l.eContentTypeEnd;
    if (!readsToEnd(d + encapEnd, detached.size() - encapEnd))
        return false;

    // Every enclosing length grows by what is inserted, and by its own header's growth.
    const std::string octets = header(0x04, size);
    const std::size_t eContent = octets.size() + size;
    const std::string explicitContent = header(0xa0, eContent);
    const std::size_t encapLength = l.encapTlv.length + explicitContent.size() + eContent;
    const std::string encapHeader = header(0x30, encapLength);
    const std::size_t signedDataLength = (l.encap - l.signedDataBody) + encapHeader.size() +
                                         encapLength + (detached.size() - encapEnd);
    const std::string signedDataHeader = header(0x30, signedDataLength);
    const std::size_t explicitLength = signedDataHeader.size() + signedDataLength;
    const std::string explicitHeader = header(0xa0, explicitLength);
    const std::size_t contentInfoLength =
        (l.typeEnd - l.contentInfo) + explicitHeader.size() + explicitLength;

    frame.head = header(0x30, contentInfoLength);
    frame.head.append(detached, l.contentInfo, l.typeEnd - l.contentInfo);
    frame.head += explicitHeader;
    frame.head += signedDataHeader;
    frame.head.append(detached, l.signedDataBody, l.encap - l.signedDataBody);
    frame.head += encapHeader;
    frame.head.append(detached, l.eContentType, encapEnd - l.eContentType);
    frame.head += explicitContent;
    frame.head += octets;
    frame.tail.assign(detached, encapEnd, std::string::npos);
    return readsBack(frame, size);
}

std::size_t framedHeadSize(std::size_t size, std::size_t tail)
{
    // version (02 01 01) and digestAlgorithms (31 0d 30 0b, the SHA-256 OID); an OID's
    // whole TLV for signed-data and for id-data.
    constexpr std::size_t kVersionAndDigests = 3 + 15;
    constexpr std::size_t kOid = 11;
    const auto headerSize = [](std::size_t length) { return header(0, length).size(); };
    const std::size_t octets = headerSize(size);
    const std::size_t eContent = octets + size;
    const std::size_t explicitContent = headerSize(eContent);
    const std::size_t encapLength = kOid + explicitContent + eContent;
    const std::size_t encapHeader = headerSize(encapLength);
    const std::size_t signedDataLength = kVersionAndDigests + encapHeader + encapLength + tail;
    const std::size_t signedDataHeader = headerSize(signedDataLength);
    const std::size_t explicitLength = signedDataHeader + signedDataLength;
    const std::size_t explicitHeader = headerSize(explicitLength);
    const std::size_t contentInfoLength = kOid + explicitHeader + explicitLength;
    return headerSize(contentInfoLength) + kOid + explicitHeader + signedDataHeader +
           kVersionAndDigests + encapHeader + kOid + explicitContent + octets;
}

std::string joinedEnvelope(const EnvelopeFrame &frame, const std::string &content)
{
    std::string der;
    resizeMapped(der, frame.head.size() + content.size() + frame.tail.size());
    char *p = der.data();
    std::memcpy(p, frame.head.data(), frame.head.size());
    p += frame.head.size();
    if (!content.empty())
        std::memcpy(p, content.data(), content.size());
    p += content.size();
    std::memcpy(p, frame.tail.data(), frame.tail.size());
    return der;
}

} // namespace kesp::xml
