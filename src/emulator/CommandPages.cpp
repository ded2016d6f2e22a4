#include "emulator/CommandPages.h"

#include "emulator/TestModeDataPage.h"

namespace emu {

namespace {

struct CommandPage {
    std::uint8_t opcode;
    CommandHandler handler;
};

const CommandPage kCommandPages[] = {
    // image transfer
    {0x24, &SetWindowCommand},
    {0x1B, &ScanCommand},
    {0x28, &Read10Command},
    {0x34, &GetDataBufferStatusCommand},
    // image memory
    {0xE2, &ReadMemoryCommand},
    {0xE3, &WriteMemoryCommand},
    // test-mode data at the end of an imprinter test
    {0xE4, &WriteTestModeDataCommand},
    // flatbed option unit
    {0xE8, &OptionUnitReadCommand},
    {0xE9, &OptionUnitWriteCommand},
    // flash ROM, 32-bit addressed
    {0xF0, &ReadFlash32Command},
    {0xF1, &WriteFlash32Command},
};

}  // namespace

CommandHandler FindCommandPage(std::uint8_t opcode) {
    for (const auto& page : kCommandPages)
        if (page.opcode == opcode) return page.handler;
    return nullptr;
}

PageResult CheckCondition(std::uint8_t key, std::uint8_t asc, std::uint8_t ascq) {
    return {.checkCondition = SenseData{.key = key, .asc = asc, .ascq = ascq}};
}

}  // namespace emu
