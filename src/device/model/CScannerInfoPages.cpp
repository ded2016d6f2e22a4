// What identification makes of the pages it reads from the scanner: the
// device-class, capability, firmware-version, board, memory and network pages.
#include <algorithm>
#include <array>
#include <cstring>

#include "device/model/CScannerInfo.h"
#include "device/model/ModelCodeCorrection.h"
#include "device/model/ModelCodeSet.h"
#include "device/model/ModelFamilies.h"
#include "device/model/ModelTable.h"
#include "device/model/TextField.h"
#include "platform/BigEndian.h"

namespace {

// The last byte looked at is byte 30. A shorter reply is refused as a whole and not padded, unlike
// the network pages.
constexpr size_t CAPABILITY_PAGE_LEN = 32;
constexpr size_t BOARD_PAGE_SHORT_LEN = 4;
constexpr size_t BOARD_PAGE_LONG_LEN = 16;
// Eight 32-bit values, the number ApplyMemoryLayoutPage stores in memoryMap.
constexpr size_t MEMORY_LAYOUT_USED_LEN = 32;
// The page has three bits for the count, so it could say up to 7; 6 and 7 are what this limit
// turns away.
constexpr int kMostDoubleFeedChannels = 5;

// Capability page: memory and flag rules by model.
constexpr ModelCodeSet kSeparateBackMemory{13, 28, 29};
// Must share no code with kSeparateBackMemory: ApplyCapabilityPage tests that set first, and a
// code in both would never be halved.
constexpr ModelCodeSet kMemorySplitInHalves{{17, 23}, 45, 46, {54, 56}, 84, 85, {57, 61}, {62, 66},
                                            {67, 83}};
constexpr ModelCodeSet kDoubleFeedFrequency{13, 28, 29};
constexpr ModelCodeSet kConverValueAlwaysOn{5, 6, {37, 43}, {47, 53}};

// Firmware-version page: the models whose page carries a panel firmware.
constexpr ModelCodeSet kLongFirmwarePage{13, {17, 23}, 28, 29, 45, 46, {54, 56}, {57, 85}};

// Board page families (every code not listed is family 1).
enum class BoardFamily { Basic, F84, F57, F54, F5, F37, F33, F13, F12 };
constexpr ModelCodeSet kBoardF84{84, 85};
constexpr ModelCodeSet kBoardF57{{57, 61}};
constexpr ModelCodeSet kBoardF54{54, 55, 56};
constexpr ModelCodeSet kBoardF5{5, 6, 8, 10};
constexpr ModelCodeSet kBoardF37{{37, 43}, {47, 53}, {62, 83}};
constexpr ModelCodeSet kBoardF33{33, 34};
constexpr ModelCodeSet kBoardF13{13, {17, 23}, 28, 29, 45, 46};
constexpr ModelCodeSet kBoardF12{12, 14, 16, {25, 27}, 32};
// Within family 37: which further bytes a model's page carries.
constexpr ModelCodeSet kBoardSocAndTypes{42, 43, {47, 53}};
// This list and the other byte lists of family 37 do not overlap, and ApplyBoardPage takes the
// first that matches. Models 37 to 41 are in none of them and yield just the control board and GA1
// versions.
constexpr ModelCodeSet kBoardPanelAndControlType{{62, 66}, {79, 83}};
constexpr ModelCodeSet kBoardControlType{{71, 74}};
constexpr ModelCodeSet kBoardControlTypeAndLcd{{67, 70}};
constexpr ModelCodeSet kBoardPanelSuffixTypeAndLcd{{75, 78}};
constexpr ModelCodeSet kBoardGa1FromByte7{{62, 83}};
// Within family 13: the centre board and the CCD boards.
constexpr ModelCodeSet kBoardCentreBoard{13, 28, 29};
constexpr ModelCodeSet kBoardCcdBoards{22, 23};
// Models that read their buzzer setting after the board page.
constexpr ModelCodeSet kBuzzerAfterF54{55, 56};
constexpr ModelCodeSet kBuzzerAfterF37{{75, 78}};

// Memory layout: models that keep front and back in one block.
constexpr ModelCodeSet kMemoryLayoutRead{{57, 85}};
// A part of kMemoryLayoutRead; a code listed here alone would have no effect, since its page is
// refused before the mirroring.
constexpr ModelCodeSet kMemoryLayoutMirrored{{62, 83}};

// Network pages: the lengths of their layouts.
constexpr size_t NETWORK_CAPABILITIES_LEN = 4;
constexpr size_t NETWORK_SETTINGS_LEN = 128;
constexpr size_t NETWORK_CONFIG_LEN = 236;
// The lease period closes this layout: it starts at byte 118 and takes 4 bytes.
constexpr size_t NETWORK_EXTRA_WIRELESS_LEN = 122;
// This layout ends with the AP gateway, bytes 106 to 109, right before the lease fields.
constexpr size_t NETWORK_EXTRA_WIRED_LEN = 110;
constexpr size_t SUPPORT_FLAGS_LEN = 4;

// The sets share no code, so the order of the tests does not matter now. The result decides the
// page length, the decoding and the follow-up reads, which is why those methods all ask here.
BoardFamily FamilyOf(BYTE code) {
    if (kBoardF84.Contains(code)) return BoardFamily::F84;
    if (kBoardF57.Contains(code)) return BoardFamily::F57;
    if (kBoardF54.Contains(code)) return BoardFamily::F54;
    if (kBoardF5.Contains(code)) return BoardFamily::F5;
    if (kBoardF37.Contains(code)) return BoardFamily::F37;
    if (kBoardF33.Contains(code)) return BoardFamily::F33;
    if (kBoardF13.Contains(code)) return BoardFamily::F13;
    if (kBoardF12.Contains(code)) return BoardFamily::F12;
    return BoardFamily::Basic;
}

// Bit 0 is the lowest. The result is 0 or 1 and never the masked value: Bit(0xA0, 5) is 1.
int Bit(BYTE value, int bit) { return (value >> bit) & 1; }

// A copy of the page in a cleared buffer of the layout's length: bytes a short
// reply does not carry read as 0, bytes beyond the layout are not looked at.
template <size_t N>
std::array<BYTE, N> Padded(std::span<const BYTE> page, size_t used = N) {
    // The cleared buffer supplies the zeros, and the copy stops at the shortest of page, used and
    // N. With N 122, used 110 and a page of 122 bytes, the last 12 bytes stay 0, though the page
    // carried them.
    std::array<BYTE, N> buffer{};
    std::copy_n(page.begin(), std::min({page.size(), used, N}), buffer.begin());
    return buffer;
}

template <size_t N>
void SetSuffix(char (&field)[N], BYTE value, bool simulation) {
    static_assert(N == 2);
    // A simulated page with no suffix gets the character '0'. On a real page 0 stays 0, which
    // makes the text empty, and Version then adds no dot.
    field[0] = static_cast<char>(simulation && value == 0 ? '0' : value);
    field[1] = 0;
}

// Reads four bytes without a check. The callers pass places inside padded buffers, where a short
// reply has already become zeros.
void CopyAddress(BYTE (&address)[4], const BYTE* source) { std::memcpy(address, source, 4); }

}  // namespace

