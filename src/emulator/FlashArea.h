#pragma once
// The scanner's flash ROM: one area of 16 MiB. A page never written holds
// what a new scanner of the model holds there: its shading data in the
// model's shading area, erased (0xFF) elsewhere (ShadingFlashContent.h).
// Written pages are kept in the emulator's stored state in 4 KiB pages named
// "flash.<page number in hex>", so that what is written survives the
// emulator when it has a state file. Both command families reach it: the
// 24-bit vendor pages (read 0x96, write 0xA9) by the flash offset itself,
// the 32-bit commands (0xF0, 0xF1) through the processor's address map,
// where the flash appears at 0 and again at 0x80000000.
#include <cstdint>
#include <optional>
#include <span>

#include "emulator/EmulatorState.h"

namespace emu {

constexpr std::uint32_t kFlashSize = 1u << 24;
constexpr std::uint32_t kFlashPageSize = 4096;
constexpr std::uint32_t kFlashWindow32 = 0x80000000;

// False (nothing read or written) when the range leaves the flash.
// `modelCode` chooses what the pages never written hold.
bool ReadFlashArea(const EmulatorState& state, int modelCode, std::uint32_t offset, std::span<std::uint8_t> out);
bool WriteFlashArea(EmulatorState& state, int modelCode, std::uint32_t offset, std::span<const std::uint8_t> bytes);

// Whether any page of [offset, offset + length) was ever written: a range
// that was not holds a new scanner's bytes, so a reader may skip decoding it.
bool FlashRangeWritten(const EmulatorState& state, std::uint32_t offset, std::uint32_t length);

// The flash offset of a 32-bit address, or none outside both windows.
std::optional<std::uint32_t> FlashOffsetOf32(std::uint32_t address);

}  // namespace emu
