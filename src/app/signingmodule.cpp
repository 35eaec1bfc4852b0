// The entry of kesp-signing.so: the certificate dialog and the signing behind it, loaded
// by the program with its first signing.
#include "certificatedialog.h"
#include "signing.h"
#include "signingparts.h"

namespace {

using namespace kesp;

std::unique_ptr<xml::EnvelopeWriter> chooseKey(QWidget *parent, Dialogs &boxes)
{
    return xml::envelopeWriter(app::CertificateDialog::choose(parent, boxes));
}

const app::SigningParts kParts{&chooseKey};

} // namespace

extern "C" Q_DECL_EXPORT const kesp::app::SigningParts *kesp_signing_parts()
{
    return &kParts;
}
