#pragma once

#include <stdexcept>
#include <string>

namespace kesp::xml {

// A signing that cannot go on. The window shows its one failure text whatever the
// kind; the kind lets the certificate dialog and the command-line tool say more.
// The message is UTF-8.
class SigningError : public std::runtime_error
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
        EmptyPin,    // no PIN was given: refused before the token sees it
        FinalTry,    // one try is left and the user has not confirmed it
        Ambiguous,   // several certificates could sign and none was chosen
    };

    SigningError(Kind kind, const std::string &message)
        : std::runtime_error(message)
        , m_kind(kind)
    {
    }
    Kind kind() const { return m_kind; }
    std::string message() const { return what(); }

private:
    Kind m_kind;
};

} // namespace kesp::xml
