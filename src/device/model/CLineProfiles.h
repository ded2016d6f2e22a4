#pragma once
// The image sensors' line profiles: one line of 10000 samples per side and
// colour, and the operation mode that makes the scanner take them.
#include <array>
#include <vector>

#include "device/model/CScannerInfo.h"
#include "platform/WinTypes.h"

class CLineProfiles {
public:
    static constexpr size_t kSamples = 10000;

    explicit CLineProfiles(CScannerInfo* info = nullptr);

    CScannerInfo* m_pInfo;
    // Front colour 0, front colour 2, front colour 1, back colour 0, back
    // colour 2, back colour 1 (colour 0 red, 1 green, 2 blue).
    std::array<std::vector<WORD>, 6> profiles;

    // The array of a side and colour (0-2).
    std::vector<WORD>& Profile(BOOL front, int colour);
    const std::vector<WORD>& Profile(BOOL front, int colour) const;

    // Clears every array, then reads front colour 0 (and 1, 2 unless
    // `firstColourOnly`), then the back likewise; stops at the first failure.
    BOOL Read(BOOL firstColourOnly, BOOL wide);
    // The maintenance mode, then the line-read mode of the model (11, 12, 13
    // or 27) with the start flag, the parameter and the two options; 1
    // without a command where the model takes none.
    BOOL SelectLineMode(BOOL start, BYTE parameter, BOOL skip, int optionA, int optionB, int lineKind,
                        BOOL alternate);
    // The mode SelectLineMode sends, 0 for none.
    BYTE LineModeFor(BOOL skip, int lineKind, BOOL alternate) const;
};
