#pragma once

#include <string>

namespace kesp::xml {

// Signs contents into envelopes with one key, unlocked once: what a run over many files
// holds between its one PIN and its last file. Made where the signing code is loaded, so
// that what only drives a run links no crypto.
class EnvelopeWriter
{
public:
    virtual ~EnvelopeWriter() = default;
    // Signs the content and writes the envelope through a temporary file renamed over
    // the target: a failure leaves no file and an earlier envelope as it was. Throws
    // SigningError.
    virtual void write(const std::string &content, const std::string &target) const = 0;
};

} // namespace kesp::xml
