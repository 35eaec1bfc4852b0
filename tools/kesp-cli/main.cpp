// Command-line companion of the program. Signing and checking signed files run here,
// with no Qt loaded: these commands are meant for batches, where starting Qt would
// cost about as much as signing a large file. The commands on database files run in
// kesp-cli-data, printing in kesp-cli-pdf; both get the same arguments.
#include "signcommands.h"
#include "usage.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

int usage()
{
    std::fputs(kesp::cli::kUsage, stderr);
    return 2;
}

// Runs the program beside this one or, installed, in the libexec folder, in place of
// this process; returns only when it cannot be started.
int handOver(const char *name, char **argv)
{
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string dir = n > 0 ? std::string(self, std::size_t(n)) : std::string(argv[0]);
    dir = dir.substr(0, dir.find_last_of('/') + 1);
    for (const char *place : {"", "../libexec/kesp/"}) {
        const std::string program = dir + place + name;
        if (access(program.c_str(), X_OK) == 0) {
            argv[0] = const_cast<char *>(program.c_str());
            execv(program.c_str(), argv);
            break;
        }
    }
    return -1;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2)
        return usage();
    if (!std::strcmp(argv[1], "sign") || !std::strcmp(argv[1], "verify")) {
        const std::vector<std::string> rest(argv + 2, argv + argc);
        const bool signing = argv[1][0] == 's';
        const int rc = signing ? kesp::cli::sign(rest) : kesp::cli::verify(rest);
        return rc == 2 && (signing || rest.empty()) ? usage() : rc;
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
