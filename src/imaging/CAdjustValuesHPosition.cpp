// The horizontal-position correction of CAdjustValues: where the white
// reference ends on each side's sensor line, and how far the horizontal
// position must move so that the paper's left edge keeps its margin from it.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>

#include "device/commands/CmdExecute.h"
#include "device/commands/DeviceSession.h"
#include "device/commands/OperationMode.h"
#include "device/commands/ReportCommandResult.h"
#include "device/commands/SensorReadCommands.h"
#include "device/commands/VendorWriteCommands.h"
#include "device/model/CLineProfiles.h"
#include "device/model/DebugSimulation.h"
#include "device/model/TestRunStop.h"
#include "imaging/CAdjustValues.h"
#include "platform/PrivateProfile.h"
#include "platform/ui/MessageService.h"
#include "resources/CResIni.h"
#include "resources/StringIds.h"

namespace {

// One analysis: its setting defaults, the scale of its per-cent thresholds
// and where each side's reference is searched.
struct Analysis {
    int lowerPercent;
    int upperPercent;
    int marginHundredths;  // required margin, 1/100 mm
    long long scale;
    int frontLast;  // the front window is 0 .. frontLast
    int frontBase;
    int backLast;   // the back window 0 .. backLast, unless mirrored
    int backBase;
    bool mirroredBack;
};

// The one-colour line read delivers 8-bit samples, so its thresholds are
// taken on the 8-bit scale too; on a 16-bit scale they would lie above every
// sample and no reference would ever be found.
constexpr Analysis kOneColour{20, 70, 100, 256, 46, 48, 46, 48, false};
constexpr Analysis kRgb16{20, 70, 60, 65535, 46, 59, 46, 59, false};
constexpr Analysis kRgb8{12, 38, 56, 256, 70, 59, 0, 70, true};

// The back of models 40 and 41: the reference at the end of this line.
constexpr int kMirroredLine = 5184;
constexpr int kMirroredFirst = 5112;
constexpr int kMirroredArmLast = 5114;
constexpr int kRun = 6;  // a run is the sample and six neighbours

// What the record can carry (signed tenths).
constexpr double kLowestPosition = -12.8;
constexpr double kHighestPosition = 12.7;

constexpr const char* kSection = "Debug";

int DebugInt(const char* key, int defaultValue) {
    const std::string file = ProgramFolderFile("Dorvik.ini");
    return static_cast<int>(GetPrivateProfileIntA(kSection, key, defaultValue, file.c_str()));
}

struct Settings {
    long long lower;  // on the samples' scale
    long long upper;
    int marginPx;     // at 600 dpi
    bool debug;
};

Settings ReadSettings(const Analysis& analysis) {
    Settings s{};
    s.debug = DebugInt("bAdjustDebugMode", 0) != 0;
    // 64-bit: a per-cent value of any size from the file times the scale.
    s.lower = DebugInt("nLowerWhiteRefDetectThresh", analysis.lowerPercent) * analysis.scale / 100;
    s.upper = DebugInt("nUpperWhiteRefDetectThresh", analysis.upperPercent) * analysis.scale / 100;
    const int margin = DebugInt("nReqMinMargineFromWhiteRef", analysis.marginHundredths);
    s.marginPx = static_cast<int>(std::trunc(margin / 100.0 * 600 * 10 / 254 + 0.5));
    return s;
}

bool CarriedPosition(double mm) { return std::isfinite(mm) && mm >= kLowestPosition && mm <= kHighestPosition; }

// Millimetres to 600-dpi pixels, cut toward zero after adding half.
int Pixels(double mm) { return static_cast<int>(std::trunc(mm * 600 * 10 / 254 + 0.5)); }

void Append(std::string& text, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Append(std::string& text, const char* format, ...) {
    char line[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    text += line;
}

// The samples of one side: one or three colours; a test holds when it
// holds for every colour.
class SideSamples {
public:
    explicit SideSamples(std::span<const std::span<const WORD>> colours) : m_colours(colours) {}

    bool Covers(int last) const {
        return std::all_of(m_colours.begin(), m_colours.end(),
                           [last](std::span<const WORD> c) { return c.size() > static_cast<size_t>(last); });
    }
    bool AllAtLeast(int first, int last, long long level) const {
        return All(first, last, [level](WORD v) { return v >= level; });
    }
    bool AllAtMost(int first, int last, long long level) const {
        return All(first, last, [level](WORD v) { return v <= level; });
    }
    bool Above(int i, long long level) const { return All(i, i, [level](WORD v) { return v > level; }); }

private:
    template <typename Test>
    bool All(int first, int last, Test test) const {
        for (std::span<const WORD> colour : m_colours)
            for (int i = first; i <= last; ++i)
                if (!test(colour[static_cast<size_t>(i)])) return false;
        return true;
    }
    std::span<const std::span<const WORD>> m_colours;
};

struct Found {
    int right = 0;  // WhitRef(R)
    int left = 0;   // WhitRef(L)
    int position = 0;
};

// The reference in the window 0 .. last, counted from the line's start.
Found SearchFromStart(const SideSamples& side, int last, const Settings& s) {
    Found f;
    for (int q = last; q >= 0; --q) {
        if (side.AllAtLeast(std::max(0, q - kRun), q, s.lower)) {
            f.right = q;
            break;
        }
    }
    bool armed = false;
    for (int i = 0; i <= last; ++i) {
        if (!armed) {
            armed = side.Above(i, s.upper);
            continue;
        }
        if (side.AllAtMost(i, std::min(i + kRun, last), s.upper)) {
            f.left = i;
            break;
        }
    }
    if (f.right != 0 && f.left != 0 && f.right >= f.left) f.position = f.right;
    return f;
}

// The reference at the end of the mirrored back line, counted from its end.
Found SearchFromEnd(const SideSamples& side, const Settings& s) {
    constexpr int last = kMirroredLine - 1;
    Found f;
    for (int q = kMirroredFirst; q <= last; ++q) {
        if (side.AllAtLeast(q, std::min(q + kRun, last), s.lower)) {
            f.right = q;
            break;
        }
    }
    bool armed = false;
    for (int i = last; i >= kMirroredArmLast; --i) {
        if (!armed) {
            armed = side.Above(i, s.upper);
            continue;
        }
        if (side.AllAtMost(std::max(i - kRun, kMirroredArmLast), i, s.upper)) {
            f.left = i;
            break;
        }
    }
    if (f.right != 0 && f.left != 0 && f.left >= f.right) f.position = kMirroredLine - f.right;
    return f;
}

struct SideResult {
    int position = 0;  // WhiteRefPos
    int margin = 0;    // WhitMargine
};

SideResult AnalyseSide(const char* name, std::span<const std::span<const WORD>> colours, double posH, bool mirrored,
                       int last, int base, const Settings& s, std::string& text) {
    const SideSamples side(colours);
    // A profile too short for the window, or a position that cannot be
    // converted soundly, is no measurement.
    if (!side.Covers(mirrored ? kMirroredLine - 1 : last) || !CarriedPosition(posH)) return {};
    const int maxPaperLeftEdge = base - Pixels(posH);
    const Found f = mirrored ? SearchFromEnd(side, s) : SearchFromStart(side, last, s);
    SideResult r;
    if (f.position != 0) {
        r.position = f.position;
        r.margin = maxPaperLeftEdge - f.position;
    }
    if (s.debug)
        Append(text,
               "%s:\n\t\tMaxPaperLeftEdge = %d\n\t\tWhitRef(R) = %d, WhitRef(L) = %d\n\t\tWhiteRefPos = %d\n"
               "\t\tWhitMargine = %d\n",
               name, maxPaperLeftEdge, f.right, f.left, r.position, r.margin);
    return r;
}

void CorrectSide(const char* name, double& posH, const SideResult& r, const Settings& s, std::string& text) {
    if (r.position == 0 || r.margin >= s.marginPx) {
        if (s.debug) Append(text, "%s:\n\t\tposH = %f\n\t\tCorrection is unnecessary.\n", name, posH);
        return;
    }
    if (s.debug) Append(text, "%s:\n\t\tcurrent posH = %f\n", name, posH);
    const int pixels = s.marginPx - r.margin;
    const double d = pixels * 25.4 / 600;
    double value = posH - d;
    // To tenths, halves away from zero on the thousandths; kept in floating
    // point so that no value overflows an integer.
    double t = std::trunc(value * 1000);
    t += t >= 0 ? 50 : -50;
    value = std::trunc(t / 100) * 100 / 1000;
    // Only an outsized required margin gets here; the record could not be
    // written with a value beyond its range.
    posH = std::max(value, kLowestPosition);
    if (s.debug)
        Append(text, "\t\tposH correction value = %d pixel (600dpi) %f mm\n\t\tAftrt Correct posH = %f\n", pixels, d,
               posH);
}

// A gain page of 0xFF in every byte is none the scanner holds: a garbled
// reply, measured at and written back by nothing.
bool GainPageUnusable(const std::array<BYTE, 12>& page) {
    return std::all_of(page.begin(), page.end(), [](BYTE b) { return b == 0xFF; });
}

// The gains a fixed-gain measurement reads the line at: bytes 0 and 4 at
// 128, the others as the scanner holds them.
std::array<BYTE, 12> MeasurementGains(std::array<BYTE, 12> gains) {
    gains[0] = 128;
    gains[4] = 128;
    return gains;
}

// A put-back (what the measurement changed and gives back) is sent as a
// stop is: reserved when the caller held the scanner, and after a refusal
// once more, reserved anew. True when the scanner took it. A scanner gone
// takes nothing: nothing is sent into nothing.
bool PutBack(CScannerInfo& info, bool heldByCaller, const std::function<bool()>& send) {
    if (CmdScannerGone()) return false;
    if (!heldByCaller) return send() || send();
    BOOL reserved = ScannerReserved ? TRUE : FALSE;
    return StopTestRun(info, reserved, send);
}

// Ends the line reading the measurement started (the stop as the line
// mode's own, after the maintenance mode).
bool StopLineReading(CScannerInfo& info, const CLineProfiles& lines, bool heldByCaller) {
    const BYTE mode = lines.LineModeFor(FALSE, 0, FALSE);
    return PutBack(info, heldByCaller, [&info, mode] {
        info.EnterMaintenanceMode();
        return mode == 0 || StopOperationMode(info.hostAdapterId, info.targetId, mode, 0, 1, 0) != 0;
    });
}

// The language text with each "%s" filled in turn; a translated text never
// reaches a printf-style formatter.
std::string FillIn(const std::string& format, std::initializer_list<std::string> texts) {
    std::string text;
    auto next = texts.begin();
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 's' && next != texts.end()) {
            text += *next++;
            ++i;
        } else {
            text += format[i];
        }
    }
    return text;
}

// What a put-back refused twice has left in the scanner, told once every
// put-back has been sent: the technician never waits on a box while the
// scanner still holds what the measurement set. On a scanner gone there is
// nothing to tell but that, the one box.
struct LeftInScanner {
    bool lineReading = false;
    bool correctionMode = false;
    const std::array<BYTE, 12>* ownGains = nullptr;  // the measurement's gains hold instead

