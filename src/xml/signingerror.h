#pragma once

#include "errors.h"

namespace kesp::xml {

// A signing that cannot go on. The window shows its one failure text whatever the
// kind; the kind lets the certificate dialog and the command-line tool say more.
class SigningError : public Error
{
public:
    enum class Kind {
        Failed,      // anything else: the library, the module, the token
        WrongPin,    // the PIN or password was refused
        PinLocked,   // the token refuses every further try
        NoKey,       // the certificate has no private key beside it
        Unusable,    // expired, not yet valid, or not meant for signing
        Unreadable,  // the file to sign cannot be read
        Unwritable,  // the envelope cannot be written
        NotVerified, // the envelope made does not pass its own check
    };

    SigningError(Kind kind, const QString &message)
        : Error(message)
        , m_kind(kind)
    {
    }
    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};

} // namespace kesp::xml
