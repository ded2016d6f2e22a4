#pragma once
// The rows of the one-column key and sensor tests: each value static shows
// one bit of the sensor status page, or the size detector's text.
#include <array>
#include <span>

#include "device/model/CScannerInfo.h"
#include "platform/WinTypes.h"
#include "platform/ui/Wnd.h"

// A row's value static and its source: a bit of a status byte, or (mask 0)
// the size-detector text of that byte.
struct KeyStateRow {
    UINT value;
    int byte;
    BYTE mask;
};

// Reads the four status bytes and rewrites every row of `rows` in `dialog`,
// keeping the page in `status`. False when the read failed (reported by
// the read; nothing rewritten).
bool ShowKeyStates(CWnd& dialog, CScannerInfo* scanner, std::span<const KeyStateRow> rows,
                   std::array<BYTE, 4>& status);
