/*
 * Builds the CasEditDialog for P2_11_CAS and keeps the latest constructed instance in a file-level
 * pointer that fmCAS11Edit returns.
 */
#include "fmcas11edit.h"

namespace kesp::declaration {

namespace {
TfmCAS11Edit *g_form = nullptr;
}

TfmCAS11Edit *fmCAS11Edit()
{
    return g_form;
}

TfmCAS11Edit::TfmCAS11Edit(QWidget *parent, Build build)
    : CasEditDialog(QStringLiteral("P2_11_CAS"), parent, build)
{
    setObjectName(QStringLiteral("fmCAS11Edit"));
    g_form = this;
}

TfmCAS11Edit::~TfmCAS11Edit()
{
    if (g_form == this)
        g_form = nullptr;
}

} // namespace kesp::declaration
