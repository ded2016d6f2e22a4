#pragma once
// The sensor-line data file: one line of image-sensor values per pixel for
// the front and the back, after a first line "MODEL:<designation>" that
// names the model, so that a file carries its own layout (rows per side,
// one value or a red, green, blue triple per row).
#include <array>
#include <string>

#include "platform/WinTypes.h"

constexpr int kSensorLineSamples = 10000;

// Front red, back red, front green, back green, front blue, back blue;
// index = pixel number from 0.
using SensorLines = std::array<std::array<WORD, kSensorLineSamples>, 6>;

// The focus dialog's state a file is written with, and what a loaded file
// gives back.
struct SensorLineSettings {
    int pixels = 0;          // rows per side
    BOOL focusMode = 1;      // 1 focus data, 0 image-sensor output
    int resolution = 1;      // 1 600 dpi, 0 300 dpi
    int colorMode = 0;       // 1 grey
    BOOL shadingRevice = 0;  // 1 shading correction on
    int measureMode = 0;     // 0 white, 1 MTF, 2 VMDK, 3 Ostra
};

// The text after "MODEL:" for this model, product identification and state.
std::string SensorLineDesignation(int modelCode, const std::string& productId, const SensorLineSettings& settings);

// Writes the file at `path` (created or truncated). TRUE when written
// completely; otherwise the file error has been shown in a message box and
// the result is FALSE.
BOOL WriteSensorLineCsv(const std::string& path, const SensorLines& lines, const SensorLineSettings& settings,
                        int modelCode, const std::string& productId);

enum class SensorLineLoad {
    Loaded,      // `lines` and the settings the designation stores are replaced
    Unopenable,  // the file cannot be opened; `error` holds the system's text; nothing changed
    Refused,     // the file is not one this program can read; `error` says why; nothing changed
};

// Reads a file into `lines`; the designation alone decides the layout. On
// Loaded, `settings` receives what the designation stores (pixel count,
// resolution, grey, shading correction, measurement mode); other fields
// keep their values.
SensorLineLoad LoadSensorLineCsv(const std::string& path, SensorLines& lines, SensorLineSettings& settings,
                                 std::string& error);