BOOL CScannerInfo::ApplyDeviceClassPage(std::span<const BYTE> page, BOOL simulation) {
    // Both tests come before the first assignment, so FALSE means the object is unchanged.
    if (!HasDeviceClassCorrection(modelCode) || page.size() < 2) return FALSE;
    deviceClass = page[0];
    secondClassId = page[1];
    BYTE simulatedClass = 0;
    if (simulation && GetSimulatedDeviceClass(modelCode, &simulatedClass)) {
        // Both members get the simulated class, so the compatible-mode name is first searched with
        // that class as a code.
        deviceClass = simulatedClass;
        secondClassId = simulatedClass;
    }
    const ModelCodeCorrection correction = CorrectModelCode(modelCode, deviceClass);
    // The new code must be stored before the name is looked up, as the next line asks for the name
    // by modelCode. The other page methods choose their layouts by modelCode too, so pages applied
    // after this one are read by the corrected code.
    modelCode = correction.modelCode;
    if (correction.takeName) OverwriteTextStart(productName, GetModelName(modelCode));
    return TRUE;
}

BOOL CScannerInfo::ApplyCapabilityPage(std::span<const BYTE> page, const SimulatedMemory* simulated) {
    // This check and the channel check below run before any member is set, so a refused page
    // leaves the earlier values in place.
    if (page.size() < CAPABILITY_PAGE_LEN) return FALSE;
    const BYTE* p = page.data();
    // No scanner has more double-feed sensor channels than the five the
    // detector's layouts know: a page that says so is broken, and its other
    // bits (the roller page's layout, the sides, the options) are not taken.
    if (Bit(p[21], 1) && ((p[21] >> 2) & 7) > kMostDoubleFeedChannels) return FALSE;

    // The unit is only ever switched on here; without simulation the member keeps its value.
    if (simulated && IsSimulatedOptionUnitPresent()) optionUnitPresent = 1;

    PreImprinter = Bit(p[0], 1);
    PostImprinter = Bit(p[0], 0);
    OptFlatbed = Bit(p[0], 5);
    // SideID and colourOption are inverted: a set bit gives 1 side value and 0 for the colour
    // option, a clear bit gives 2 and 1.
    SideID = Bit(p[0], 3) ? 1 : 2;
    colourOption = Bit(p[0], 4) ? 0 : 1;
    const WORD totalMemory = be::Get16(p + 2);
    // A first value, which stands for models with undivided memory. The total is kept apart in
    // totalMemory because the divisions below must start from the page's figure, not from a
    // simulated one.
    memoryMb = simulated ? simulated->front : totalMemory;

    doubleFeedLengthFlag = Bit(p[20], 5);
    DfeedNumFlag = Bit(p[21], 1);
    // Bits 2 to 4 hold the count: 0x0E gives the flag 1 and the count 3. The count is stored even
    // when the flag is 0, and then the limit of five has not been applied to it.
    DfeedNum = (p[21] >> 2) & 7;
    FeedAssist = Bit(p[22], 5);
    PowerOffSupport = Bit(p[24], 0);
    StandbySupport = Bit(p[24], 1);
    StanbyExt72 = Bit(p[25], 2);
    DfLogFreq = Bit(p[25], 1);
    HopperPositionSetting = Bit(p[25], 6);
    SupReduceOperatingSound = Bit(p[25], 5);
    // Model 13 uses this bit for an option of its own.
    if (modelCode == 13) model13Option = Bit(p[25], 4);
    else LCDContrastSetting = Bit(p[25], 4);
    // The other models keep the flag as it was; the page's bit is not taken for them.
    if (kDoubleFeedFrequency.Contains(modelCode)) doubleFeedFrequencyFlag = simulated ? 1 : Bit(p[25], 0);
    PaperTypeMode = Bit(p[26], 6);
    DFeedRetry = Bit(p[27], 5);
    NoizeJAM = Bit(p[27], 4);
    ManualPressure = Bit(p[27], 2);
    CustomLCD = Bit(p[27], 1);
    LCDBrightnessSetting = Bit(p[27], 0);
    WrnDsp = Bit(p[29], 4);
    PlatenAdjust = Bit(p[29], 0);
    ScanningGrassWrnDsp = Bit(p[30], 4);

    if (kSeparateBackMemory.Contains(modelCode)) {
        // For these models the page's total covers both sides and the back has its own field. A
        // total of 512 with 256 at the back leaves 256 for the front.
        memoryMbBack = be::Get16(p + 16);
        // A back memory larger than the total is a broken page, not a
        // negative front memory.
        memoryMb = totalMemory >= memoryMbBack ? static_cast<WORD>(totalMemory - memoryMbBack) : 0;
    } else if (kMemorySplitInHalves.Contains(modelCode)) {
        // The page gives just the total, so 1024 becomes 512 for each side. Integer division drops
        // the odd megabyte of an uneven total.
        memoryMb = memoryMbBack = static_cast<WORD>(totalMemory / 2);
    }
    // Comes last because both branches above overwrite memoryMb with figures from the page.
    // Undivided models already have their simulated front value and get no back value.
    if (simulated && (kSeparateBackMemory | kMemorySplitInHalves).Contains(modelCode)) {
        memoryMb = simulated->front;
        memoryMbBack = simulated->back;
    }

    // For the listed models the page's bit is not consulted.
    SetConverValue = kConverValueAlwaysOn.Contains(modelCode) ? 1 : Bit(p[24], 2);
    return TRUE;
}

