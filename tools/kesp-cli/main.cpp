// Command-line companion of the program. It starts nothing of its own but the C
// library: signing and checking signed files run from kesp-cli-sign.so, loaded into
// this process, with no Qt; the commands on database files run in kesp-cli-data and
// printing in kesp-cli-pdf, which replace this process with the same arguments. So a
// batch of signatures does not pay for Qt, and the other commands pay for no crypto.
#include "usage.h"

#include <cstdio>
#include <cstring>

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

namespace {

int usage()
{
    std::fputs(kesp::cli::kUsage, stderr);
    return 2;
}

// Where a part of kesp-cli is: beside this program or, installed, in the libexec
// folder. False when it is in neither place.
bool findPart(const char *name, const char *argv0, char (&path)[PATH_MAX])
{
    char dir[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", dir, sizeof dir - 1);
    if (n > 0)
        dir[n] = '\0';
    else
        std::snprintf(dir, sizeof dir, "%s", argv0);
    char *slash = std::strrchr(dir, '/');
    if (slash)
        slash[1] = '\0';
    else
        dir[0] = '\0';
    static const char *const places[] = {"", "../libexec/kesp/"};
    for (const char *place : places) {
        const int len = std::snprintf(path, sizeof path, "%s%s%s", dir, place, name);
        if (len > 0 && len < int(sizeof path) && access(path, R_OK) == 0)
            return true;
    }
    return false;
}

// Runs the program in place of this process; returns only when it cannot.
void handOver(const char *name, char **argv)
{
    char program[PATH_MAX];
    if (findPart(name, argv[0], program) && access(program, X_OK) == 0) {
        argv[0] = program;
        execv(program, argv);
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2)
        return usage();
    const bool signing = !std::strcmp(argv[1], "sign");
    if (signing || !std::strcmp(argv[1], "verify")) {
        char module[PATH_MAX];
        // Bound as called, not all at once: a signing run calls few of the functions
        // the module and the C++ library refer to, and binding them all costs it more
        // than its own work.
        void *handle = findPart("kesp-cli-sign.so", argv[0], module)
                           ? dlopen(module, RTLD_LAZY | RTLD_LOCAL)
                           : nullptr;
        using Command = int (*)(int, char **);
        const auto run =
            handle ? reinterpret_cast<Command>(dlsym(handle, "kesp_cli_sign_command")) : nullptr;
        if (!run) {
            std::fputs("Модулът за подписване kesp-cli-sign.so липсва или не може да бъде "
                       "зареден. Инсталирайте програмата отново.\n",
                       stderr);
            return 2;
        }
        const int rc = run(argc, argv);
        const int code = rc == 2 && (signing || argc == 2) ? usage() : rc;
#ifdef __SANITIZE_ADDRESS__
        return code; // the leak check runs at exit
#else
        // The command has closed all it opened, the token's session and module
        // included; what exit() would still do is free memory the system takes
        // back anyway, which costs a short signing run a noticeable share.
        std::fflush(stdout);
        std::fflush(stderr);
        _exit(code);
#endif
    }
    if (!std::strcmp(argv[1], "pdf")) {
        handOver("kesp-cli-pdf", argv);
        std::fputs("Програмата за отпечатване kesp-cli-pdf липсва или не може да бъде "
                   "стартирана. Инсталирайте програмата отново.\n",
                   stderr);
        return 2;
    }
    handOver("kesp-cli-data", argv);
    std::fputs("Програмата kesp-cli-data липсва или не може да бъде стартирана. Инсталирайте "
               "програмата отново.\n",
               stderr);
    return 2;
}
