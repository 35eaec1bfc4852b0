/*
 * Loads the signing library on demand and turns a failed load into a SigningError for callers that
 * need a key.
 */
#include "signingparts.h"

#include "dialogs.h"
#include "envelopewriter.h"
#include "modules.h"
#include "signingerror.h"

namespace kesp::app {

const SigningParts *signingParts()
{
    // A static local loads once; a null result is kept too, so a failed load is never retried.
    static const SigningParts *parts =
        moduleParts<SigningParts>(QStringLiteral("kesp-signing.so"), "kesp_signing_parts");
    return parts;
}

std::unique_ptr<xml::EnvelopeWriter> chooseSigningKey(QWidget *parent)
{
    const SigningParts *parts = signingParts();
    if (!parts)
        throw xml::SigningError(xml::SigningError::Kind::Failed,
                                "Модулът за подписване kesp-signing.so липсва или не може да "
                                "бъде зареден. Инсталирайте програмата отново.");
    return parts->chooseKey(parent, dialogs());
}

} // namespace kesp::app
