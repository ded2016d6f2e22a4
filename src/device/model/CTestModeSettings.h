#pragma once
// The settings the scanner runs its feed tests and aging runs with, and the
// texts that the feed and aging test and the report show of them.
#include <string>

#include "device/model/CScannerInfo.h"
#include "platform/WinTypes.h"

class CTestModeSettings {
public:
    explicit CTestModeSettings(CScannerInfo* info);

    CScannerInfo* m_pInfo;
    BYTE stapleDetect = 0;         // 0 off, 1 standard, other values enhanced
    BYTE doubleFeedDetect = 1;     // 0 off, 1 on (buzzer), other values on (stop)
    int testMode = 0;              // 0 none, 1 feed test, 2 imitation feed test, 3 aging, 5 flatbed
    int resolution = 150;          // dots per inch
    int imageType = 0;             // 0 B&W, 1 16-level, 2 256-level, 3 24-bit, 4 8+1 bit, 5 24+1 bit
    int feedingSpeed = 1;          // 0 normal, non-zero low or fast by model
    int paperSize = 0;             // index into the model's paper-size list
    int lengthControl = 1;
    int outputControl = 0;         // non-zero alignment, 0 speed
    int thinPaperMode = 0;
    int jamNoise = 0;              // 1 normal, 3 (or 2) high, other values off
    BYTE imprinterFlags = 0;       // bit 0 pre-imprinter, bit 4 post-imprinter
    int lightColour = 0;           // 0 white, 1 red, 2 green, 3 blue
    int lightingSide = 0;          // 0 one side, 1 both sides
    int startStopEnabled = 1;
    int startStopMm = 10;
    int startStopMsec = 100;
    int multiStreamResolution = 0; // 0 1/1, 1 1/2, 2 1/3, 3 1/4
    int backgroundColour = 0;      // non-zero white, 0 black
    int mechanicalDeskewOff = 0;

    // Reads and writes of the scanner's test-mode page, the test-mode
    // switch and the end of an imprinter test. Send commands.
    BOOL Read();
    BOOL Write(BOOL start);
    BOOL SetTestMode(BOOL start);
    BOOL EndTest();

    // The model reads and writes the long (18-byte) page, not the short one.
    BOOL UsesLongPage() const;

    // The texts, fixed English words.
    std::string FormatTestMode() const;
    std::string FormatImageType() const;
    std::string FormatPaperSize() const;
    std::string FormatFeedingSpeed() const;
    std::string FormatDoubleFeedDetect() const;
    std::string FormatStapleDetect() const;
    std::string FormatOutputControl() const;
    std::string FormatLengthControl() const;
    std::string FormatThinPaperMode() const;
    std::string FormatJamNoise() const;
    std::string FormatImprinter(BOOL post) const;
    std::string FormatLightColor() const;
    std::string FormatLightingSide() const;
    std::string FormatStartStopMode() const;
    std::string FormatMultiStreamResolution() const;
    std::string FormatBackgroundColor() const;
    std::string FormatMechanicalDeskew() const;

private:
    BYTE ModelCode() const;
};