// Sets members that ApplyCapabilityPage sets as well, so whichever of the two runs last decides.
// Values are stored as the reader returns them, not reduced to 0 or 1.
void CScannerInfo::ApplySupportInfo(const SupportInfoReader& readInt) {
    struct Key {
        const char* name;
        int defaultValue;
        // One pointer type serves the table because the members it points to are int. A member of
        // another type needs its own branch in the loop, as SideID has.
        int CScannerInfo::*field;  // null: SideID, a byte
    };
    static const Key kKeys[] = {
        {"PreImprinter", 0, &CScannerInfo::PreImprinter},
        {"PostImprinter", 0, &CScannerInfo::PostImprinter},
        {"OptFlatbed", 0, &CScannerInfo::OptFlatbed},
        {"SideID", 2, nullptr},
        {"PowerOffSupport", 0, &CScannerInfo::PowerOffSupport},
        {"StandbySupport", 0, &CScannerInfo::StandbySupport},
        {"StanbyExt72", 1, &CScannerInfo::StanbyExt72},
        {"WrnDsp", 1, &CScannerInfo::WrnDsp},
        {"DfLogFreq", 1, &CScannerInfo::DfLogFreq},
        {"HopperPositionSetting", 0, &CScannerInfo::HopperPositionSetting},
        {"LCDContrastSetting", 0, &CScannerInfo::LCDContrastSetting},
        {"PlatenAdjust", 0, &CScannerInfo::PlatenAdjust},
        {"ScanningGrassWrnDsp", 1, &CScannerInfo::ScanningGrassWrnDsp},
        {"SupReduceOperatingSound", 0, &CScannerInfo::SupReduceOperatingSound},
        {"FeedAssist", 1, &CScannerInfo::FeedAssist},
        {"DfeedNumFlag", 1, &CScannerInfo::DfeedNumFlag},
        {"DfeedNum", 3, &CScannerInfo::DfeedNum},
        {"PaperTypeMode", 1, &CScannerInfo::PaperTypeMode},
        {"DFeedRetry", 0, &CScannerInfo::DFeedRetry},
        {"NoizeJAM", 1, &CScannerInfo::NoizeJAM},
        {"ManualPressure", 1, &CScannerInfo::ManualPressure},
        {"CustomLCD", 0, &CScannerInfo::CustomLCD},
        {"LCDBrightnessSetting", 1, &CScannerInfo::LCDBrightnessSetting},
        {"SetConverValue", 1, &CScannerInfo::SetConverValue},
    };
    for (const Key& key : kKeys) {
        const int value = readInt(key.name, key.defaultValue);
        if (key.field) this->*key.field = value;
        else SideID = static_cast<BYTE>(value);
    }
}

