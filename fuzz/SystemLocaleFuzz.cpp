// The machine's locale file (/etc/locale.conf and its like): the input is the
// file, read for its LANG as the status refresh reads it for the roller kit.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "PropertyFailed.h"
#include "ScratchFolder.h"
#include "platform/Locale.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const ScratchFolder scratch;
    static const std::string file = scratch.Write("locale.conf", "");
    scratch.Write("locale.conf", std::string_view(reinterpret_cast<const char*>(data), size));
    SetSystemLocaleFileForTesting(file);
    // Whatever the file holds, the answer is a language the table knows.
    if (GetSystemDefaultLangID() == 0) PropertyFailed("a locale file gave no language");
    SetSystemLocaleFileForTesting("");
    return 0;
}
