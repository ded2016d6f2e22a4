// The program's command line: the input is the argument list, the arguments
// separated by NUL bytes, parsed as start-up parses it.
#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "app/CUCommandLineInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> args;
    for (size_t start = 0; start <= text.size();) {
        const size_t end = std::min(text.find('\0', start), text.size());
        args.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    // No input is the command line without arguments.
    if (size == 0) args.clear();
    std::vector<const char*> argv{"harrowfeld"};
    for (const std::string& arg : args) argv.push_back(arg.c_str());

    CUCommandLineInfo info;
    info.ParseCommandLine(static_cast<int>(argv.size()), argv.data());
    (void)info.StartUpExitCode();
    return 0;
}
