#pragma once
// The double-feed sensor: a setting and a measured level for each of up to
// five channels, and a flag.
#include "device/commands/AdjustValueCommands.h"
#include "device/model/CScannerInfo.h"
#include "platform/WinTypes.h"

struct DoubleFeedChannel {
    DWORD setting = 0;  // a byte
    DWORD level = 0;    // 16 bits
};

class CDoubleFeedSensor {
public:
    explicit CDoubleFeedSensor(CScannerInfo* info = nullptr) : m_pInfo(info) {}

    CScannerInfo* m_pInfo;
    DoubleFeedChannel channels[5];  // channel 0 to 4
    BYTE flag = 0;

    // The settings in the order channel 1, 0, 2, 3, 4 and the flag; a
    // scanner with more than three channels (DfeedNumFlag, DfeedNum > 3)
    // takes them as channel 3, 0, 4, 1, 2.
    void SetSettings(BYTE channel1, BYTE channel0, BYTE channel2, BYTE channel3, BYTE channel4, BYTE newFlag);
    // The scanner takes its settings in the five-channel layout: whoever
    // places the channels it read places them by this, as SetSettings does.
    bool FiveChannelLayout() const;
    static bool FiveChannelLayout(const CScannerInfo& info);
    // Which option byte (0-4) of the adjustment record holds each channel:
    // the five-channel layout keeps the outer channels behind the inner ones.
    struct RecordChannels {
        int left, center, right, leftCenter, rightCenter;
    };
    static RecordChannels RecordLayout(const CScannerInfo& info);
    // The channels in the order 1, 0, 2, 3, 4 and the flag; outputs may be null.
    void GetSettings(BYTE* channel1, BYTE* channel0, BYTE* channel2, BYTE* channel3, BYTE* channel4,
                     BYTE* outFlag) const;
    // The settings and the flag, and the page they came in, whole.
    BOOL ReadSettings();
    // The maintenance mode, then the page with the settings (and the flag
    // where the model's page carries it) in the model's layout; its other
    // bytes go back as read. A page never read is read first: when that
    // fails, nothing is written.
    BOOL WriteSettings();
    // The flag byte as the scanner holds it on its page (the page read first
    // when it never was); a layout without one gives the flag as it stands.
    // 0 when the page could not be read.
    BOOL HeldFlag(BYTE* held);
    BOOL ReadLevels();
    // Operation mode 9 (double-feed test) on or off.
    BOOL SetTestMode(BOOL start);
    // Starts the scanner's automatic double-feed adjustment.
    BOOL ExecuteAdjust();

private:
    // Where the model's page keeps the settings and the flag, and how it is
    // read and written.
    struct PageLayout {
        DWORD length;
        int settings;           // settings 1.. from byte 0
        int flagByte;           // -1: the page carries no flag
        bool maintenanceFirst;  // the read goes after the maintenance mode
        BYTE qualifier;
    };
    PageLayout Layout() const;
    BOOL ReadPage();

    BYTE m_page[6] = {};     // the page as the scanner held it
    DWORD m_pageLength = 0;  // 0 until the page was read
};
