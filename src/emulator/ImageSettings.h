#pragma once
// The image side of an emulated scanner as a configuration file sets it up
// for a person trying the program (Emulator.ini, one section per scanner).
// Keys, case-insensitive:
//   PageSource=Chart          ; Blank (default), Chart or ShadingSheet
//   PagesInFeeder=0           ; sheets in the feeder; -1 endless (default),
//                             ; 0: every scan finds no paper
//   ChartOffset=1.5,-0.8      ; mm: the chart shows this far right and
//                             ; down on both sides (-50 to 50 each); the
//                             ; chart is the page source unless another
//                             ; is named
// Collected first and applied once, so the keys may come in any order.
#include <optional>
#include <string>

namespace emu {

class ScannerEmulator;

class ImageSettings {
public:
    // `key` (lower case) is one of the keys above.
    static bool Knows(const std::string& key);
    // Takes one key's value; false, with the reason in `problem`, when the
    // value cannot be used (the setting is then left as it was).
    bool Set(const std::string& key, const std::string& value, std::string& problem);
    // Sets up the scanner's image side; nothing changes without settings.
    void ApplyTo(ScannerEmulator& scanner) const;

private:
    enum class Source { Blank, Chart, ShadingSheet };
    std::optional<Source> m_source;
    std::optional<int> m_pagesInFeeder;
    struct Offset {
        double x = 0, y = 0;  // mm
    };
    std::optional<Offset> m_chartOffset;
};

}  // namespace emu
