#pragma once
// The deskew information a feed test gathers on the scanners that measure
// the skew of each fed page (models 57-61): the reply of READ(10) data type
// 0x98, turned into angles in degrees, and the text file it is saved as.
#include <array>
#include <cstdio>
#include <span>

#include "platform/WinTypes.h"

class DeskewInfo {
public:
    static constexpr DWORD kReplyLength = 408;
    static constexpr int kMaxPages = 50;

    // Takes the page count and the pitches of a reply and, for each page,
    // the angles of the pairs whose pitch is not 0 (a pair with pitch 0
    // keeps its previous angles). A count above what the reply or the
    // arrays hold is cut to the pages both carry; a reply shorter than its
    // header changes nothing. FALSE when the count had to be cut or the
    // reply was too short.
    BOOL Parse(std::span<const BYTE> reply);

    // Writes the file's body after the date block: the pitches (L2-R2 only
    // with `twoPairs`), the page count and two lines a page. FALSE when the
    // stream reports a failure.
    BOOL Write(std::FILE* stream, BOOL twoPairs) const;

    int pageCount = 0;
    WORD pitchL1R1 = 0;
    WORD pitchL2R2 = 0;
    std::array<double, kMaxPages> firstL1R1{};
    std::array<double, kMaxPages> secondL1R1{};
    std::array<double, kMaxPages> firstL2R2{};
    std::array<double, kMaxPages> secondL2R2{};
};
