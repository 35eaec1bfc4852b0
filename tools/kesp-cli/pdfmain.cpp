#include "pdfcommand.h"

// The pdf command on its own, so that the other commands of kesp-cli do not load the
// graphics libraries printing needs.
int main(int argc, char **argv)
{
    return runPdfCommand(argc, argv);
}
