/*
 * Exchanges the feed-test settings with the scanner and words each of them for display. The model
 * code steers both halves: it selects the long or short page for Read and Write, and it decides
 * which words a stored number gets in the paper-size, feeding-speed and double-feed texts. The
 * text methods only look at the fields, so they show the defaults until Read or the caller changes
 * them.
 */
#include "device/model/CTestModeSettings.h"

#include <array>
#include <string_view>

#include "device/commands/OperationCommands.h"
#include "device/commands/OperationMode.h"
#include "device/commands/TestModeCommands.h"
#include "device/model/ModelCodeSet.h"

namespace {

// A pair is a range with both ends included. Codes that fall in the gaps, such as 15, 24 or 44,
// use the short page.
constexpr ModelCodeSet kLongTestModePage{{12, 14}, {16, 23}, {25, 29}, 32, {37, 43}, {45, 85}};
// Models whose paper sizes include A3, B4 and B6 (the eleven-entry list).
constexpr ModelCodeSet kPaperSizeList2{12, 13, 16, 18, {20, 23}, {25, 29}, 32, 45, 46, {55, 61}, 84, 85};
// Models whose non-normal feeding speed is the low one.
constexpr ModelCodeSet kLowFeedingSpeed{{12, 14}, {16, 23}, {25, 29}, 32, {45, 85}};
// Models whose double-feed detection is only on or off.
constexpr ModelCodeSet kDoubleFeedOnOff{{1, 10}, {37, 43}, 54, {47, 53}, {62, 66}, {67, 70}, {71, 73}, 74,
                                        {79, 83}};

// The order gives paperSize its meaning: index 2 is A3 here but A4 in the nine-entry list. The
// same stored number therefore names another size on another model, and entries must not be
// reordered.
constexpr std::array<std::string_view, 11> kPaperSizes2 = {
    "Letter", "Legal", "A3", "A4", "A5", "A6", "B4", "B5", "B6", "BusinessCard", "Minimum"};
constexpr std::array<std::string_view, 9> kPaperSizes1 = {
    "Letter", "Legal", "A4", "A5", "A6", "B5", "B6", "BusinessCard", "Minimum"};

// An index outside the list gives an empty text instead of a read past its end. Index 9 is
// BusinessCard in the eleven-entry list and empty in the nine-entry one.
template <size_t N>
std::string Pick(const std::array<std::string_view, N>& texts, int index) {
    if (index < 0 || static_cast<size_t>(index) >= N) return "";
    return std::string(texts[static_cast<size_t>(index)]);
}

}  // namespace

// Staple detection, output control and jam noise have no default of their
// own; they start cleared so that nothing shows an undefined value.
CTestModeSettings::CTestModeSettings(CScannerInfo* info) : m_pInfo(info) {}

// Code 0 serves when there is no scanner info. It is in none of the sets above, so the texts then
// use the nine-entry paper list and the fast speed.
BYTE CTestModeSettings::ModelCode() const { return m_pInfo ? m_pInfo->modelCode : 0; }

BOOL CTestModeSettings::UsesLongPage() const { return kLongTestModePage.Contains(ModelCode()); }

BOOL CTestModeSettings::Read() {
    if (!m_pInfo) return 0;
    const BYTE host = m_pInfo->hostAdapterId;
    const BYTE target = m_pInfo->targetId;
    // The command receives this object itself, with no local copy in between, so what a failed
    // read leaves in the fields is up to the command.
    const int read = UsesLongPage() ? GetTestModeSettingsLong(host, target, this)
                                    : GetTestModeSettingsShort(host, target, this);
    return read ? 1 : 0;
}

BOOL CTestModeSettings::Write(BOOL start) {
    if (!m_pInfo) return 0;
    const BYTE host = m_pInfo->hostAdapterId;
    const BYTE target = m_pInfo->targetId;
    // Must choose the page by the same test as Read, since the two pages have different commands.
    const int written = UsesLongPage() ? SetTestModeSettingsLong(host, target, this, start)
                                       : SetTestModeSettingsShort(host, target, this, start);
    return written ? 1 : 0;
}

// Switches the test-run mode on or off. None of the settings goes into this call; Write is what
// carries them.
BOOL CTestModeSettings::SetTestMode(BOOL start) {
    if (!m_pInfo) return 0;
    constexpr BYTE kTestRunMode = 4;
    return SetOperationMode(m_pInfo->hostAdapterId, m_pInfo->targetId, kTestRunMode, start, 0, 0, 0) ? 1 : 0;
}

