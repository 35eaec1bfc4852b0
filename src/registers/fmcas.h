#pragma once

#include "registerwindow.h"

namespace kesp::registers {

// The register of chemical agents by CAS number.
class TfmCAS : public RegisterWindow
{
    Q_OBJECT
public:
    explicit TfmCAS(QWidget *parent = nullptr, Build build = Build::Now);
    ~TfmCAS() override;

    static RegisterDef definition();
};

// The process-wide window; null before start-up made it.
TfmCAS *fmCAS();

} // namespace kesp::registers
