// The sensor-line file loader over a file of the fuzzer's bytes, as the
// focus dialog loads its data file. A refused file changes neither the
// lines nor the settings and says why; an accepted one never claims more
// pixels than the arrays hold. An accepted test line must also survive the
// writer: saved as the dialog saves it and loaded again, it is the same.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "PropertyFailed.h"
#include "QuietMessages.h"
#include "ScratchFolder.h"
#include "imaging/SensorLineCsv.h"

namespace {

const ScratchFolder& Scratch() {
    static const ScratchFolder folder;
    return folder;
}

// Settings no file gives back.
SensorLineSettings Untouched() { return {-3, 1, 7, 7, 7, 99}; }

bool Same(const SensorLineSettings& a, const SensorLineSettings& b) {
    return a.pixels == b.pixels && a.focusMode == b.focusMode && a.resolution == b.resolution &&
           a.colorMode == b.colorMode && a.shadingRevice == b.shadingRevice && a.measureMode == b.measureMode;
}

bool AllZero(const std::array<WORD, kSensorLineSamples>& line) {
    return std::all_of(line.begin(), line.end(), [](WORD v) { return v == 0; });
}

// A test line of one value per pixel is written with the test designation
// of its measurement mode by a model without a designation of its own.
void CheckRewrite(const SensorLines& lines, const SensorLineSettings& settings) {
    for (size_t a = 2; a < 6; ++a)
        if (!AllZero(lines[a])) return;
    const std::string path = (Scratch().Path() / "again.csv").string();
    if (!WriteSensorLineCsv(path, lines, settings, 1, "")) PropertyFailed("an accepted test line cannot be saved");
    auto again = std::make_unique<SensorLines>();
    SensorLineSettings reloaded = Untouched();
    std::string error;
    if (LoadSensorLineCsv(path, *again, reloaded, error) != SensorLineLoad::Loaded)
        PropertyFailed("a saved test line is refused");
    if (!(*again == lines) || reloaded.pixels != settings.pixels || reloaded.measureMode != settings.measureMode)
        PropertyFailed("a saved test line loads back as another");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QuietMessages quiet;
    const std::string path =
        Scratch().Write("lines.csv", std::string_view(reinterpret_cast<const char*>(data), size));
    static auto lines = std::make_unique<SensorLines>();
    for (auto& line : *lines) line.fill(0x1234);
    SensorLineSettings settings = Untouched();
    std::string error;
    switch (LoadSensorLineCsv(path, *lines, settings, error)) {
        case SensorLineLoad::Refused:
            if (error.empty()) PropertyFailed("a refused file gives no reason");
            for (const auto& line : *lines)
                if (std::any_of(line.begin(), line.end(), [](WORD v) { return v != 0x1234; }))
                    PropertyFailed("a refused file changed the lines");
            if (!Same(settings, Untouched())) PropertyFailed("a refused file changed the settings");
            break;
        case SensorLineLoad::Loaded:
            if (settings.pixels != Untouched().pixels && (settings.pixels < 0 || settings.pixels > kSensorLineSamples))
                PropertyFailed("a loaded file claims more pixels than the arrays hold");
            // Only the test designations give back a measurement mode.
            if (settings.measureMode >= 0 && settings.measureMode <= 3) CheckRewrite(*lines, settings);
            break;
        case SensorLineLoad::Unopenable:
            PropertyFailed("a file just written cannot be opened");
    }
    return 0;
}