BOOL CTestModeSettings::EndTest() {
    // Without an imprinter in the test there is nothing to send, and that counts as success even
    // with no scanner info. Clearing imprinterFlags before this call would skip the closing
    // command.
    if (imprinterFlags == 0) return 1;
    if (!m_pInfo) return 0;
    return SendTestModeData(m_pInfo->hostAdapterId, m_pInfo->targetId) ? 1 : 0;
}

// Mode 4 has no text here and comes out empty, like any other unlisted value.
std::string CTestModeSettings::FormatTestMode() const {
    switch (testMode) {
    case 0: return "NONE";
    case 1: return "Feed Test";
    case 2: return "Imitation Feed Test";
    case 3: return "Aging";
    case 5: return "Flat Bed";
    default: return "";
    }
}

std::string CTestModeSettings::FormatImageType() const {
    static constexpr std::array<std::string_view, 6> kTypes = {
        "Black & White", "16-Level Gray", "256-Level Gray", "24 bit Color", "8 bit & 1 bit", "24 bit & 1 bit"};
    return Pick(kTypes, imageType);
}

std::string CTestModeSettings::FormatPaperSize() const {
    return kPaperSizeList2.Contains(ModelCode()) ? Pick(kPaperSizes2, paperSize) : Pick(kPaperSizes1, paperSize);
}

std::string CTestModeSettings::FormatFeedingSpeed() const {
    if (feedingSpeed == 0) return "Normal";
    return kLowFeedingSpeed.Contains(ModelCode()) ? "Low" : "Fast";
}

std::string CTestModeSettings::FormatDoubleFeedDetect() const {
    // On these models any non-zero value is simply on: a stored 2 reads "ON" for code 54 but
    // "ON:Stop" for code 56.
    if (kDoubleFeedOnOff.Contains(ModelCode())) return doubleFeedDetect ? "ON" : "OFF";
    switch (doubleFeedDetect) {
    case 0: return "OFF";
    case 1: return "ON:Buzzer";
    default: return "ON:Stop";
    }
}

std::string CTestModeSettings::FormatStapleDetect() const {
    switch (stapleDetect) {
    case 0: return "OFF";
    case 1: return "ON:Standerd";
    default: return "ON:Enhanced";
    }
}

std::string CTestModeSettings::FormatOutputControl() const { return outputControl ? "ON:Alignmet" : "OFF:Speed"; }

std::string CTestModeSettings::FormatLengthControl() const { return lengthControl ? "Enable" : "Disable"; }

std::string CTestModeSettings::FormatThinPaperMode() const { return thinPaperMode ? "ON" : "OFF"; }

std::string CTestModeSettings::FormatJamNoise() const {
    switch (jamNoise) {
    case 1: return "Normal";
    // The feed and aging test sets high as 3; 2 is read as high too.
    case 2:
    case 3: return "High";
    default: return "OFF";
    }
}

std::string CTestModeSettings::FormatImprinter(BOOL post) const {
    // The two imprinters have separate bits, so 0x11 means both and 0x10 enables only the post
    // one.
    const BYTE bit = post ? 0x10 : 0x01;
    return (imprinterFlags & bit) ? "Enable" : "Disable";
}

std::string CTestModeSettings::FormatLightColor() const {
    static constexpr std::array<std::string_view, 4> kColours = {"White", "Red", "Green", "Blue"};
    return Pick(kColours, lightColour);
}

std::string CTestModeSettings::FormatLightingSide() const {
    static constexpr std::array<std::string_view, 2> kSides = {"One side", "Both sides"};
    return Pick(kSides, lightingSide);
}

// The distances and times are shown only when enabled; the defaults give "10 mm 100 msec".
std::string CTestModeSettings::FormatStartStopMode() const {
    if (!startStopEnabled) return "Disable";
    return std::to_string(startStopMm) + " mm " + std::to_string(startStopMsec) + " msec";
}

std::string CTestModeSettings::FormatMultiStreamResolution() const {
    // A value n from 1 to 3 stands for 1/(n+1); anything else is shown as full resolution.
    switch (multiStreamResolution) {
    case 1: return "1/2";
    case 2: return "1/3";
    case 3: return "1/4";
    default: return "1/1";
    }
}

std::string CTestModeSettings::FormatBackgroundColor() const { return backgroundColour ? "White" : "Black"; }

// The field holds the off state, so 0 reads "ON", the reverse of the other switches.
std::string CTestModeSettings::FormatMechanicalDeskew() const { return mechanicalDeskewOff ? "OFF" : "ON"; }
