/*
 * Finds p11-kit at run time with dlopen and binds, through dlsym, each entry point that
 * P11KitLibrary names. The result is made once and kept in a function-local static, so every call
 * of p11Kit returns the same pointer, or null when the library or any of its symbols is missing.
 */
#include "p11kitlibrary.h"

#include <type_traits>

#include <dlfcn.h>

namespace kesp::xml {

const P11KitLibrary *p11Kit()
{
    // The lambda runs on the first call only, and C++ makes that start thread-safe; a failed
    // attempt is remembered as null and is not tried again.
    static const P11KitLibrary *const library = []() -> const P11KitLibrary * {
        void *handle = dlopen("libp11-kit.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            return nullptr;
        // Static, so the pointer returned outlives the lambda that fills it.
        static P11KitLibrary l;
        bool complete = true;
        const auto bind = [&](auto &function, const char *name) {
            function =
                reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(handle, name));
            // One missing symbol marks the set incomplete, but binding still goes on for the rest.
            complete = complete && function;
        };
        bind(l.modulesLoad, "p11_kit_modules_load");
        bind(l.modulesInitialize, "p11_kit_modules_initialize");
        bind(l.modulesFinalize, "p11_kit_modules_finalize");
        bind(l.modulesRelease, "p11_kit_modules_release");
        bind(l.moduleGetFlags, "p11_kit_module_get_flags");
        bind(l.moduleGetFilename, "p11_kit_module_get_filename");
        bind(l.moduleLoad, "p11_kit_module_load");
        bind(l.moduleInitialize, "p11_kit_module_initialize");
        bind(l.moduleFinalize, "p11_kit_module_finalize");
        bind(l.moduleRelease, "p11_kit_module_release");
        if (!complete) {
            dlclose(handle);
            return nullptr;
        }
        // Kept loaded: modules it gave may be in use until the process ends.
        return &l;
    }();
    return library;
}

} // namespace kesp::xml
