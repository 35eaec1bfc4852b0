#pragma once

#include "registerwindow.h"

namespace kesp::registers {

// The register of settlements (ЕКАТТЕ) with their municipality and district.
class TfmGradove : public RegisterWindow
{
    Q_OBJECT
public:
    explicit TfmGradove(QWidget *parent = nullptr, Build build = Build::Now);
    ~TfmGradove() override;

    static RegisterDef definition();
};

// The process-wide window; null before start-up made it.
TfmGradove *fmGradove();

} // namespace kesp::registers
