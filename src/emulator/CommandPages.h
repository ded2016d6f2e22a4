#pragma once
// Commands beside the vendor read and write, dispatched by operation code
// through one table (CommandPages.cpp): SET WINDOW (0x24), SCAN (0x1B),
// READ(10) (0x28), GET DATA BUFFER STATUS (0x34), the memory read and
// write (0xE2, 0xE3), the option-unit read and write (0xE8, 0xE9) and the
// 32-bit flash read and write (0xF0, 0xF1). The handlers share the vendor
// pages' context and result; the vendor pages of the same families (the
// operation mode 0x45, the shading plane 0xBE) are declared here too and
// sit as rows in kVendorPages.
#include <cstdint>
#include <span>

#include "emulator/VendorPages.h"

namespace emu {

struct CommandRequest {
    std::uint8_t opcode = 0;
    std::span<const std::uint8_t> cdb;  // 10 bytes (6 for SCAN)
    DataDirection direction = DataDirection::None;
    // Data in: where the reply goes (limited to the buffer and any short
    // transfer); the handler limits it further to the CDB's length.
    std::span<std::uint8_t> reply;
    // Data out: the bytes the initiator gave.
    std::span<const std::uint8_t> data;
};

using CommandHandler = PageResult (*)(VendorContext& context, const CommandRequest& request);

// The handler of an operation code, or null when the scanner does not know it.
CommandHandler FindCommandPage(std::uint8_t opcode);

// Handlers, by family.
PageResult SetWindowCommand(VendorContext& context, const CommandRequest& request);
PageResult ScanCommand(VendorContext& context, const CommandRequest& request);
PageResult Read10Command(VendorContext& context, const CommandRequest& request);
PageResult GetDataBufferStatusCommand(VendorContext& context, const CommandRequest& request);
PageResult ReadMemoryCommand(VendorContext& context, const CommandRequest& request);
PageResult WriteMemoryCommand(VendorContext& context, const CommandRequest& request);
PageResult OptionUnitReadCommand(VendorContext& context, const CommandRequest& request);
PageResult OptionUnitWriteCommand(VendorContext& context, const CommandRequest& request);
PageResult ReadFlash32Command(VendorContext& context, const CommandRequest& request);
PageResult WriteFlash32Command(VendorContext& context, const CommandRequest& request);

// Vendor pages of these families.
PageResult WriteOperationModePage(VendorContext& context, const VendorRequest& request);  // 0x45 write
PageResult ReadShadingPlanePage(VendorContext& context, const VendorRequest& request);    // 0xBE read
PageResult ReadReadLengthPage(VendorContext& context, const VendorRequest& request);      // 0x9B read
PageResult ReadReadOffsetsPage(VendorContext& context, const VendorRequest& request);     // 0xAF read

// Shared by the handlers: a CHECK CONDITION with this sense.
PageResult CheckCondition(std::uint8_t key, std::uint8_t asc, std::uint8_t ascq = 0);

}  // namespace emu
