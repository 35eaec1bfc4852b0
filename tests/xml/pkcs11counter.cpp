// A PKCS#11 module for tests that passes every call to a real module (SoftHSM2) and
// lets a test see what a card would: each C_Login is counted (one line appended to
// the file KESP_TEST_LOGIN_LOG names), and the token reports the PIN flags given in
// KESP_TEST_TOKEN_FLAGS, such as "final try" or "locked", which SoftHSM2 never sets.
// A token reported locked refuses the login as a card would.
#include <p11-kit/pkcs11.h>

#include <cstdio>
#include <cstdlib>

#include <dlfcn.h>

namespace {

CK_FUNCTION_LIST g_list;
CK_FUNCTION_LIST *g_real = nullptr;

CK_FLAGS extraFlags()
{
    const char *flags = std::getenv("KESP_TEST_TOKEN_FLAGS");
    return flags ? CK_FLAGS(std::strtoul(flags, nullptr, 0)) : 0;
}

CK_RV initialize(void *args)
{
    const CK_RV rv = g_real->C_Initialize(args);
    // The real module may already be running in this process under its own name.
    return rv == CKR_CRYPTOKI_ALREADY_INITIALIZED ? CKR_OK : rv;
}

CK_RV finalize(void *)
{
    // Left running for whoever else loaded it here; the process ends soon after.
    return CKR_OK;
}

CK_RV tokenInfo(CK_SLOT_ID slot, CK_TOKEN_INFO *info)
{
    const CK_RV rv = g_real->C_GetTokenInfo(slot, info);
    if (rv == CKR_OK)
        info->flags |= extraFlags();
    return rv;
}

CK_RV login(CK_SESSION_HANDLE session, CK_USER_TYPE user, CK_UTF8CHAR *pin, CK_ULONG length)
{
    if (const char *log = std::getenv("KESP_TEST_LOGIN_LOG")) {
        if (std::FILE *f = std::fopen(log, "a")) {
            std::fprintf(f, "login %lu\n", static_cast<unsigned long>(length));
            std::fclose(f);
        }
    }
    if (extraFlags() & CKF_USER_PIN_LOCKED)
        return CKR_PIN_LOCKED;
    return g_real->C_Login(session, user, pin, length);
}

} // namespace

extern "C" __attribute__((visibility("default"))) CK_RV C_GetFunctionList(CK_FUNCTION_LIST **out)
{
    if (!out)
        return CKR_ARGUMENTS_BAD;
    if (!g_real) {
        const char *path = std::getenv("KESP_TEST_REAL_MODULE");
        void *handle = path ? dlopen(path, RTLD_NOW | RTLD_LOCAL) : nullptr;
        auto get = handle ? reinterpret_cast<CK_RV (*)(CK_FUNCTION_LIST **)>(
                                dlsym(handle, "C_GetFunctionList"))
                          : nullptr;
        if (!get || get(&g_real) != CKR_OK || !g_real)
            return CKR_GENERAL_ERROR;
        g_list = *g_real;
        g_list.C_Initialize = initialize;
        g_list.C_Finalize = finalize;
        g_list.C_GetTokenInfo = tokenInfo;
        g_list.C_Login = login;
        g_list.C_GetFunctionList = C_GetFunctionList;
    }
    *out = &g_list;
    return CKR_OK;
}
