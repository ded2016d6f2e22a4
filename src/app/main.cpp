// harrowfeld: service program for the sheet-fed production scanners.
#include <cstdio>

#include "app/CUCommandLineInfo.h"

int main(int argc, char** argv) {
    CUCommandLineInfo commandLine;
    commandLine.ParseCommandLine(argc, argv);
    // Parameters without a keyword, or a report without a valid path: no
    // window, no message, exit code 1.
    if (const int code = commandLine.StartUpExitCode(); code != 0) return code;
    std::printf("harrowfeld %s\n", HF_VERSION);
    return 0;
}
