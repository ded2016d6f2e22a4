#pragma once
// The adjustment value page: read with data type 0x30, written with 0x31,
// in one of seven layouts chosen by model code. Position, length and width
// values travel as signed bytes in tenths; the double-feed bytes unchanged.
#include <cstddef>

#include "platform/WinTypes.h"

// The adjustment record's values (the order of the adjustment record).
struct ADJUST_VALUE_SET {
    enum Value {
        FrontH, FrontV, BackH, BackV, PaperLength, FrontWidth, BackWidth, PaperEnd,
        FlatbedH, FlatbedV, FlatbedLength, ValueCount
    };
    enum Option { DfCentre, DfLeft, DfRight, DfLeft2, DfRight2, DfFrequency, OptionCount };
    double values[ValueCount];
    BYTE options[OptionCount];
    // The page as the scanner last gave it, whole: a write sends back every
    // byte that its layout does not carry as the scanner held it. Length 0
    // until a read filled it.
    BYTE held[24];
    DWORD heldLength;
};

// The limits of a value as the position dialogs' input checks apply them to
// a model, in tenths (the page's own unit).
struct AdjustValueLimits {
    int lowerTenths;
    int upperTenths;
    double Lower() const { return lowerTenths / 10.0; }
    double Upper() const { return upperTenths / 10.0; }
};
AdjustValueLimits AdjustValueLimitsOf(BYTE modelCode, ADJUST_VALUE_SET::Value value);

// The page length of a model's layout: 8, 12, 16 or 24 bytes.
DWORD AdjustValuePageLength(BYTE modelCode);

// [Y, R] Reads the page into the fields of the model's layout, and the
// whole page into `held`; the other fields keep their values. `paperEnd`:
// the scanner-information object's paper-end flag (only model 13 sets it).
// `qualifier` is sent for the layout of models 13, 17-21, 28, 29 only; the
// others send 0. The page is read to be written back, so it must come
// whole, and a value the layout reads outside its model's limits, or a
// frequency code of neither the three- nor the nine-step list, is a bad
// reply: refused as a short one is, the record left as it was.
int GetAdjustValues(BYTE host, BYTE target, BYTE modelCode, int paperEnd, ADJUST_VALUE_SET* values,
                    BYTE qualifier);

// [Y, R] Writes the fields of the model's layout, each value x 10 truncated
// toward zero, into the page the record holds from its read: every other
// byte goes back as the scanner held it. A record that holds no page of the
// layout has the page read first; when that read fails nothing is written.
// A value whose tenths do not fit a signed byte (below -12.8 or above 12.7,
// or not a number) is refused: nothing is sent, a message says which, the
// scanner is released and the result is 0. Models 45 and 46 first read the
// 54-byte sensor-level page and send some of its bytes in place of the
// double-feed bytes; when that read fails nothing is written.
int SetAdjustValues(BYTE host, BYTE target, BYTE modelCode, int paperEnd,
                    const ADJUST_VALUE_SET* values, BYTE qualifier);
