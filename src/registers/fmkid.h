#pragma once

#include "registerwindow.h"

namespace kesp::registers {

// The register of economic activities (КИД 2008).
class TfmKid : public RegisterWindow
{
    Q_OBJECT
public:
    explicit TfmKid(QWidget *parent = nullptr, Build build = Build::Now);
    ~TfmKid() override;

    static RegisterDef definition();
};

// The process-wide window; null before start-up made it.
TfmKid *fmKid();

} // namespace kesp::registers
