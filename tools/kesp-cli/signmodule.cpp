// "kesp-cli sign" and "kesp-cli verify", loaded by kesp-cli when one of them is asked
// for: the other commands need neither OpenSSL nor p11-kit.
#include "signcommands.h"

#include <string>
#include <vector>

// argv as kesp-cli got it: the program, the command, its arguments.
extern "C" __attribute__((visibility("default"))) int kesp_cli_sign_command(int argc, char **argv)
{
    const std::vector<std::string> rest(argv + 2, argv + argc);
    return argv[1][0] == 's' ? kesp::cli::sign(rest) : kesp::cli::verify(rest);
}
