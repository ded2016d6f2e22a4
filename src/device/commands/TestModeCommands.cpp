/*
 * Translates between the scanner's test-mode page and a CTestModeSettings record, in both
 * directions and for a short and a long page form. The public functions only fix the page form and
 * pass on to Read or Write. Both pick their code tables by the model code reached through the
 * record's m_pInfo, which must be set before either is called. Read refuses a page with a code it
 * cannot translate, because Write turns an unknown paper or image index into a default entry.
 */
#include "device/commands/TestModeCommands.h"

#include <cstdio>
#include <cstring>

#include "device/commands/CmdExecute.h"
#include "device/commands/CommandBuilders.h"
#include "device/commands/CommandConventions.h"
#include "device/model/CTestModeSettings.h"
#include "device/model/ModelCodeSet.h"
#include "device/model/ModelFamilies.h"
#include "platform/BigEndian.h"

namespace {

// Long-page models that convert paper sizes with the nine-entry list (P1);
// the other long-page models use the eleven-entry list (P2).
constexpr ModelCodeSet kPaperListP1 = ModelCodeSet{{37, 43}, 54} | ModelFamily::Codes47to53 |
                                      ModelFamily::Codes62to66 | ModelFamily::Codes67to70 |
                                      ModelFamily::Codes71to73 | ModelFamily::Code74 |
                                      ModelFamily::Codes75to78 | ModelFamily::Codes79to83;
// Models whose long page uses bit 5 of byte 8. For other models Read leaves the record's field
// alone and Write leaves the bit 0. The next two sets do the same for bits 6 and 7.
constexpr ModelCodeSet kThinPaperBit{55, 56};
constexpr ModelCodeSet kDeskewBit = ModelCodeSet{45} | ModelFamily::Codes57or59or60;
constexpr ModelCodeSet kBackgroundBit =
    ModelCodeSet{45, 46, 54, 84, 85} | ModelFamily::Codes47to53 | ModelFamily::Codes57or59or60 |
    ModelFamily::Codes58or61 | ModelFamily::Codes62to66 | ModelFamily::Codes67to70 |
    ModelFamily::Codes75to78 | ModelFamily::Codes79to83;
// Models for which the long page gets 1 for any non-zero imprinter flags.
constexpr ModelCodeSet kImprinterAsOne{12, 13, {25, 29}, 32};
// The feeding speeds the feed test offers: Normal (0) on every model, then
// Slow (16) on the slow models, nothing more on 42 and 43, and Fast on the
// others: 1, and from code 12 on also 16, which the test writes for Fast.
constexpr ModelCodeSet kSpeedSlow{{12, 14}, {16, 23}, {25, 29}, 32, 40, 41, {45, 85}};
constexpr ModelCodeSet kSpeedNormalOnly{42, 43};
constexpr BYTE kSpeedFastCode = 1;
constexpr BYTE kSpeedSlowCode = 16;
// LED colours: white, red, green and blue on every model.
constexpr BYTE kLastLightColour = 3;

// Scanner paper code -> list index; index -> code is the inverse, with
// Letter (7) for anything not in the list.
struct PaperCode {
    BYTE code;
    int index;
};
// The same code can have different indexes: 5 is index 3 here and 4 in kP2. An index must
// therefore be written with the table it was read with. Index 0 has no row, as it belongs to
// Letter.
constexpr PaperCode kP1[] = {{15, 1}, {4, 2}, {5, 3}, {6, 4}, {13, 5}, {14, 6}, {1, 7}, {16, 8}};
constexpr PaperCode kP2[] = {{15, 1}, {3, 2}, {4, 3}, {5, 4}, {6, 5}, {12, 6},
                             {13, 7}, {14, 8}, {1, 9}, {16, 10}};
constexpr BYTE kLetter = 7;

// 0 means Letter but also a code the table lacks, so the result alone cannot show an unknown code;
// Read asks IsPaperCode first.
template <std::size_t N>
int PaperIndex(const PaperCode (&table)[N], BYTE code) {
    for (const PaperCode& row : table)
        if (row.code == code) return row.index;
    return 0;
}

template <std::size_t N>
bool IsPaperCode(const PaperCode (&table)[N], BYTE code) {
    if (code == kLetter) return true;
    for (const PaperCode& row : table)
        if (row.code == code) return true;
    return false;
}

template <std::size_t N>
BYTE PaperCodeOf(const PaperCode (&table)[N], int index) {
    for (const PaperCode& row : table)
        if (row.index == index) return row.code;
    return kLetter;
}

// Image type: index <-> scanner code; the short page knows 1-3 only.
constexpr BYTE kImageCodes[] = {1, 4, 8, 24, 136, 152};

// Returns 0 both for code 1 and for an unknown code; IsImageCode tells them apart. Code 136 is
// type 4 on the long page and unknown on the short one.
int ImageTypeOf(BYTE code, bool longPage) {
    const int last = longPage ? 5 : 3;
    for (int type = 1; type <= last; ++type)
        if (kImageCodes[type] == code) return type;
    return 0;
}

bool IsImageCode(BYTE code, bool longPage) {
    return code == kImageCodes[0] || ImageTypeOf(code, longPage) != 0;
}

// A type outside the page's range becomes code 1, so type 4 gives 136 on the long page but 1 on
// the short one.
BYTE ImageCodeOf(int type, bool longPage) {
    const int last = longPage ? 5 : 3;
    return (type >= 1 && type <= last) ? kImageCodes[type] : kImageCodes[0];
}

// Needs a non-null record and m_pInfo; Read and Write check both before they call it.
BYTE ModelOf(const CTestModeSettings* settings) { return settings->m_pInfo->modelCode; }

// Model 32 accepts 0 and 16, model 42 only 0, model 5 accepts 0 and 1, and model 35 accepts 0, 1
// and 16.
bool IsOfferedSpeed(BYTE model, BYTE speed) {
    if (speed == 0) return true;
    if (kSpeedNormalOnly.Contains(model)) return false;
    if (kSpeedSlow.Contains(model)) return speed == kSpeedSlowCode;
    return speed == kSpeedFastCode || (speed == kSpeedSlowCode && model >= 12);
}

int Read(BYTE host, BYTE target, CTestModeSettings* settings, bool longPage) {
    // Goes out even when the record turns out to be unusable; in that case 0 is returned without
    // the page being read.
    TestUnitReadyFirst(host, target);
    if (settings == nullptr || settings->m_pInfo == nullptr) return 0;
    BYTE page[TEST_MODE_PAGE_LONG_LEN] = {};
    const DWORD length = longPage ? TEST_MODE_PAGE_LONG_LEN : TEST_MODE_PAGE_SHORT_LEN;
    const DWORD status = CmdVendorRead(0x41, host, target, page, length, 0);
    if (!ReadSucceeded(status, length, FailureStyle::Reported)) return 0;

    // The values go in ahead of the checks, so a simulated page takes the same path as a real one.
    // In the long page, 200 in byte 3 is the resolution's low byte, 24 becomes image type 3 and 18
    // in byte 16 becomes multi-stream resolution 1.
    if (SimulationMode == 1) {
        if (longPage) {
            page[3] = 200; page[4] = 24; page[6] = 4; page[7] = 0; page[8] = 1;
            page[9] = 1; page[10] = 1; page[13] = 10; page[16] = 18;
        } else {
            page[3] = 200; page[4] = 1; page[6] = 7; page[7] = 1; page[8] = 1; page[10] = 1;
        }
    }

    const BYTE model = ModelOf(settings);
    // The page is read to be written back: a code it does not know would
    // come back as the list's first entry, a setting the scanner never had.
    const bool listP1 = !longPage || kPaperListP1.Contains(model);
    // Must use the same table as the PaperIndex call below. Code 3 exists only in kP2, so a model
    // with the other list has its page refused.
    const bool paperKnown = listP1 ? IsPaperCode(kP1, page[6]) : IsPaperCode(kP2, page[6]);
    // A feeding speed or LED colour the model's feed test does not offer
    // would go back as another entry of its lists. The short page's
    // double-feed byte: 0 off, 1 on with the buzzer, 2 on with a stop.
    const bool known = IsImageCode(page[4], longPage) && paperKnown && page[7] <= 1 && page[9] <= 1 &&
                       IsOfferedSpeed(model, page[5]) && page[10] <= kLastLightColour &&
                       (longPage ? page[16] >= 17 && page[16] <= 20 : page[8] <= 2);
    // Nothing has been stored yet, so a refused page leaves the record as it was.
    if (!known) return RefuseShortReply(FailureStyle::Reported);
    CTestModeSettings& s = *settings;
    s.testMode = page[1];
    s.resolution = be::Get16(page + 2);
    s.imageType = ImageTypeOf(page[4], longPage);
    s.feedingSpeed = page[5];
    s.paperSize = (longPage && !kPaperListP1.Contains(model)) ? PaperIndex(kP2, page[6])
                                                               : PaperIndex(kP1, page[6]);
    s.lengthControl = page[7];
    if (longPage) {
        // Byte 8 packs several settings: 0x99 gives double feed 1, staple detection 2, output
        // control 1 and, on models that have it, background colour 1.
        s.doubleFeedDetect = page[8] & 0x03;
        s.stapleDetect = (page[8] >> 2) & 0x03;
        s.outputControl = (page[8] >> 4) & 0x01;
        if (kThinPaperBit.Contains(model)) s.thinPaperMode = (page[8] >> 5) & 0x01;
        if (kDeskewBit.Contains(model)) s.mechanicalDeskewOff = (page[8] >> 6) & 0x01;
        if (kBackgroundBit.Contains(model)) s.backgroundColour = (page[8] >> 7) & 0x01;
    } else {
        s.doubleFeedDetect = page[8];
    }
    s.lightingSide = page[9];
    s.lightColour = page[10];
    s.imprinterFlags = page[11];
    s.startStopEnabled = page[12];
    s.startStopMm = page[13];
    s.startStopMsec = be::Get16(page + 14);
    if (longPage) {
        // Byte 16 has already been checked to be 17 to 20, so the 0 is reached only for 17; 18 to
        // 20 become 1 to 3.
        s.multiStreamResolution = (page[16] >= 18 && page[16] <= 20) ? page[16] - 17 : 0;
        s.jamNoise = page[17] & 0x03;
    }
    return 1;
}

// The record's fields that the page holds in one byte or one word.
struct FieldRange {
    const char* name;
    int value;
    int maximum;
};

int Write(BYTE host, BYTE target, const CTestModeSettings* settings, int start, bool longPage) {
    TestUnitReadyFirst(host, target);
    if (settings == nullptr || settings->m_pInfo == nullptr) return 0;
    const CTestModeSettings& s = *settings;
    const FieldRange fields[] = {
        {"test mode", s.testMode, 0xFF},
        {"resolution", s.resolution, 0xFFFF},
        {"feeding speed", s.feedingSpeed, 0xFF},
        {"length control", s.lengthControl, 0xFF},
        {"lighting side", s.lightingSide, 0xFF},
        {"light colour", s.lightColour, 0xFF},
        {"start/stop mode", s.startStopEnabled, 0xFF},
        {"start/stop distance", s.startStopMm, 0xFF},
        {"start/stop time", s.startStopMsec, 0xFFFF},
    };
    // All values are checked before the page is built, and the first one out of range ends the
    // call. Without this the casts below would cut a value silently: a resolution of 70000 would
    // be sent as 4464.
    for (const FieldRange& field : fields) {
        if (field.value < 0 || field.value > field.maximum) {
            char text[200];
            std::snprintf(text, sizeof(text),
                          "The test-mode setting %s (%d) cannot be written: the scanner takes "
                          "0 to %d.\r\nNothing was written.",
                          field.name, field.value, field.maximum);
            return RefuseUnwritableValue(text);
        }
    }

    const BYTE model = ModelOf(settings);
    BYTE page[TEST_MODE_PAGE_LONG_LEN] = {};
    // Any non-zero `start` sets the top bit of byte 0. Read does not take anything from this byte.
    page[0] = start ? 0x80 : 0x00;
    page[1] = static_cast<BYTE>(s.testMode);
    be::Put16(page + 2, static_cast<WORD>(s.resolution));
    page[4] = ImageCodeOf(s.imageType, longPage);
    page[5] = static_cast<BYTE>(s.feedingSpeed);
    page[6] = (longPage && !kPaperListP1.Contains(model)) ? PaperCodeOf(kP2, s.paperSize)
                                                          : PaperCodeOf(kP1, s.paperSize);
    page[7] = static_cast<BYTE>(s.lengthControl);
    if (longPage) {
        // The masks keep each setting within its own bits, so an oversized value cannot spill into
        // a neighbour. Double feed 1, staple detection 2 and output control 1 give 0x01 | 0x08 |
        // 0x10 = 0x19.
        BYTE flags = static_cast<BYTE>((s.doubleFeedDetect & 0x03) | ((s.stapleDetect << 2) & 0x0C) |
                                       ((s.outputControl << 4) & 0x10));
        if (kBackgroundBit.Contains(model) && s.backgroundColour != 0) flags |= 0x80;
        if (kDeskewBit.Contains(model) && s.mechanicalDeskewOff != 0) flags |= 0x40;
        if (kThinPaperBit.Contains(model) && s.thinPaperMode != 0) flags |= 0x20;
        page[8] = flags;
    } else {
        page[8] = s.doubleFeedDetect;
    }
    page[9] = static_cast<BYTE>(s.lightingSide);
    page[10] = static_cast<BYTE>(s.lightColour);
    // Zero stays zero on every model; only non-zero flags on the long page can be reduced to 1.
    if (longPage && s.imprinterFlags != 0)
        page[11] = kImprinterAsOne.Contains(model) ? 1 : s.imprinterFlags;
    else
        page[11] = s.imprinterFlags;
    page[12] = static_cast<BYTE>(s.startStopEnabled);
    page[13] = static_cast<BYTE>(s.startStopMm);
    be::Put16(page + 14, static_cast<WORD>(s.startStopMsec));
    if (longPage) {
        const int stream = s.multiStreamResolution;
        // The inverse of Read's step: 2 is written as 19, and anything outside 1 to 3 as 17.
        page[16] = static_cast<BYTE>((stream >= 1 && stream <= 3) ? 17 + stream : 17);
        page[17] = static_cast<BYTE>(s.jamNoise & 0x03);
    }
    const DWORD length = longPage ? TEST_MODE_PAGE_LONG_LEN : TEST_MODE_PAGE_SHORT_LEN;
    const DWORD status = CmdVendorWrite(0x42, host, target, page, length, 0);
    return CommandSucceeded(status, FailureStyle::Reported);
}

}  // namespace

int GetTestModeSettingsShort(BYTE host, BYTE target, CTestModeSettings* settings) {
    return Read(host, target, settings, false);
}

int GetTestModeSettingsLong(BYTE host, BYTE target, CTestModeSettings* settings) {
    return Read(host, target, settings, true);
}

int SetTestModeSettingsShort(BYTE host, BYTE target, const CTestModeSettings* settings, int start) {
    return Write(host, target, settings, start, false);
}

int SetTestModeSettingsLong(BYTE host, BYTE target, const CTestModeSettings* settings, int start) {
    return Write(host, target, settings, start, true);
}
