#pragma once

#include <p11-kit/p11-kit.h>

namespace kesp::xml {

// The part of p11-kit this program calls. The library is loaded the first time the
// modules it knows are asked for, so that signing with a module file named on the
// command line does not load it at all.
struct P11KitLibrary
{
    decltype(&p11_kit_modules_load) modulesLoad = nullptr;
    decltype(&p11_kit_modules_initialize) modulesInitialize = nullptr;
    decltype(&p11_kit_modules_finalize) modulesFinalize = nullptr;
    decltype(&p11_kit_modules_release) modulesRelease = nullptr;
    decltype(&p11_kit_module_get_flags) moduleGetFlags = nullptr;
    decltype(&p11_kit_module_get_filename) moduleGetFilename = nullptr;
    decltype(&p11_kit_module_load) moduleLoad = nullptr;
    decltype(&p11_kit_module_initialize) moduleInitialize = nullptr;
    decltype(&p11_kit_module_finalize) moduleFinalize = nullptr;
    decltype(&p11_kit_module_release) moduleRelease = nullptr;
};

// p11-kit, loaded once and kept; null when the system has no usable p11-kit.
const P11KitLibrary *p11Kit();

} // namespace kesp::xml
