#pragma once
// The scanning side of the emulated scanner: the windows SET WINDOW framed,
// the page that SCAN starts, the data GET DATA BUFFER STATUS reports and
// READ(10) delivers, side by side, from its ImageSource; and the small
// READ(10) pages beside the image (capability page with the reference-plate
// state, deskew information).
//
// A page is as long as its source makes it (a chart ends with the sheet);
// after a side was read to its end, the pixel size reports the lines it
// really had. A window with JPEG compression gets one JPEG stream per side.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <vector>

#include "emulator/ImageSource.h"
#include "emulator/JpegPage.h"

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
    // How the JPEG models encode their pages.
    JpegOptions jpeg;
    // How far (1/1200 inch) the back sensor reads behind the front one on
    // the models that leave it to the program to line the sides up (the
    // line-art models 1-10 and the JPEG models 42 and 43): their back page
    // starts that much later, and the read-length and read-offset pages
    // report it.
    std::uint16_t backSensorLag = 0;

    void SetWindow(const ScanWindow& window);
    const ScanWindow* Window(std::uint8_t windowId) const;

    enum class Start { Started, NoWindow, NoPaper, CannotEncode };
    // What the scanner does to each side's page before it sends it (its
    // shading correction); none sends the source's page as it is.
    using PageFilter =
        std::function<std::unique_ptr<PageRender>(std::unique_ptr<PageRender> page, const ScanWindow& window)>;
    Start Scan(const ScanConditions& conditions = {}, const PageFilter& filter = {});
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

    // The pixel size of a window (READ(10) 0x80): pixels per line as sent; lines,
    // which are the lines the page really had once that side was read to
    // its end; and the page's pixel count (for a JPEG window: the pixels
    // per line of its stream).
    struct PixelSize {
        std::uint32_t pixels = 0, lines = 0, pagePixels = 0;
    };
    PixelSize PixelSizeOf(std::uint8_t windowId) const;

    // The back sensor's lag in lines at the back window's resolution (0
    // without a back window).
    std::uint32_t BackLagLines() const;
    // The model's back page starts late by the back sensor's lag.
    static bool BackLags(int modelCode);

    std::array<std::uint8_t, 32> CapabilityPage() const;

private:
    struct Side {
        ScanWindow window;
        std::shared_ptr<ImageSource> source;  // kept alive while its page is read
        std::unique_ptr<PageRender> page;
        std::uint32_t paintBytes = 0;      // a line as the page paints it
        std::uint32_t lineBytes = 0;       // ... and as much of it as is sent
        bool paired = false;               // the back side's lines come with the front's
        std::uint32_t line = 0;            // next line to paint
        std::vector<std::uint8_t> buffer;  // the painted line, cut to what is sent
        std::size_t used = 0;              // bytes of buffer already delivered
        std::vector<std::uint8_t> stream;  // a JPEG side: the whole stream
        std::size_t streamAt = 0;
        std::uint64_t remaining = 0;       // bytes of the page not yet delivered
    };
    std::uint64_t Remaining() const;

    std::map<std::uint8_t, ScanWindow> m_windows;
    std::map<std::uint8_t, Side> m_sides;
    // Lines each side really had, once it was read to its end.
    std::map<std::uint8_t, std::uint32_t> m_pageLines;
    int m_pollsLeft = 0;
};

}  // namespace emu
