#pragma once
// The LED levels of the light sources: a front and a back value for each
// colour code 1, 2, 3 and 255. The levels travel in the gain page, whose
// other bytes (the gains, on 45 and 46) no level dialog edits: the object
// keeps the page as the scanner held it, so that a level write carries
// those bytes back unchanged.
#include "device/model/CScannerInfo.h"
#include "platform/WinTypes.h"

class CLedLevels {
public:
    explicit CLedLevels(CScannerInfo* info = nullptr) : m_pInfo(info) {}

    CScannerInfo* m_pInfo;
    BYTE levels[4][2] = {};  // {front, back} for colour codes 1, 2, 3, 255

    // Colour code 1, 2, 3 or 255; another code changes nothing.
    void SetLevel(BYTE colour, BYTE front, BYTE back);
    // Another colour code leaves the outputs unchanged.
    void GetLevel(BYTE colour, BYTE* front, BYTE* back) const;
    // The levels and the page they came in, whole; a page that comes short
    // is a failed read, and so is a page of 0xFF in every byte (a garbled
    // reply), after a message.
    BOOL Read();
    // The eight peak values (1, 3, 2, 4, 5, 7, 6, 8 of the peak page); 0 when
    // there is no scanner or the read failed, so a measurement can stop.
    BOOL ReadPeaks(WORD* peaks8);
    // Operation mode 6 on or off; 0 also when the scanner refused the stop
    // (the refusal gave the reservation back).
    BOOL SetLevelMode(BOOL start, BYTE parameter);
    // The maintenance mode, then the page with the levels in the model's
    // layout. A page never read is read first, and the levels never read
    // nor set are taken from it: when that read fails, nothing is written.
    BOOL Write();

private:
    static int IndexOf(BYTE colour);
    BOOL ReadPage();
    void TakeLevel(int index);

    BYTE m_page[12] = {};    // the page as the scanner held it
    DWORD m_pageLength = 0;  // 0 until the page was read
    bool m_known[4] = {};    // the level was read or set
};