// ApplyFirmwareVersionPage checks the page against this length, so modelCode must not change
// between asking for the length and applying the page.
size_t CScannerInfo::FirmwareVersionPageLength() const {
    return kLongFirmwarePage.Contains(modelCode) ? 28 : 24;
}

BOOL CScannerInfo::ApplyFirmwareVersionPage(std::span<const BYTE> page, BOOL simulation) {
    const size_t length = FirmwareVersionPageLength();
    if (page.size() < length) return FALSE;
    const BYTE* p = page.data();
    // A field that starts with 0 is treated as not given, and the text held so far stays. The
    // mecha and imprinter fields below follow the same rule; the main and panel firmware are taken
    // without that test.
    if (p[0] != 0) SetTextField(ifBootFirmwareVersion, p, 4);
    SetTextField(firmwareVersion, p + 4, 4);
    if (simulation && p[0] == 0) SetTextField(firmwareVersion, "1.00");
    // The length stands for the layout: long pages carry the panel firmware at byte 8, short ones
    // may carry a mecha firmware at byte 12. The two imprinter fields sit at the same place in
    // both.
    if (length == 28) SetTextField(panelFirmwareVersion, p + 8, 4);
    else if (p[12] != 0) SetTextField(mechaFirmwareVersion, p + 12, 4);
    if (p[16] != 0) SetTextField(postImprinterFirmwareVersion, p + 16, 4);
    if (p[20] != 0) SetTextField(preImprinterFirmwareVersion, p + 20, 4);
    return TRUE;
}

