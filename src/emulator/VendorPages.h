#pragma once
// The vendor read (0xE0) and write (0xE1) commands, dispatched by data-type
// code (CDB byte 2) and direction through one table. Adding a page is one
// row in kVendorPages (VendorPages.cpp) and one handler function.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "emulator/DeviceRuntime.h"
#include "emulator/EmulatorState.h"
#include "emulator/ModelProfile.h"
#include "emulator/ScsiTypes.h"

namespace emu {

// The status page (vendor read 0x01, 12 bytes).
struct StatusPage {
    std::uint8_t scannerState = 0;      // byte 0: 0 ready, 1-2 in use by another program, 3 becoming ready
    std::uint8_t networkErrorFlag = 0;  // byte 1: bit 0 set when a network error code is present
    std::uint8_t networkErrorCode = 0;  // byte 2
    std::uint8_t errorCode[4] = {};     // bytes 4-7: the first is the scanner's error code
    std::uint32_t statusWord = 0;       // bytes 8-11, big-endian
};

// What a page handler may look at and change. Handlers run with the
// emulator's lock held and must not call back into the emulator.
struct VendorContext {
    const ModelProfile& profile;
    EmulatorState& state;
    StatusPage& status;
    DeviceRuntime& runtime;  // what the scanner holds while powered
};

struct VendorRequest {
    std::uint8_t opcode = 0;     // 0xE0 read, 0xE1 write
    std::uint8_t code = 0;       // CDB byte 2: data-type code
    std::uint8_t qualifier = 0;  // CDB byte 3
    std::span<const std::uint8_t> cdb;
    std::uint32_t length = 0;    // CDB bytes 6-8: the transfer length asked for
    // Read: where the reply goes, already limited to min(length, buffer).
    std::span<std::uint8_t> reply;
    // Write: the bytes that came, already limited to min(length, buffer).
    std::span<const std::uint8_t> data;
};

struct PageResult {
    std::optional<SenseData> checkCondition;  // set: the command ends with CHECK CONDITION
    std::size_t transferred = 0;              // bytes of `reply` filled or of `data` taken
};

using VendorHandler = PageResult (*)(VendorContext& context, const VendorRequest& request);

struct VendorPage {
    DataDirection direction;  // In: vendor read 0xE0; Out: vendor write 0xE1
    std::uint8_t code;
    VendorHandler handler;
};

// The handler of a page, or null when the scanner does not know it (the
// command then ends with ILLEGAL REQUEST, invalid field in CDB).
VendorHandler FindVendorPage(DataDirection direction, std::uint8_t code);

// Handler helpers.
// Copies a fixed reply into request.reply (as much as fits).
PageResult ReplyWith(const VendorRequest& request, std::span<const std::uint8_t> bytes);
// CHECK CONDITION ILLEGAL REQUEST with the given ASC (0x24 invalid field in
// CDB, 0x1A parameter list length error, 0x26 invalid field in parameter list).
PageResult IllegalRequest(std::uint8_t asc);

}  // namespace emu
