#pragma once
// The scanning side of the emulated scanner: the windows SET WINDOW framed,
// the page that SCAN starts, the data GET DATA BUFFER STATUS reports and
// READ(10) delivers, side by side, from its ImageSource; and the small
// READ(10) pages beside the image (capability page with the reference-plate
// state, deskew information).
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <vector>

#include "emulator/ImageSource.h"

namespace emu {

class ScanEngine {
public:
    ScanEngine();

    // What paints the pages (replaceable at any time; a page being read
    // keeps the source it started with).
    std::shared_ptr<ImageSource> source;
    // GET DATA BUFFER STATUS polls after SCAN that still find no data.
    int pollsUntilReady = 1;
    // Sheets in the feeder: -1 endless; at 0 SCAN fails with "no paper".
    int pagesInFeeder = -1;
    // The scanner's data buffer: the most GET DATA BUFFER STATUS reports filled.
    std::uint32_t bufferSize = 4u << 20;
    // READ(10) 0x93 without the plate bits (byte 0 bits 7 and 6).
    std::array<std::uint8_t, 32> capabilityPage{};
    // Reference plates: true = the plate shows its black side.
    bool frontPlateBlack = false;
    bool backPlateBlack = false;
    // READ(10) 0x98: what the feed test gathered.
    std::vector<std::uint8_t> deskewInfo;

    void SetWindow(const ScanWindow& window) { m_windows[window.windowId] = window; }
    const ScanWindow* Window(std::uint8_t windowId) const;

    enum class Start { Started, NoWindow, NoPaper };
    Start Scan();
    bool Scanning() const { return !m_sides.empty(); }

    // GET DATA BUFFER STATUS: bytes ready to read (0 while the page is still
    // coming); each call is one poll.
    std::uint32_t PollFilled();

    struct ImageRead {
        bool active = false;   // a page of that side was being read
        std::size_t delivered = 0;
        bool endOfPage = false;  // the side has no more data after this read
    };
    // READ(10) of image data of one side (window id 0 or 0x80).
    ImageRead ReadImage(std::uint8_t windowId, std::span<std::uint8_t> out);

    std::array<std::uint8_t, 32> CapabilityPage() const;

private:
    struct Side {
        ScanWindow window;
        std::shared_ptr<ImageSource> source;
        std::uint32_t line = 0;         // next line to paint
        std::vector<std::uint8_t> buffer;  // the painted line
        std::size_t used = 0;           // bytes of buffer already delivered
        std::uint64_t remaining = 0;    // bytes of the page not yet delivered
    };
    std::uint64_t Remaining() const;

    std::map<std::uint8_t, ScanWindow> m_windows;
    std::map<std::uint8_t, Side> m_sides;
    int m_pollsLeft = 0;
};

}  // namespace emu