size_t CScannerInfo::BoardPageLength() const {
    return FamilyOf(modelCode) == BoardFamily::Basic ? BOARD_PAGE_SHORT_LEN : BOARD_PAGE_LONG_LEN;
}

BOOL CScannerInfo::ApplyBoardPage(std::span<const BYTE> page, const SimulatedBoard* simulated) {
    const size_t length = BoardPageLength();
    if (page.size() < length) return FALSE;
    // Simulated values are written into this copy, so they pass through the same decoding as a
    // real page. For the basic family just 4 bytes are copied and the rest stay 0.
    std::array<BYTE, BOARD_PAGE_LONG_LEN> b = Padded<BOARD_PAGE_LONG_LEN>(page, length);
    const bool sim = simulated != nullptr;
    const BoardFamily family = FamilyOf(modelCode);

    if (sim) {
        switch (family) {
        case BoardFamily::Basic:
            b[0] = simulated->terminator;
            b[2] = simulated->mainBoard;
            break;
        case BoardFamily::F84:
        case BoardFamily::F57:
        case BoardFamily::F54:
        case BoardFamily::F37:
            b[0] = simulated->terminator;
            b[2] = simulated->mainBoard;
            b[8] = simulated->ga1;
            break;
        case BoardFamily::F5:
            b[2] = simulated->mainBoard;
            b[8] = simulated->ga1;
            break;
        // This family takes no simulated board values; apart from the common firmware suffix set
        // below, the page's bytes stand.
        case BoardFamily::F33:
            break;
        case BoardFamily::F13:
            b[0] = simulated->terminator;
            b[2] = simulated->mainBoard;
            // Clears the drive board byte and the two CCD board bytes, so a simulated scanner of
            // this family shows 0 for them.
            b[4] = b[5] = b[6] = 0;
            // The GA bytes are not in number order in this family: GA3 is at 7, GA1 at 8 and GA2
            // at 10, with the minor versions at 9 and 11.
            b[7] = simulated->ga3;
            b[8] = simulated->ga1;
            b[9] = 156;
            b[10] = simulated->ga2;
            b[11] = 156;
            break;
        case BoardFamily::F12:
            b[0] = simulated->terminator;
            b[2] = simulated->mainBoard;
            b[8] = simulated->ga1;
            b[9] = simulated->ga2;
            b[10] = simulated->ga3;
            break;
        }
        // The character '0', not the number: the simulated firmware suffix becomes the text "0",
        // whatever the page held.
        if (family != BoardFamily::Basic) b[12] = '0';
    }

    // Every long page carries the firmware and IF boot firmware suffixes at
    // the same place.
    if (family != BoardFamily::Basic) {
        SetSuffix(firmwareSuffix, b[12], sim);
        SetSuffix(ifBootFirmwareSuffix, b[13], sim);
    }

    // Each family sets just the members its page carries. The others are not cleared, so they keep
    // what they held before the call.
    switch (family) {
    // An example of the GA rule below: 0x30 has an empty low nibble and gives version 3, while
    // 0x31 is taken whole and gives 49.
    case BoardFamily::Basic:
        terminatorEnabled = b[0] == 1;
        controlBoardVersion = b[1];
        // Some pages carry the GA version in the high nibble only.
        ga1Version = (b[2] & 0x0F) == 0 ? static_cast<BYTE>(b[2] >> 4) : b[2];
        // The short page ends at byte 3, so its firmware suffix stands there and not at byte 12.
        SetSuffix(firmwareSuffix, b[3], sim);
        break;
    case BoardFamily::F84:
        controlBoardVersion = b[2];
        driveBoardVersion = b[4];
        frontRelayBoardVersion = b[5];
        backRelayBoardVersion = b[6];
        ga1Version = b[7];
        ga2Version = b[8];
        controlBoardType = b[9];
        // The type is in the high nibble: 0x20 gives 2. The low nibble is not used.
        panelBoardType = b[14] >> 4;
        break;
    case BoardFamily::F57:
        controlBoardVersion = b[2];
        driveBoardVersion = b[4];
        frontRelayBoardVersion = b[5];
        backRelayBoardVersion = b[6];
        ga1Version = b[7];
        ga2Version = b[8];
        lcdBoardVersion = b[14] >> 4;
        SetSuffix(panelFirmwareSuffix, b[15], sim);
        break;
    case BoardFamily::F54:
        controlBoardVersion = b[2];
        ga1Version = b[7];
        break;
    case BoardFamily::F5:
        // Set without looking at the page: in this family the terminator always counts as enabled.
        terminatorEnabled = 1;
        controlBoardVersion = b[2];
        ga1Version = b[8];
        break;
    case BoardFamily::F37:
        controlBoardVersion = b[2];
        ga1Version = kBoardGa1FromByte7.Contains(modelCode) ? b[7] : b[8];
        if (kBoardSocAndTypes.Contains(modelCode)) {
            // These models are outside kBoardGa1FromByte7, so GA1 was taken from this same byte:
            // both members hold one value.
            socVersion = b[8];
            panelBoardType = b[15];
            controlBoardType = b[9];
        } else if (kBoardPanelAndControlType.Contains(modelCode)) {
            panelBoardType = b[15];
            controlBoardType = b[9];
        } else if (kBoardControlType.Contains(modelCode)) {
            controlBoardType = b[9];
        } else if (kBoardControlTypeAndLcd.Contains(modelCode)) {
            controlBoardType = b[9];
            lcdBoardVersion = b[14] >> 4;
        } else if (kBoardPanelSuffixTypeAndLcd.Contains(modelCode)) {
            // For these models byte 15 is a suffix character, whereas the first two lists read it
            // as the panel board type. Moving a model between lists changes the meaning of the
            // byte.
            SetSuffix(panelFirmwareSuffix, b[15], sim);
            controlBoardType = b[9];
            lcdBoardVersion = b[14] >> 4;
        }
        break;
    case BoardFamily::F33:
        SetSuffix(mechaFirmwareSuffix, b[14], sim);
        break;
    case BoardFamily::F13:
        controlBoardVersion = b[2];
        driveBoardVersion = b[4];
        ga3Version = b[7];
        ga1Version = b[8];
        ga1Minor = b[9];
        ga2Version = b[10];
        ga2Minor = b[11];
        if (kBoardCentreBoard.Contains(modelCode)) ifBoardVersion = b[3];
        if (kBoardCcdBoards.Contains(modelCode)) {
            frontRelayBoardVersion = b[5];
            backRelayBoardVersion = b[6];
        }
        break;
    case BoardFamily::F12:
        terminatorEnabled = b[0] == 1;
        controlBoardVersion = b[2];
        ifBoardVersion = b[3];
        driveBoardVersion = b[4];
        ga1Version = b[8];
        ga2Version = b[9];
        ga3Version = b[10];
        break;
    }
    return TRUE;
}

