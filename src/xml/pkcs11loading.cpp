// Loading and starting PKCS#11 modules: through p11-kit, or straight from a file.
#include "pkcs11module.h"

#include "p11kitlibrary.h"
#include "signingerror.h"

#include <p11-kit/pkcs11.h>

#include <cstdlib>
#include <filesystem>

#include <dlfcn.h>

namespace kesp::xml {

// Keeps the modules loaded and initialised while anything uses them.
struct Pkcs11Module::Owner
{
    const P11KitLibrary *kit = nullptr;
    CK_FUNCTION_LIST **registered = nullptr;  // every module p11-kit knows
    std::vector<CK_FUNCTION_LIST *> searched; // those initialised, null-terminated
    CK_FUNCTION_LIST *single = nullptr;       // a file loaded through p11-kit
    void *library = nullptr;                  // a file loaded straight
    CK_FUNCTION_LIST *alone = nullptr;        // its functions, once initialised here
    ~Owner()
    {
        if (registered) {
            kit->modulesFinalize(searched.data());
            kit->modulesRelease(registered);
        }
        if (single) {
            kit->moduleFinalize(single);
            kit->moduleRelease(single);
        }
        if (alone)
            alone->C_Finalize(nullptr);
        if (library)
            dlclose(library);
    }
};

Pkcs11Module::Pkcs11Module(std::shared_ptr<Owner> owner,
                           _CK_FUNCTION_LIST *functions,
                           std::string fileName)
    : m_owner(std::move(owner))
    , m_functions(functions)
    , m_fileName(std::move(fileName))
{
}

Pkcs11Module::~Pkcs11Module() = default;

std::vector<std::unique_ptr<Pkcs11Module>> Pkcs11Module::loadRegistered()
{
    std::vector<std::unique_ptr<Pkcs11Module>> out;
    auto owner = std::make_shared<Owner>();
    owner->kit = p11Kit();
    if (!owner->kit)
        return out;
    const P11KitLibrary &kit = *owner->kit;
    owner->registered = kit.modulesLoad(nullptr, 0);
    if (!owner->registered)
        return out;
    // The system's trust anchors hold no user keys, and reading them costs more
    // than everything else here.
    for (CK_FUNCTION_LIST **m = owner->registered; *m; ++m)
        if (!(kit.moduleGetFlags(*m) & P11_KIT_MODULE_TRUSTED))
            owner->searched.push_back(*m);
    owner->searched.push_back(nullptr);
    // A module that fails to start is taken out of the list by p11-kit itself.
    kit.modulesInitialize(owner->searched.data(), nullptr);
    for (CK_FUNCTION_LIST **m = owner->searched.data(); *m; ++m) {
        char *file = kit.moduleGetFilename(*m);
        std::string name = file ? std::string(file) : std::string();
        std::free(file);
        out.emplace_back(new Pkcs11Module(owner, *m, name));
    }
    return out;
}

std::unique_ptr<Pkcs11Module> Pkcs11Module::loadFile(const std::string &given, Loading loading)
{
    // p11-kit looks for a relative name in its own module folder, not here.
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(given, ec);
    const std::string path = ec ? given : absolute.lexically_normal().string();
    if (!std::filesystem::exists(path, ec))
        throw SigningError(SigningError::Kind::Failed,
                           "Файлът на PKCS#11 модула „" + given + "“ не съществува.");
    if (!std::filesystem::is_regular_file(path, ec))
        throw SigningError(SigningError::Kind::Failed, "„" + given + "“ не е файл.");
    const auto notModule = [&] {
        return SigningError(SigningError::Kind::Failed,
                            "Файлът „" + given + "“ не е PKCS#11 модул.");
    };
    const auto notStarted = [&](CK_RV rv) {
        return SigningError(SigningError::Kind::Failed,
                            "PKCS#11 модулът „" + given + "“ не може да бъде стартиран (" +
                                pkcs11ErrorText(rv) + ").");
    };
    auto owner = std::make_shared<Owner>();
    owner->kit = loading == Loading::Shared ? p11Kit() : nullptr;
    if (owner->kit) {
        owner->single = owner->kit->moduleLoad(path.c_str(), 0);
        if (!owner->single)
            throw notModule();
        const CK_RV rv = owner->kit->moduleInitialize(owner->single);
        if (rv != CKR_OK) {
            owner->kit->moduleRelease(owner->single);
            owner->single = nullptr;
            throw notStarted(rv);
        }
        return std::unique_ptr<Pkcs11Module>(new Pkcs11Module(owner, owner->single, path));
    }

    owner->library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    const auto getList =
        owner->library
            ? reinterpret_cast<CK_C_GetFunctionList>(dlsym(owner->library, "C_GetFunctionList"))
            : nullptr;
    CK_FUNCTION_LIST *functions = nullptr;
    if (!getList || getList(&functions) != CKR_OK || !functions)
        throw notModule();
    CK_C_INITIALIZE_ARGS args{};
    args.flags = CKF_OS_LOCKING_OK;
    const CK_RV rv = functions->C_Initialize(&args);
    // Started by someone else in this process: theirs to stop.
    if (rv == CKR_OK)
        owner->alone = functions;
    else if (rv != CKR_CRYPTOKI_ALREADY_INITIALIZED)
        throw notStarted(rv);
    return std::unique_ptr<Pkcs11Module>(new Pkcs11Module(owner, functions, path));
}

} // namespace kesp::xml