    bool Any() const { return lineReading || correctionMode || ownGains != nullptr; }
    void Tell() const {
        if (CmdScannerGone()) {
            // Said once, as the command layer says it, where a quiet stop or
            // put-back was the one to find it gone.
            if (!CmdScannerGoneSaid()) ReportCommandResult(CMD_STATUS_FAILED);
            return;
        }
        if (lineReading) AfxMessageBox(AppIni().LoadStringEX(IDS_LINE_READ_STOP_REFUSED), MB_OK | MB_ICONEXCLAMATION);
        if (correctionMode)
            AfxMessageBox(AppIni().LoadStringEX(IDS_SHADING_MODE_NOT_PUT_BACK), MB_OK | MB_ICONEXCLAMATION);
        if (ownGains)
            AfxMessageBox(FillIn(AppIni().LoadStringEX(IDS_GAINS_NOT_PUT_BACK),
                                 {std::to_string((*ownGains)[0]), std::to_string((*ownGains)[4])}),
                          MB_OK | MB_ICONEXCLAMATION);
    }
};

// Mode 0 both sides, 1 the front, 3 the back; -1 for a mode that is no
// horizontal-position adjustment.
int SidesOfMode(BYTE mode) {
    switch (mode) {
        case 0: return 2;
        case 1: return 0;
        case 3: return 1;
        default: return -1;
    }
}

// Shared by the three analyses.
void CorrectByWhiteRef(CAdjustValues& record, const Analysis& analysis, int sides,
                              std::span<const std::span<const WORD>> front,
                       std::span<const std::span<const WORD>> back) {
    const Settings s = ReadSettings(analysis);
    std::string frontText, backText, frontCorrection, backCorrection;
    double& frontH = record.values[ADJUST_VALUE_SET::FrontH];
    double& backH = record.values[ADJUST_VALUE_SET::BackH];
    SideResult frontResult, backResult;
    if (sides == 0 || sides == 2)
        frontResult = AnalyseSide("Front", front, frontH, false, analysis.frontLast, analysis.frontBase, s, frontText);
    if (sides == 1 || sides == 2)
        backResult = AnalyseSide("Back", back, backH, analysis.mirroredBack, analysis.backLast, analysis.backBase, s,
                                 backText);
    CorrectSide("Front", frontH, frontResult, s, frontCorrection);
    CorrectSide("Back", backH, backResult, s, backCorrection);
    if (s.debug) AfxMessageBox(frontText + backText + frontCorrection + backCorrection, MB_ICONINFORMATION);
}

}  // namespace

