#pragma once
// Older scanners share product identifications between models; their
// device-class page (byte 0: the scanner's own device class) tells them
// apart. These rules turn the model code found in the model table into the
// code of the model actually attached.
#include "platform/WinTypes.h"

struct ModelCodeCorrection {
    BYTE modelCode;  // the corrected code (unchanged when no rule applies)
    BOOL takeName;   // the corrected model's product name replaces the start of the product name
};

// The model code is one whose device-class page is read and corrected
// (codes 1-36 and 44-46).
BOOL HasDeviceClassCorrection(BYTE modelCode);

// The model code is a product identification that only the device class
// tells apart (codes 30 and 31: the page always turns them into 28 or 29).
// Without the page the attached model is unknown.
BOOL NeedsDeviceClass(BYTE modelCode);

// The correction for a model code and the device class its page reports.
// Codes without a correction come back unchanged.
ModelCodeCorrection CorrectModelCode(BYTE modelCode, BYTE deviceClass);

// In simulation the device-class page of some models reads a fixed pair
// (device class and compatible model code, the same value). TRUE with that
// value for those models, FALSE for every other.
BOOL GetSimulatedDeviceClass(BYTE modelCode, BYTE* deviceClass);