// Call it once boardPageRead is up to date: the families from F84 to F37 in this switch ask for
// their second step only after a board page was read, while F13 and F12 ask for theirs regardless.
// The basic family, F5 and F33 have no follow-up.
BoardFollowUp CScannerInfo::GetBoardFollowUp() const {
    switch (FamilyOf(modelCode)) {
    case BoardFamily::F84:
    case BoardFamily::F57:
        return {FALSE, boardPageRead};
    case BoardFamily::F54:
        return {FALSE, boardPageRead && kBuzzerAfterF54.Contains(modelCode)};
    case BoardFamily::F37:
        return {FALSE, boardPageRead && kBuzzerAfterF37.Contains(modelCode)};
    case BoardFamily::F13:
        return {FALSE, TRUE};
    case BoardFamily::F12:
        return {TRUE, TRUE};
    default:
        return {FALSE, FALSE};
    }
}

BOOL CScannerInfo::HasMemoryLayout() const { return kMemoryLayoutRead.Contains(modelCode); }

BOOL CScannerInfo::ApplyMemoryLayoutPage(std::span<const BYTE> page) {
    if (!HasMemoryLayout() || page.size() < MEMORY_LAYOUT_USED_LEN) return FALSE;
    // Every address and size at the top at once is no layout a scanner has:
    // the reply came garbled, and no flash is found or written by it.
    const auto used = page.first(MEMORY_LAYOUT_USED_LEN);
    if (std::all_of(used.begin(), used.end(), [](BYTE b) { return b == 0xFF; })) return FALSE;
    // Value i starts at byte 4 * i, highest byte first, so the last one fills bytes 28 to 31.
    for (size_t i = 0; i < 8; ++i) memoryMap[i] = be::Get32(page.data() + 4 * i);
    // Has to follow the loop, which would otherwise put the page's own values back into entries 2
    // and 3.
    if (kMemoryLayoutMirrored.Contains(modelCode)) {
        memoryMap[2] = memoryMap[0];
        memoryMap[3] = memoryMap[1];
    }
    return TRUE;
}

