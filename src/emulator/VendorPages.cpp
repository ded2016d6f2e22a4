/*
 * Maps each vendor command to the function that answers it, and holds the status, USB identifier
 * and flash pages itself. FindVendorPage takes a direction and a code and gives the handler listed
 * in kVendorPages, or null when no row matches. A handler works on the shared VendorContext and
 * one VendorRequest, and returns a PageResult with either the number of bytes moved or a check
 * condition. ReplyWith and IllegalRequest build these two kinds of result. Direction is part of
 * the key because one code can mean unrelated pages: 0xA9 reads the LCD font but writes flash.
 */
#include "emulator/VendorPages.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "emulator/AdjustPagesLevels.h"
#include "emulator/CommandPages.h"
#include "emulator/ErrorLogPages.h"
#include "emulator/FlashArea.h"
#include "emulator/IdentityPages.h"
#include "emulator/ReportPagesStatus.h"
#include "emulator/SettingsPages.h"
#include "emulator/SettingsPagesSleep.h"
#include "emulator/TestPagesDoubleFeed.h"
#include "emulator/TestPagesSelfTests.h"
#include "emulator/TestPagesWireless.h"
#include "platform/BigEndian.h"

namespace emu {

namespace {

// ---- pages ---------------------------------------------------------------

// 0x01 read: the status page.
PageResult ReadStatusPage(VendorContext& context, const VendorRequest& request) {
    // The self-tests and other runs change this StatusPage; the read only lays it out. Byte 3 is
    // not filled and stays zero, the error bytes start at byte 4, and the status word takes bytes
    // 8-11 in big-endian order.
    const StatusPage& s = context.status;
    std::uint8_t page[12] = {};
    page[0] = s.scannerState;
    page[1] = s.networkErrorFlag;
    page[2] = s.networkErrorCode;
    std::copy(std::begin(s.errorCode), std::end(s.errorCode), page + 4);
    be::Put32(page + 8, s.statusWord);
    return ReplyWith(request, page);
}

// The read and the write must use the same state key, or a written identifier would never be read
// back.
constexpr const char* kUsbIdBlock = "usbid";
constexpr std::size_t kUsbIdLength = 16;

// 0x92 read: the USB identifier (16 characters, blanks when never set).
PageResult ReadUsbId(VendorContext& context, const VendorRequest& request) {
    // A stored identifier of the right length is read straight into the
    // reply; otherwise the identifier is blank.
    static const std::string kName = kUsbIdBlock;
    // Both statics are built on the first call and reused, so later reads allocate neither the
    // name nor the blanks.
    static const std::vector<std::uint8_t> kBlank(kUsbIdLength, ' ');
    // The span is cut to the shorter of the identifier and the reply buffer, so a buffer of 8
    // bytes receives the first 8 characters and a longer one only 16.
    const std::span<std::uint8_t> reply =
        request.reply.first(std::min(kUsbIdLength, request.reply.size()));
    // When the stored read succeeds, the bytes are already in the reply and only the count remains
    // to be set. When it fails, ReplyWith copies the blanks under the same length limit, so the
    // host sees a normal answer either way.
    if (!context.state.Read(kName, 0, reply, kUsbIdLength)) return ReplyWith(request, kBlank);
    PageResult result;
    result.transferred = reply.size();
    return result;
}

// 0x93 write: the USB identifier; exactly 16 bytes.
PageResult WriteUsbId(VendorContext& context, const VendorRequest& request) {
    // The length is checked before anything is stored, so a refused write keeps the earlier
    // identifier. Since a stored value has exactly 16 bytes, it also meets the length the read
    // asks for.
    if (request.data.size() != kUsbIdLength) return IllegalRequest(0x1A);
    context.state.Set(kUsbIdBlock, {request.data.begin(), request.data.end()});
    PageResult result;
    result.transferred = kUsbIdLength;
    return result;
}

// The flash ROM, 24-bit addressed (FlashArea.h): the address in CDB
// bytes 3-5; a transfer that would leave the flash is refused.
constexpr std::uint8_t kAscAddressOutOfRange = 0x21;

// 0x96 read: flash ROM.
PageResult ReadFlash(VendorContext& context, const VendorRequest& request) {
    // The address is three bytes, most significant first: 0x01, 0x02, 0x03 in CDB bytes 3-5 give
    // 0x010203.
    const std::uint32_t address = be::Get24(request.cdb.data() + 3);
    // The address is widened to 64 bits so that the sum cannot wrap round to a small number and
    // pass. A transfer that ends exactly at kFlashSize is still accepted; one byte more is refused
    // before the flash is touched.
    if (std::uint64_t{address} + request.length > kFlashSize)
        return IllegalRequest(kAscAddressOutOfRange);
    // The model code goes along with the address because the flash area is served per model. The
    // reply span sets how many bytes are asked for, and the count reported below is its size.
    ReadFlashArea(context.state, context.profile.modelCode, address, request.reply);
    PageResult result;
    result.transferred = request.reply.size();
    return result;
}

// 0xA9 write: flash ROM.
PageResult WriteFlash(VendorContext& context, const VendorRequest& request) {
    const std::uint32_t address = be::Get24(request.cdb.data() + 3);
    // The same limit as for the read, checked before the write so that a refused transfer changes
    // nothing in the stored flash.
    if (std::uint64_t{address} + request.length > kFlashSize)
        return IllegalRequest(kAscAddressOutOfRange);
    // The limit above was checked against the announced length, while the write below uses the
    // data's own size. Requiring the two to be equal makes that check hold for the bytes really
    // written, and also refuses a transfer that arrived short.
    if (request.data.size() != request.length) return IllegalRequest(0x1A);
    WriteFlashArea(context.state, context.profile.modelCode, address, request.data);
    PageResult result;
    result.transferred = request.data.size();
    return result;
}

// ---- the table -----------------------------------------------------------

const VendorPage kVendorPages[] = {
    {DataDirection::In, 0x01, &ReadStatusPage},
    {DataDirection::In, 0x92, &ReadUsbId},
    {DataDirection::Out, 0x93, &WriteUsbId},
    {DataDirection::In, 0x96, &ReadFlash},
    {DataDirection::Out, 0xA9, &WriteFlash},
    // identification pages the model fixes (IdentityPages.h)
    {DataDirection::In, 0x81, &ReadBoardPage},
    {DataDirection::In, 0x83, &ReadVersionPage},
    // operation mode, shading plane and page geometry (CommandPages.h)
    {DataDirection::Out, 0x45, &WriteOperationModePage},
    {DataDirection::In, 0xBE, &ReadShadingPlanePage},
    {DataDirection::In, 0x9B, &ReadReadLengthPage},
    {DataDirection::In, 0xAF, &ReadReadOffsetsPage},
    // stored settings (SettingsPages.h)
    {DataDirection::In, 0x30, &ReadAdjustValuesPage},
    {DataDirection::Out, 0x31, &WriteAdjustValuesPage},
    {DataDirection::In, 0x41, &ReadTestModePage},
    {DataDirection::Out, 0x42, &WriteTestModePage},
    {DataDirection::In, 0x43, &ReadGainPage},
    {DataDirection::Out, 0x44, &WriteGainPage},
    {DataDirection::In, 0x47, &ReadDoubleFeedSettingsPage},
    {DataDirection::Out, 0x48, &WriteDoubleFeedSettingsPage},
    {DataDirection::In, 0x9E, &ReadSleepTimersPage},
    {DataDirection::Out, 0x9F, &WriteSleepTimersPage},
    {DataDirection::In, 0xA2, &ReadCompatibleModePage},
    {DataDirection::Out, 0xA2, &WriteCompatibleModePage},
    {DataDirection::Out, 0x8A, &WriteShipmentInitializePage},  // SettingsPagesShipment.cpp
    {DataDirection::Out, 0xB1, &WriteShadingCorrectionModePage},
    {DataDirection::In, 0x4C, &ReadSettingPage},
    {DataDirection::Out, 0x4C, &WriteSettingPage},
    {DataDirection::In, 0x7C, &ReadSettingPage},
    {DataDirection::Out, 0x7C, &WriteSettingPage},
    {DataDirection::In, 0x8A, &ReadSettingPage},
    {DataDirection::In, 0x94, &ReadSettingPage},
    {DataDirection::Out, 0x94, &WriteSettingPage},
    {DataDirection::In, 0x95, &ReadSettingPage},
    {DataDirection::Out, 0x95, &WriteSettingPage},
    {DataDirection::In, 0x9D, &ReadSettingPage},   // feed assist (written as 0x9E)
    {DataDirection::Out, 0x9E, &WriteSettingPage},
    {DataDirection::Out, 0xA0, &WriteSettingPage},
    {DataDirection::In, 0xA1, &ReadSettingPage},
    {DataDirection::Out, 0xA1, &WriteSettingPage},
    {DataDirection::In, 0xA4, &ReadSettingPage},
    {DataDirection::Out, 0xA4, &WriteSettingPage},
    {DataDirection::In, 0xA7, &ReadSettingPage},
    {DataDirection::Out, 0xA7, &WriteSettingPage},
    {DataDirection::In, 0xAA, &ReadSettingPage},
    {DataDirection::Out, 0xAA, &WriteSettingPage},
    {DataDirection::Out, 0xAB, &WriteSettingPage},
    {DataDirection::In, 0xB3, &ReadSettingPage},
    {DataDirection::Out, 0xB3, &WriteSettingPage},
    {DataDirection::Out, 0xB7, &WriteSettingPage},
    {DataDirection::In, 0xBC, &ReadSettingPage},
    {DataDirection::Out, 0xBC, &WriteSettingPage},
    {DataDirection::Out, 0xC8, &WriteSettingPage},
    {DataDirection::In, 0xC9, &ReadSettingPage},
    {DataDirection::Out, 0xC9, &WriteSettingPage},
    // counters and rollers (SettingsPages.h)
    {DataDirection::In, 0x86, &ReadCountersPage},
    {DataDirection::Out, 0x8C, &WriteCountersPage},
    {DataDirection::In, 0x9C, &ReadRollerCountersPage},
    {DataDirection::Out, 0x9D, &WriteRollerCautionsPage},  // roller cautions (read 0x9D: feed assist)
    {DataDirection::Out, 0x91, &WriteRollerCounterClearPage},
    {DataDirection::In, 0x90, &ReadCautionStatusPage},
    // sensors and fixed information (SettingsPages.h)
    {DataDirection::In, 0x32, &ReadSensorPage},
    {DataDirection::In, 0x33, &ReadSensorPage},
    {DataDirection::In, 0x46, &ReadLevelPeakPage},  // level measurement peaks (AdjustPagesLevels.h)
    {DataDirection::In, 0x49, &ReadDoubleFeedLevelPage},  // (TestPagesDoubleFeed.h)
    {DataDirection::In, 0x4A, &ReadSensorPage},
    {DataDirection::Out, 0x4A, &WriteSlipCounterResetPage},
    {DataDirection::In, 0x4B, &ReadRollerPressurePage},  // (TestPagesSelfTests.h)
    {DataDirection::In, 0x51, &ReadSensorPage},
    {DataDirection::In, 0x7D, &ReadBuiltInClockPage},    // (TestPagesSelfTests.h)
    {DataDirection::In, 0x7E, &ReadSleepRangePage},  // (SettingsPagesSleep.h)
    {DataDirection::In, 0x85, &ReadBuiltInClockPage},
    {DataDirection::In, 0x8E, &ReadSensorPage},
    {DataDirection::In, 0x97, &ReadSensorPage},
    {DataDirection::In, 0xA3, &ReadSensorPage},
    {DataDirection::In, 0xA5, &ReadProfilePage},
    {DataDirection::In, 0xA6, &ReadProfilePage},
    {DataDirection::In, 0xA9, &ReadSensorPage},   // LCD font (written 0xA9: flash ROM)
    {DataDirection::In, 0xBA, &ReadSensorPage},
    {DataDirection::In, 0xBD, &ReadSensorPage},
    {DataDirection::In, 0xBF, &ReadSensorPage},
    {DataDirection::In, 0xC0, &ReadSensorPage},
    {DataDirection::In, 0xC1, &ReadSensorPage},
    {DataDirection::In, 0xC4, &ReadSensorPage},
    {DataDirection::In, 0xC5, &ReadSensorPage},
    {DataDirection::In, 0xC6, &ReadSensorPage},
    {DataDirection::In, 0xC8, &ReadWirelessResultPage},  // wireless test result (TestPagesWireless.h)
    {DataDirection::In, 0xD0, &ReadSensorPage},
    {DataDirection::In, 0xAC, &ReadPanelInfoPage},  // operation panel (ReportPagesStatus.h)
    // the internal error log, page by page (ErrorLogPages.h)
    {DataDirection::In, 0xD1, &ReadErrorLogPage},
    // operations, test controls and restart (SettingsPages.h)
    {DataDirection::Out, 0x40, &WriteExecuteOperationPage},
    {DataDirection::Out, 0x32, &WriteLampTestPage},   // lamp test (read 0x32: sensor status)
    {DataDirection::Out, 0x34, &WriteTestParameterPage},
    {DataDirection::Out, 0x4D, &WriteTestPatternPage},
    {DataDirection::Out, 0xEF, &WriteRestartAwayPage},  // SettingsPagesShipment.cpp
    {DataDirection::In, 0xF1, &ReadRebootCountPage},  // reboot count (opcode 0xF1: 32-bit flash)
    // firmware console (SettingsPages.h)
    {DataDirection::Out, 0x80, &WriteConsoleCommandPage},
    {DataDirection::In, 0x80, &ReadConsoleReplyPage},
};

}  // namespace

// Gives null for a pair that has no row, so the caller must test the result before calling it. To
// add a page, add a row to kVendorPages; the index picks it up by itself.
VendorHandler FindVendorPage(DataDirection direction, std::uint8_t code) {
    // Every vendor command looks its page up: index the table once by
    // direction and code (the first row of a pair answers, as listed).
    struct Index {
        // One slot for each value a code byte can take, so a lookup needs no range check. A slot
        // left null means that no page answers that code in this direction.
        VendorHandler in[256] = {};
        VendorHandler out[256] = {};
        // Used only while the index is built. It returns null for a direction that has no array,
        // and the builder then skips the row.
        VendorHandler* Of(DataDirection d) {
            if (d == DataDirection::In) return in;
            if (d == DataDirection::Out) return out;
            return nullptr;
        }
    };
    // A static local is initialised once, on the first call, and the language makes that wait for
    // other threads. The index is const afterwards, so later lookups only read it.
    static const Index index = [] {
        Index built;
        for (const auto& page : kVendorPages) {
            VendorHandler* slots = built.Of(page.direction);
            // A slot is filled only while it is null, which is what lets the first row win.
            // Without that test a later row with the same direction and code would silently
            // replace the earlier one.
            if (slots != nullptr && slots[page.code] == nullptr) slots[page.code] = page.handler;
        }
        return built;
    }();
    // For example, In with 0x01 gives ReadStatusPage, while Out with 0x01 gives null because no
    // row lists it.
    if (direction == DataDirection::In) return index.in[code];
    if (direction == DataDirection::Out) return index.out[code];
    // A direction that is neither In nor Out has no array, so it is looked up in the table itself,
    // again taking the first match.
    for (const auto& page : kVendorPages)
        if (page.direction == direction && page.code == code) return page.handler;
    return nullptr;
}

// Copies as much of the page as the host's buffer can hold and reports that number. The 12-byte
// status page read into a 4-byte buffer gives its first 4 bytes and a count of 4; with a 20-byte
// buffer the count is 12 and the last 8 bytes are not written.
PageResult ReplyWith(const VendorRequest& request, std::span<const std::uint8_t> bytes) {
    const std::size_t n = std::min(bytes.size(), request.reply.size());
    // An empty span may have a null data pointer, which memcpy does not accept even for a length
    // of zero.
    if (n != 0) std::memcpy(request.reply.data(), bytes.data(), n);
    PageResult result;
    result.transferred = n;
    return result;
}

// Builds the refusal that handlers return in place of a reply: the sense key is fixed, and the
// caller picks the additional sense code that tells the host the reason. The flash pages pass
// kAscAddressOutOfRange for a bad address and 0x1A for a wrong data size. Return it before
// changing any state, as the handlers here do, so that a refused command has no effect.
PageResult IllegalRequest(std::uint8_t asc) {
    return {.checkCondition = SenseData{.key = kSenseIllegalRequest, .asc = asc}};
}

}  // namespace emu
