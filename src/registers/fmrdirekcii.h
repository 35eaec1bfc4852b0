#pragma once

#include "registerwindow.h"

namespace kesp::registers {

// The register of the inspectorate's regional directorates.
class TfmRDirekcii : public RegisterWindow
{
    Q_OBJECT
public:
    explicit TfmRDirekcii(QWidget *parent = nullptr, Build build = Build::Now);
    ~TfmRDirekcii() override;

    static RegisterDef definition();
};

// The process-wide window; null before start-up made it.
TfmRDirekcii *fmRDirekcii();

} // namespace kesp::registers
