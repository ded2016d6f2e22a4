#pragma once
// The LED levels of the light sources: a front and a back value for each
// colour code 1, 2, 3 and 255.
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
    BOOL Read();
    // The eight peak values (1, 3, 2, 4, 5, 7, 6, 8 of the peak page); 0 when
    // there is no scanner or the read failed, so a measurement can stop.
    BOOL ReadPeaks(WORD* peaks8);
    BOOL SetLevelMode(BOOL start, BYTE parameter);
    // The maintenance mode, then the levels.
    BOOL Write();

private:
    static int IndexOf(BYTE colour);
};
