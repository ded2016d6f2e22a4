/*
 * Puts one scanner through seven groups of reads, each in a helper that builds its own records or
 * buffers on the stack, so no reply passes from one group to the next. The helpers share only the
 * CScannerInfo, handed to the record classes as a pointer or used for its host and target numbers,
 * and three of them also take bits of the flags byte. Most results are dropped, because the
 * reading itself is the exercise. Where a size, a text length or a value has a limit,
 * PropertyFailed is called when it is broken.
 */
#include "DialogPages.h"

#include <string>

#include "PropertyFailed.h"
#include "device/commands/FeedSettingReads.h"
#include "device/commands/OptionUnitCommands.h"
#include "device/commands/SensorReadCommands.h"
#include "device/commands/VendorReadCommands.h"
#include "device/model/CDoubleFeedSensor.h"
#include "device/model/CGainLevels.h"
#include "device/model/CFocusProfiles.h"
#include "device/model/CLineProfiles.h"
#include "device/model/CScannerCounters.h"
#include "device/model/CScannerInfo.h"
#include "device/model/CSensorLevels.h"
#include "device/model/CTestModeSettings.h"
#include "dialogs/selftest/CUDlgBuiltInClockTest.h"

namespace {

// Serves as the word lookup the counter texts ask for: id 12 gives "#12". The longest 32-bit id
// gives 11 characters, which keeps the texts' length bounded.
std::string Word(UINT id) { return "#" + std::to_string(id); }

void ReadProfiles(CScannerInfo& info, BYTE flags) {
    CLineProfiles lines(&info);
    // Bits 0 and 1 are passed separately as 0 or 1, so flags 2 gives the arguments 0 and 1.
    lines.Read(flags & 1, (flags >> 1) & 1);
    // Read's outcome is not consulted, so the size must hold after a failed read as well.
    for (const auto& profile : lines.profiles)
        if (profile.size() != CLineProfiles::kSamples) PropertyFailed("a line profile is not one line long");
    CFocusProfiles focus(&info);
    focus.Read();
    if (focus.front.size() != CFocusProfiles::kSamples || focus.back.size() != CFocusProfiles::kSamples)
        PropertyFailed("a focus profile is not one line long");
}

void ReadCounters(CScannerInfo& info) {
    CScannerCounters counters;
    counters.Attach(&info, TRUE);
    counters.Read(TRUE);
    (void)counters.GetRollerWarnings();
    // The braced list builds all the texts before the loop starts and keeps them alive until it
    // ends.
    for (const std::string& text :
         {counters.FormatSystemCounter(), counters.FormatFlatbedCounter(), counters.FormatCleanCount(),
          counters.FormatReplaceCount(), counters.FormatPaperFeedCount(), counters.FormatCleanCaution(),
          counters.FormatReplaceCaution(), counters.FormatPaperFeedCaution(),
          counters.FormatCleanCountWithCaution(Word), counters.FormatReplaceCountWithCaution(Word),
          counters.FormatPaperFeedCountWithCaution(Word), counters.FormatWarningSwitch(counters.cleanWarningOff, Word),
          counters.FormatWarningSwitch(counters.replaceWarningOff, Word)}) {
        // A 32-bit counter and its caution, as decimals with their words.
        if (text.size() > 64) PropertyFailed("a counter text is longer than its numbers make it");
    }
}

template <class Levels>
void ReadLevels(CScannerInfo& info) {
    Levels page(&info);
    page.Read();
}

// No model is checked here: all eight layouts are read from the same scanner, so a reply also
// meets layouts of other models.
void ReadSensorLevels(CScannerInfo& info) {
    ReadLevels<CSensorLevels18>(info);
    ReadLevels<CSensorLevels10>(info);
    ReadLevels<CSensorLevels50>(info);
    ReadLevels<CSensorLevels54>(info);
    ReadLevels<CSensorLevels44>(info);
    ReadLevels<CSensorLevels36>(info);
    ReadLevels<CSensorLevels50B>(info);
    ReadLevels<CSensorLevels36B>(info);
}

void ReadTestMode(CScannerInfo& info) {
    CTestModeSettings settings(&info);
    settings.Read();
    for (const std::string& text :
         {settings.FormatTestMode(), settings.FormatImageType(), settings.FormatPaperSize(),
          settings.FormatFeedingSpeed(), settings.FormatDoubleFeedDetect(), settings.FormatStapleDetect(),
          settings.FormatOutputControl(), settings.FormatLengthControl(), settings.FormatThinPaperMode(),
          settings.FormatJamNoise(), settings.FormatImprinter(FALSE), settings.FormatImprinter(TRUE),
          settings.FormatLightColor(), settings.FormatLightingSide(), settings.FormatStartStopMode(),
          settings.FormatMultiStreamResolution(), settings.FormatBackgroundColor(),
          settings.FormatMechanicalDeskew()}) {
        if (text.size() > 64) PropertyFailed("a test-mode text is longer than any of its words");
    }
}

void ReadClock(CScannerInfo& info, BYTE flags) {
    BYTE reply[10] = {};
    // A failed read ends the clock's turn before the reply is formatted. Bit 2 becomes the last
    // argument: flags 4 gives 1, flags 3 gives 0.
    if (!GetBuiltInClock(info.hostAdapterId, info.targetId, reply, (flags >> 2) & 1)) return;
    std::string date, time;
    CUDlgBuiltInClockTest::FormatClock(reply, date, time);
    if (date.size() > 15 || time.size() > 11) PropertyFailed("the clock's texts stay within their widths");
}

void ReadOptionUnit(CScannerInfo& info) {
    const BYTE host = info.hostAdapterId;
    const BYTE target = info.targetId;
    BYTE errors[4] = {};
    BYTE state = 0;
    DWORD statusWord = 0;
    // The return values are ignored, so a failed command does not keep the later ones from
    // running.
    GetOptionUnitStatus(host, target, errors, &state, &statusWord, 1);
    BYTE minutes = 0;
    GetOptionUnitSleepTime(host, target, &minutes);
    GetOptionUnitConnected(host, target);
    int pressed = 0;
    GetOptionUnitButton(host, target, &pressed);
    GetOptionUnitLedState(host, target, &state);
    GetOptionUnitPowerOffTime(host, target, &minutes);
}

// The pages a dialog writes back whole (the bytes it does not edit as the
// scanner held them), and the switches read from them.
void ReadHeldPages(CScannerInfo& info, BYTE flags) {
    const BYTE host = info.hostAdapterId;
    const BYTE target = info.targetId;
    BYTE value = 0, second = 0;
    GetBuzzerPage(host, target, &value, &second);
    // The value is tested only after a successful read, since the variable is shared and may still
    // hold a byte from an earlier page.
    if (GetShadingSourcePage(host, target, &value, &second, 1) && value > 1)
        PropertyFailed("a shading source outside 0-1 was taken");
    GetHopperPositionPage(host, target, &value, &second, 1);
    if (GetOperatingSoundSetting(host, target, &value, 1) && value > 1)
        PropertyFailed("the sound switch is more than its bit");
    GetFeedAssistMode(host, target, &value, 1);
    BYTE page[6] = {};
    // The last argument stays within 1 to 6, so it never exceeds the six bytes of page: flags 11
    // gives 1 + 5 % 6 = 6, flags 13 gives 1 + 6 % 6 = 1.
    ReadDoubleFeedSettingsPage(host, target, flags & 1, 0, page, 1 + (flags >> 1) % 6);
    CDoubleFeedSensor sensor(&info);
    // The held flag is asked for only once the settings have been read.
    if (sensor.ReadSettings()) (void)sensor.HeldFlag(&value);
    CGainLevels gains(&info);
    gains.ReadGains();
}

}  // namespace

void ReadDialogPages(CScannerInfo& info, BYTE flags) {
    ReadProfiles(info, flags);
    ReadCounters(info);
    ReadSensorLevels(info);
    ReadTestMode(info);
    ReadClock(info, flags);
    ReadOptionUnit(info);
    ReadHeldPages(info, flags);
}
