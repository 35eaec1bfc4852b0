#pragma once

#include <memory>

class QWidget;

namespace kesp {
class Dialogs;
}

namespace kesp::xml {
class EnvelopeWriter;
}

namespace kesp::app {

// Signing as the windows do it, in a library of its own (kesp-signing.so) with the
// certificate dialog and the crypto, loaded with the first signing: a start that signs
// nothing loads neither OpenSSL nor p11-kit.
struct SigningParts
{
    // The certificate dialog over the user's own store, its message boxes shown through
    // `boxes`: what signs with the key unlocked there, or null when the user cancelled.
    std::unique_ptr<xml::EnvelopeWriter> (*chooseKey)(QWidget *parent, Dialogs &boxes);
};

// The parts, loaded on first use from one of moduleFolders(); null when the library
// cannot be loaded.
const SigningParts *signingParts();

// The certificate dialog of the loaded parts, over the process's dialogs(). Throws
// SigningError when the library cannot be loaded.
std::unique_ptr<xml::EnvelopeWriter> chooseSigningKey(QWidget *parent);

} // namespace kesp::app

// The library's one entry.
extern "C" const kesp::app::SigningParts *kesp_signing_parts();
