#pragma once

#include <dlfcn.h>

namespace kesp::storage {

// A function of libpq, from the library Qt's driver loaded: the program does not link it,
// so that it runs without it where no server is used. Null while no driver has loaded it.
inline void *libpqFunction(const char *name)
{
    void *lib = dlopen("libpq.so.5", RTLD_NOW | RTLD_NOLOAD);
    return lib ? dlsym(lib, name) : nullptr;
}

// Sets f to libpq's function of that name; false when there is none.
template<class F> bool takeLibpqFunction(F &f, const char *name)
{
    f = reinterpret_cast<F>(libpqFunction(name));
    return f != nullptr;
}

} // namespace kesp::storage