void CAdjustValues::CorrectHPosByWhiteRef(int sides, std::span<const WORD> front, std::span<const WORD> back) {
    const std::span<const WORD> f[1] = {front};
    const std::span<const WORD> b[1] = {back};
    CorrectByWhiteRef(*this, kOneColour, sides, f, b);
}

void CAdjustValues::CorrectHPosByWhiteRefRgb(int sides, const ColourProfiles& front, const ColourProfiles& back) {
    CorrectByWhiteRef(*this, kRgb16, sides, front, back);
}

void CAdjustValues::CorrectHPosByWhiteRefRgb8(int sides, const ColourProfiles& front, const ColourProfiles& back) {
    CorrectByWhiteRef(*this, kRgb8, sides, front, back);
}

BOOL CAdjustValues::AutoCorrectHPosition(BYTE mode) {
    const int sides = SidesOfMode(mode);
    if (sides < 0 || !m_pInfo || m_pInfo->modelCode < 71 || m_pInfo->modelCode > 74) return 1;
    if (DebugInt("bNotAutoCorrectHPosition", 0) != 0) return 1;
    const BYTE host = m_pInfo->hostAdapterId;
    const BYTE target = m_pInfo->targetId;
    const bool held = ScannerReserved != 0;
    CLineProfiles lines(m_pInfo);
    // Each step runs only while the ones before it succeeded; whatever was
    // started is undone on every path.
    bool measured = SetShadingCorrectionModeEx(host, target, 1, 1) != 0;
    const bool lineMode = measured;
    measured = measured && lines.SelectLineMode(1, 0, 0, 1, 0, 1, 0) != 0;
    measured = measured && lines.Read(FALSE, FALSE) != 0;
    LeftInScanner left;
    left.lineReading = lineMode && !StopLineReading(*m_pInfo, lines, held);
    left.correctionMode =
        !PutBack(*m_pInfo, held, [host, target] { return SetShadingCorrectionMode(host, target, 0) != 0; });
    left.Tell();
    // Profiles left at zero by a failed read would hide the reference; a
    // failed mode command would have measured the wrong line. Either way
    // nothing is corrected, nor after a put-back the scanner refused.
    if (!measured || left.Any()) return 0;
    CorrectHPosByWhiteRef(sides, lines.profiles[2], lines.profiles[5]);
    return 1;
}

