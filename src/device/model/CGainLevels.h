#pragma once
// The gain levels of the image sensors and the peaks they produce. The gains
// share their page with bytes no gain dialog edits (the 600-dpi gains, the
// LED levels): the object keeps the page as the scanner held it, so that a
// gain write carries those bytes back unchanged.
#include "device/model/CScannerInfo.h"
#include "platform/WinTypes.h"

class CGainLevels {
public:
    explicit CGainLevels(CScannerInfo* info = nullptr) : m_pInfo(info) {}

    CScannerInfo* m_pInfo;
    BYTE gains[6] = {};  // in the order of the gain page
    WORD peaks[6] = {};  // the peak page's values 4, 1, 5, 2, 6, 3

    void SetGains(BYTE g1, BYTE g2, BYTE g3, BYTE g4, BYTE g5, BYTE g6);
    // The last four outputs may be null.
    void GetGains(BYTE* g1, BYTE* g2, BYTE* g3 = nullptr, BYTE* g4 = nullptr, BYTE* g5 = nullptr,
                  BYTE* g6 = nullptr) const;
    // All six gains (codes 22, 23, 37-39), else the pair of the first two,
    // and the page they came in, whole. A page of 0xFF in every byte is a
    // garbled reply: a failed read, after a message.
    BOOL ReadGains();
    // Peaks after the maintenance mode.
    BOOL ReadPeaks();
    // Operation mode 6 (level measurement) on or off; 0 also when the
    // scanner refused the stop (the refusal gave the reservation back).
    BOOL SetLevelMode(BOOL start);
    // The maintenance mode, then the page with the gains in the model's
    // layout. A page never read is read first: when that fails, nothing is
    // written.
    BOOL WriteGains();

private:
    BOOL ReadPage();

    BYTE m_page[12] = {};    // the page as the scanner held it
    DWORD m_pageLength = 0;  // 0 until the page was read
};
