// The code-40 family's debug dump of the arrays the revision works on.
#include <cstdio>
#include <memory>

#include "foundation/WorkFolder.h"
#include "platform/FileIo.h"
#include "shading/CShadingDataCode40.h"

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

void CShadingDataCode40::DumpShadingCsv(int n) const {
    // The 300-dpi lines are shorter; their columns go on with what the arrays hold.
    const size_t lines = IsLayout45() ? kLine600Of45 : kLine600;
    const int sides[4] = {USER_300_FRONT, USER_300_BACK, USER_600_FRONT, USER_600_BACK};
    for (const int side : sides)
        for (int colour = RED; colour <= FOURTH; ++colour)
            if (ArrayOf(SideArray(side, colour)).size() < lines) return;
    const std::string path = WorkFolderRoot() + "/DumpShading" + std::to_string(n) + ".csv";
    const std::unique_ptr<std::FILE, FileCloser> file(OpenFileToWrite(path));
    if (!file) return;
    for (size_t i = 0; i < lines; ++i) {
        for (int k = 0; k < 16; ++k)
            std::fprintf(file.get(), k == 15 ? "%d\n" : "%d,", ArrayOf(SideArray(sides[k / 4], k % 4))[i]);
    }
}