BOOL CAdjustValues::AutoCorrectHPositionAtFixedGain(BYTE mode) {
    const int sides = SidesOfMode(mode);
    if (sides < 0 || !m_pInfo || m_pInfo->modelCode < 40 || m_pInfo->modelCode > 43) return 1;
    if (DebugInt("bNotAutoCorrectHPosition", 0) != 0) return 1;
    const BYTE host = m_pInfo->hostAdapterId;
    const BYTE target = m_pInfo->targetId;
    const bool wide = m_pInfo->modelCode >= 42;
    const bool held = ScannerReserved != 0;
    std::array<BYTE, 12> gains{};
    // Nothing is started on gains that failed or came back unusable: they
    // could not be put back.
    if (!ReadGainLevels(host, target, gains.data()) || GainPageUnusable(gains)) return 0;
    // Where an earlier put-back was refused and the scanner still holds that
    // measurement's gains, its own are the ones kept then. Gains written
    // since (by another dialog) are its own from then on.
    std::optional<std::array<BYTE, 12>>& owed = m_pInfo->gainsToPutBack;
    if (owed && gains != MeasurementGains(*owed)) owed.reset();
    const std::array<BYTE, 12> own = owed.value_or(gains);
    CLineProfiles lines(m_pInfo);
    bool measured = SetShadingCorrectionModeEx(host, target, 1, wide ? 0 : 1) != 0;
    const bool lineMode = measured;
    measured = measured && lines.SelectLineMode(1, 0, 0, 1, 0, 0, 0) != 0;
    const bool gainsSent = measured;
    bool gainsTaken = false;
    if (measured) {
        gains = MeasurementGains(gains);
        gainsTaken = WriteGainLevels(host, target, gains.data()) != 0;
        measured = gainsTaken;
    }
    measured = measured && lines.Read(FALSE, wide) != 0;
    LeftInScanner left;
    left.lineReading = lineMode && !StopLineReading(*m_pInfo, lines, held);
    left.correctionMode =
        !PutBack(*m_pInfo, held, [host, target] { return SetShadingCorrectionMode(host, target, 0) != 0; });
    // The scanner keeps its own gains, whatever the read did.
    if (gainsSent || owed) {
        if (PutBack(*m_pInfo, held, [host, target, &own] { return WriteGainLevels(host, target, own.data()) != 0; })) {
            owed.reset();
        } else if (gainsTaken || owed) {
            owed = own;
            left.ownGains = &own;
        }
    }
    left.Tell();
    if (!measured || left.Any()) return 0;
    const ColourProfiles front{lines.profiles[0], lines.profiles[1], lines.profiles[2]};
    const ColourProfiles back{lines.profiles[3], lines.profiles[4], lines.profiles[5]};
    if (wide)
        CorrectHPosByWhiteRefRgb(sides, front, back);
    else
        CorrectHPosByWhiteRefRgb8(sides, front, back);
    return 1;
}