void CScannerInfo::ApplyMacPage(std::span<const BYTE> page) {
    // Padding to the member's size means a short reply clears the remaining bytes, so no part of
    // an earlier address survives.
    const auto b = Padded<sizeof macPage>(page);
    std::memcpy(macPage, b.data(), sizeof macPage);
}

void CScannerInfo::ApplyNetworkCapabilitiesPage(std::span<const BYTE> page) {
    const auto b = Padded<NETWORK_CAPABILITIES_LEN>(page);
    // The low three bits, so 0 to 7; the formatters give 1, 2 and 3 a meaning of their own. The
    // byte 0x82 gives setting 2 with confirmWiredIf set.
    lanConnectionSetting = b[0] & 7;
    confirmWiredIf = Bit(b[0], 7);
    confirmWirelessIf = Bit(b[0], 6);
    confirmApIf = Bit(b[0], 5);
    confirmWired8021x = Bit(b[0], 4);
    changeableToWired = Bit(b[1], 7);
    changeableToWireless = Bit(b[1], 6);
    changeableToAp = Bit(b[1], 5);
}

void CScannerInfo::ApplyNetworkSettingsPage(std::span<const BYTE> page) {
    const auto b = Padded<NETWORK_SETTINGS_LEN>(page);
    dhcp = Bit(b[0], 2);
    autoIp = Bit(b[0], 1);
    ipFilter = Bit(b[0], 7);
    // Seven addresses of 4 bytes follow one another from byte 2 to byte 29; the host name begins
    // at byte 30 and the status text right after its 16 bytes.
    CopyAddress(ipAddress, &b[2]);
    CopyAddress(subnetMask, &b[6]);
    CopyAddress(defaultGateway, &b[10]);
    CopyAddress(dnsServer1, &b[14]);
    CopyAddress(dnsServer2, &b[18]);
    CopyAddress(winsServer1, &b[22]);
    CopyAddress(winsServer2, &b[26]);
    SetTextField(hostName, &b[30], 16);
    SetTextField(networkStatus, &b[46], 32);
}

