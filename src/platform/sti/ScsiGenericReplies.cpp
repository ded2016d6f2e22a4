#include "platform/sti/ScsiGenericReplies.h"

#include <algorithm>
#include <cstring>

#include "platform/sti/DriverDescriptions.h"
#include "platform/sti/StiText.h"

namespace sti::scsi_generic {

namespace {

// The error part of the driver status (its high bits are suggestions, such
// as "sense data present", that come with a good completion).
constexpr unsigned kDriverErrorMask = 0x07;
// Host statuses that say no device answered at that address: it is gone.
constexpr unsigned short kHostNoConnect = 0x01;
constexpr unsigned short kHostBadTarget = 0x04;

}  // namespace

TargetResult DecodeCompletion(const sg_io_hdr_t& hdr) {
    TargetResult result;
    // A host adapter or driver failure (a command that ran out of its time,
    // a reset, the device gone) is a transport failure, whatever the status
    // byte says.
    if (hdr.host_status != 0 || (hdr.driver_status & kDriverErrorMask) != 0) {
        result.gone = hdr.host_status == kHostNoConnect || hdr.host_status == kHostBadTarget;
        return result;
    }
    result.answered = true;
    result.status = static_cast<BYTE>(hdr.status & 0xFE);
    const std::size_t length = hdr.dxfer_direction == SG_DXFER_NONE ? 0 : hdr.dxfer_len;
    const long resid = std::clamp<long>(hdr.resid, 0, static_cast<long>(length));
    result.transferred = length - static_cast<std::size_t>(resid);
    if (hdr.sbp != nullptr) {
        result.senseLength = std::min<std::size_t>(
            {hdr.sb_len_wr, hdr.mx_sb_len, sizeof(result.sense)});
        std::memcpy(result.sense, hdr.sbp, result.senseLength);
    }
    return result;
}

std::optional<STI_DEVICE_INFORMATION> ListEntry(const std::string& path, const TargetResult& result,
                                                const BYTE (&reply)[96]) {
    if (!result.answered || result.status != kStatusGood) return std::nullopt;
    const std::size_t length = std::min(result.transferred, sizeof(reply));
    if (length < kInquiryMinimum || reply[0] != kInquiryScanner) return std::nullopt;
    const Descriptions d = DescribeInquiry(reply, length);
    STI_DEVICE_INFORMATION info{};
    info.dwSize = sizeof(info);
    info.DeviceType = StiDeviceTypeScanner;
    CopyToField(info.szDeviceInternalName, STI_MAX_INTERNAL_NAME_LENGTH, Utf8ToUtf16(path));
    info.dwHardwareConfiguration = STI_HW_CONFIG_SCSI;
    CopyToField(info.szVendorDescription, STI_MAX_DESCRIPTION_LENGTH, Utf8ToUtf16(d.vendor));
    CopyToField(info.szDeviceDescription, STI_MAX_DESCRIPTION_LENGTH, Utf8ToUtf16(d.device));
    return info;
}

}  // namespace sti::scsi_generic
