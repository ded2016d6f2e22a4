// The debug dump the shading revision of codes 42 and 43 writes.
#include <cstdio>
#include <memory>

#include "foundation/WorkFolder.h"
#include "platform/FileIo.h"
#include "shading/CShadingDataCode42.h"

namespace {

using A = CShadingDataCode42;

// Every line holds entries of the 300-dpi length, of the 600-dpi arrays too.
constexpr size_t kDumpLines = A::kPixels300;

// unique_ptr skips the deleter for a null pointer, so a failed open never reaches fclose.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

struct Value {
    int set, side, slot;
};
// The 600-dpi values come first here, unlike in the decoded CSV, so the two files' columns do not
// match.
constexpr Value kLine[20] = {
    {A::USER_600, A::FRONT, A::RED}, {A::USER_600, A::FRONT, A::GREEN}, {A::USER_600, A::FRONT, A::BLUE},
    {A::USER_600, A::FRONT, A::FOURTH}, {A::USER_600, A::BACK, A::RED}, {A::USER_600, A::BACK, A::GREEN},
    {A::USER_600, A::BACK, A::BLUE}, {A::USER_600, A::BACK, A::FOURTH}, {A::USER_300, A::FRONT, A::RED},
    {A::USER_300, A::FRONT, A::GREEN}, {A::USER_300, A::FRONT, A::BLUE}, {A::USER_300, A::FRONT, A::FOURTH},
    {A::USER_300, A::BACK, A::RED}, {A::USER_300, A::BACK, A::GREEN}, {A::USER_300, A::BACK, A::BLUE},
    {A::USER_300, A::BACK, A::FOURTH}, {A::USER_GREY, A::FRONT, A::GREY}, {A::USER_GREY, A::FRONT, A::FOURTH},
    {A::USER_GREY, A::BACK, A::GREY}, {A::USER_GREY, A::BACK, A::FOURTH},
};

}  // namespace

void CShadingDataCode42::DumpShadingCsv(int n) {
    // Checked before the file is opened, so a missing array leaves no empty or partial dump.
    for (const Value& v : kLine)
        if (ArrayOf(v.set, v.side, v.slot).size() < kDumpLines) return;
    const std::string path = WorkFolderRoot() + "/DumpShading" + std::to_string(n) + ".csv";
    const std::unique_ptr<std::FILE, FileCloser> file(OpenFileToWrite(path));
    if (!file) return;
    // Line i holds entry i of every array. The 600-dpi arrays have 5,184 used entries, so only
    // their first half is dumped, and the 600-dpi and 300-dpi values on one line are not from the
    // same spot. The last value, k = 19, ends the line instead of adding a comma.
    for (size_t i = 0; i < kDumpLines; ++i)
        for (size_t k = 0; k < std::size(kLine); ++k)
            std::fprintf(file.get(), k + 1 == std::size(kLine) ? "%d\n" : "%d,",
                         ArrayOf(kLine[k].set, kLine[k].side, kLine[k].slot)[i]);
}
