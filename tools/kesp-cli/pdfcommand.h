#pragma once

// "kesp-cli pdf …": the printed declaration, or the blank form, as a PDF file.
int runPdfCommand(int argc, char **argv);
