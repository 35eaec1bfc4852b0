#pragma once

#include <cstddef>
#include <string>

namespace kesp::xml {

// An envelope with its content attached, as the bytes around the content: head, the
// content itself, tail. A signed file's envelope is as large as the file; kept in
// these parts, the file is neither copied into the envelope nor read back out of it
// to check it.
struct EnvelopeFrame
{
    std::string head; // up to the content, the header of its OCTET STRING included
    std::string tail; // after the content: certificates and signer infos
};

// The frame that attaches `size` bytes of content to a detached signed-data envelope
// (DER, as OpenSSL encodes it): the same envelope with eContent [0] { OCTET STRING }
// after eContentType and every enclosing length grown to match, in DER. False when
// detached is not a DER signed-data envelope without content, or the framed result
// does not read back whole.
bool frameContent(const std::string &detached, std::size_t size, EnvelopeFrame &frame);

// The size of the head frameContent() gives for `size` bytes of content, when the
// detached envelope is as signContent() makes them (version 1, one digest algorithm
// SHA-256 without parameters, id-data content) and holds `tail` bytes after
// encapContentInfo. Known before the signature is there, so the content can be put in
// its place first.
std::size_t framedHeadSize(std::size_t size, std::size_t tail);

// The whole envelope in one buffer.
std::string joinedEnvelope(const EnvelopeFrame &frame, const std::string &content);

} // namespace kesp::xml
