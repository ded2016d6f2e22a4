#pragma once
// What the SCSI generic provider makes of a device's replies. Every length
// the kernel hands back is the device's word and is not trusted: the
// decoding clamps it to the buffers this side gave.
#include <scsi/sg.h>

#include <cstddef>
#include <optional>
#include <string>

#include "platform/sti/ScsiTarget.h"
#include "platform/sti/StillImage.h"

namespace sti::scsi_generic {

// Peripheral qualifier 0 (connected) and type 6 (scanner): byte 0 of the
// INQUIRY reply of the only devices listed. A device of any other type,
// a processor (3) among them, is no scanner here, as on every other bus.
constexpr BYTE kInquiryScanner = 0x06;
// The standard INQUIRY data up to the product revision.
constexpr std::size_t kInquiryMinimum = 36;

// The outcome of a completed SG_IO request `hdr` (the header as the kernel
// returned it, with the data length, sense buffer and its size this side
// set). Unanswered on a host adapter or driver failure; the count moved is
// the data length less the residue, the residue clamped to 0..length; the
// sense bytes are at most what the buffer and TargetResult hold.
TargetResult DecodeCompletion(const sg_io_hdr_t& hdr);

// The device list entry for the device at `path` whose INQUIRY ended as
// `result` with `reply` (96 bytes); nothing unless the INQUIRY completed
// with good status, delivered at least kInquiryMinimum bytes and names a
// connected scanner.
std::optional<STI_DEVICE_INFORMATION> ListEntry(const std::string& path, const TargetResult& result,
                                                const BYTE (&reply)[96]);

}  // namespace sti::scsi_generic
