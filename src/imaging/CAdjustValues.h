#pragma once
// The scanner's adjustment values: image positions of front, back and
// flatbed, length and width corrections, the paper end and the double-feed
// sensor bytes. Dialogs, the report and the chart analysis keep one bound
// to a scanner, read it, change values and write it back. The scanner
// exchanges it as one page whose size and layout follow the model; only the
// fields of the model's layout travel, the others keep what they hold.
//
// Values are millimetres or per cent (see ADJUST_VALUE_SET for the order)
// and travel as signed tenths, so each must lie in -12.8 ... 12.7.
#include <array>
#include <span>

#include "device/commands/AdjustValueCommands.h"
#include "device/model/CScannerInfo.h"
#include "platform/WinTypes.h"

class CAdjustValues : public ADJUST_VALUE_SET {
public:
    // All values and option bytes 0.
    explicit CAdjustValues(CScannerInfo* info = nullptr);

    CScannerInfo* m_pInfo;

    // Reads the page into the fields of the model's layout (the scanner
    // reserved by the caller). 0 when the command failed, its message
    // already shown: then every field keeps what it held.
    BOOL Read();
    // Writes the fields of the model's layout. 0 when the command failed or
    // a value that travels does not fit its byte (refused with a message
    // before anything is written); the record is never changed.
    BOOL Write();

    // The value an automatic-adjustment mode measures (1 front horizontal,
    // 2 front vertical, 3 back horizontal, 4 back vertical, 5 length,
    // 8-10 flatbed horizontal, vertical, length, 12 and 13 front and back
    // width, 15 paper end), or -1 for a mode that measures none of them.
    static int ValueOfMode(int mode);

    // Horizontal-position correction from the white reference: reads one
    // sensor line per side and lowers the front and back horizontal
    // positions in the record (never in the scanner; the caller writes)
    // where the white reference ends too close to the paper's left edge.
    // `mode` 0 corrects both sides, 1 the front, 3 the back; any other mode,
    // another model or [Debug] bNotAutoCorrectHPosition sends nothing. A
    // measurement with a failed command changes nothing; the scanner is
    // put back as found (line mode, shading mode, gains) on every path,
    // each step reserved again when the caller held the scanner and a
    // failed command gave it back. A line reading whose stop is refused
    // twice is reported as possibly still running.
    // 1 when the record may be written: nothing was to be measured, or the
    // measurement was made and the scanner put back. 0 when a command
    // failed, a reply was unusable or a put-back step did not go in: the
    // positions are not known to be corrected.
    // Models 71-74.
    BOOL AutoCorrectHPosition(BYTE mode);
    // Models 40-43, the line read at fixed gains.
    BOOL AutoCorrectHPositionAtFixedGain(BYTE mode);

    // The analyses on line profiles already read. `sides`: 0 front, 1 back,
    // 2 both. A profile too short for its side's window, or a position the
    // record cannot carry, leaves that side as it is.
    // One colour per side (models 71-74, 8-bit samples).
    void CorrectHPosByWhiteRef(int sides, std::span<const WORD> front, std::span<const WORD> back);
    // Three colours per side in the line profiles' order (red, blue,
    // green): 16-bit samples (models 42, 43) ...
    using ColourProfiles = std::array<std::span<const WORD>, 3>;
    void CorrectHPosByWhiteRefRgb(int sides, const ColourProfiles& front, const ColourProfiles& back);
    // ... and 8-bit samples, the back's reference at the end of a
    // 5184-sample line (models 40, 41).
    void CorrectHPosByWhiteRefRgb8(int sides, const ColourProfiles& front, const ColourProfiles& back);
};
