#pragma once

#include "fmcas.h"
#include "fmgradove.h"
#include "fmkid.h"
#include "fmrdirekcii.h"
#include "registerwindow.h"

#include <QList>

#include <memory>

namespace kesp::test {

// The four reference registers over the file open at the time, as the register tests
// use them: made together, found by name, closed after each test, gone together.
struct RegisterWindows
{
    std::unique_ptr<registers::TfmKid> kid;
    std::unique_ptr<registers::TfmCAS> cas;
    std::unique_ptr<registers::TfmGradove> gradove;
    std::unique_ptr<registers::TfmRDirekcii> direkcii;

    void make()
    {
        kid = std::make_unique<registers::TfmKid>();
        cas = std::make_unique<registers::TfmCAS>();
        gradove = std::make_unique<registers::TfmGradove>();
        direkcii = std::make_unique<registers::TfmRDirekcii>();
    }
    QList<registers::RegisterWindow *> all() const
    {
        return {kid.get(), cas.get(), gradove.get(), direkcii.get()};
    }
    registers::RegisterWindow *byName(const QString &name) const
    {
        for (registers::RegisterWindow *w : all())
            if (w->objectName() == name)
                return w;
        return nullptr;
    }
    void closeShown() const
    {
        for (registers::RegisterWindow *w : all())
            if (w->isVisible())
                w->reject();
    }
    void destroy()
    {
        kid.reset();
        cas.reset();
        gradove.reset();
        direkcii.reset();
    }
};

} // namespace kesp::test