void CScannerInfo::ApplyNetworkConfigPage(std::span<const BYTE> page, BYTE qualifier) {
    const auto b = Padded<NETWORK_CONFIG_LEN>(page);
    // The qualifier tells which settings the page holds: 1 is the wired 802.1X set, 0 the station
    // set. Both use the same layout but separate members, so applying one leaves the other alone.
    // Another qualifier changes nothing.
    if (qualifier == 1) {
        wired8021xVerifyCertificate = Bit(b[37], 7);
        // The byte shares its top bit with the certificate flag, which must be masked off: 0x82
        // means verify, with method 2.
        wired8021xAuthMethod = b[37] & 0x7F;
        SetTextField(wired8021xUserId, &b[108], 32);
        return;
    }
    if (qualifier != 0) return;
    SetTextField(stationSsid, &b[0], 32);
    // One byte holds four values: 0xA9 gives intensity 5, infrastructure 1, adhoc 0 and
    // communication mode 1.
    intensity = (b[32] >> 5) & 7;
    infrastructure = Bit(b[32], 3);
    adhoc = Bit(b[32], 2);
    communicationMode = b[32] & 3;
    // The channel is in the upper five bits: 0x58 gives channel 11.
    stationChannel = (b[33] >> 3) & 0x1F;
    authOpen = Bit(b[34], 7);
    authShare = Bit(b[34], 6);
    authWpaPsk = Bit(b[34], 5);
    authWpa2Psk = Bit(b[34], 4);
    authWpaEap = Bit(b[34], 3);
    authWpa2Eap = Bit(b[34], 2);
    encNone = Bit(b[36], 7);
    encWep64 = Bit(b[36], 6);
    encWep128 = Bit(b[36], 5);
    encTkip = Bit(b[36], 4);
    encAes = Bit(b[36], 3);
    encAesTkip = Bit(b[36], 2);
    enterpriseVerifyCertificate = Bit(b[37], 7);
    enterpriseAuthMethod = b[37] & 0x7F;
    currentAuthMethod = b[38];
    currentEncryption = b[39];
    communicationSpeed = be::Get32(&b[40]);
    // The same offset as the wired user id above; the qualifier alone decides which member
    // receives it.
    SetTextField(stationUserId, &b[108], 32);
    SetTextField(anonymousId, &b[140], 32);
}

size_t CScannerInfo::NetworkSettingsExtraLength() const {
    return HasWirelessLan() ? NETWORK_EXTRA_WIRELESS_LEN : NETWORK_EXTRA_WIRED_LEN;
}

void CScannerInfo::ApplyNetworkSettingsExtraPage(std::span<const BYTE> page) {
    // Models without wireless LAN have no lease fields: they stay 0.
    const auto b = Padded<NETWORK_EXTRA_WIRELESS_LEN>(page, NetworkSettingsExtraLength());
    apChannel = b[0];
    apMaxChannel = b[1];
    SetTextField(apSsid, &b[2], 32);
    CopyAddress(apIpAddress, &b[98]);
    CopyAddress(apSubnetMask, &b[102]);
    CopyAddress(apGateway, &b[106]);
    CopyAddress(leaseStart, &b[110]);
    CopyAddress(leaseEnd, &b[114]);
    leasePeriod = be::Get32(&b[118]);
}

void CScannerInfo::ApplyAdditionalSupportFlagsPage(std::span<const BYTE> page, BOOL readOk) {
    // A failed read counts as an empty page. The bits then read as 0, which leaves both kinds of
    // LAN permitted.
    const auto b = Padded<SUPPORT_FLAGS_LEN>(readOk ? page : std::span<const BYTE>());
    // A bit in byte 2 tells whether the same bit in byte 0 counts. With 0xC0 in byte 0 and 0x40 in
    // byte 2, wired is prohibited and wireless is not. Models without wireless LAN get 0 here,
    // whatever the page says.
    wirelessProhibited = HasWirelessLan() && Bit(b[2], 7) ? Bit(b[0], 7) : 0;
    wiredProhibited = Bit(b[2], 6) ? Bit(b[0], 6) : 0;
}
