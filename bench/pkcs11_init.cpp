// The floor under any signing on a PKCS#11 module: the process loads the module, starts
// it and stops it, and does nothing else. Run beside "kesp-cli sign" (sign_tokens.sh), it
// tells what the module's own start costs (SoftHSM2 reads every token's files in
// C_Initialize) from what the program adds.
//
//   pkcs11_init MODULE.so
#include <p11-kit/pkcs11.h>

#include <cstdio>

#include <dlfcn.h>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fputs("usage: pkcs11_init MODULE.so\n", stderr);
        return 2;
    }
    void *module = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 2;
    }
    auto getList = reinterpret_cast<CK_C_GetFunctionList>(dlsym(module, "C_GetFunctionList"));
    CK_FUNCTION_LIST *f = nullptr;
    if (!getList || getList(&f) != CKR_OK || !f) {
        std::fputs("not a PKCS#11 module\n", stderr);
        return 2;
    }
    CK_C_INITIALIZE_ARGS args{};
    args.flags = CKF_OS_LOCKING_OK;
    const CK_RV rv = f->C_Initialize(&args);
    if (rv != CKR_OK) {
        std::fprintf(stderr, "C_Initialize: 0x%08lx\n", static_cast<unsigned long>(rv));
        return 1;
    }
    f->C_Finalize(nullptr);
    return 0;
}
