#pragma once

#include "signingkey.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace kesp::xml {

// Opens a PKCS#12 file (.p12, .pfx) with its password. Throws SigningError:
// Unreadable when the file cannot be read or is no PKCS#12 file, WrongPin for a
// wrong password, NoKey when it holds no key with its certificate.
std::unique_ptr<SigningKey> openPkcs12(const QString &path, const QByteArray &password);

} // namespace kesp::xml
