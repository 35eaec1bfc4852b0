#pragma once

#include "signingkey.h"

#include <memory>
#include <string>

namespace kesp::xml {

// Opens a PKCS#12 file (path and password in UTF-8) (.p12, .pfx). Throws SigningError:
// Unreadable when the file cannot be read or is no PKCS#12 file, WrongPin for a
// wrong password, NoKey when it holds no key with its certificate.
std::unique_ptr<SigningKey> openPkcs12(const std::string &path, const std::string &password);

} // namespace kesp::xml
