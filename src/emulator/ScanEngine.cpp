/*
 * Turns framed windows into page data. Scan builds one Side per window, wraps its page in the
 * filter, the back sensor's lag and, on some models, a front and back pairing, and works out how
 * many bytes it will deliver. PollFilled holds that figure back for a number of polls, and
 * ReadImage hands the bytes out until a side runs dry and is dropped. Windows must be set before
 * Scan; each Side keeps its own copy, so setting a window again does not disturb a page being
 * read.
 */
#include "emulator/ScanEngine.h"

#include <algorithm>
#include <cstring>

#include "device/model/ModelCodeSet.h"
#include "emulator/LinePaint.h"
#include "platform/BigEndian.h"

namespace emu {

namespace {

// The feed test gathers 408 bytes of deskew information.
constexpr std::size_t kDeskewInfoLength = 408;
constexpr std::uint16_t kMemoryMegabytes = 512;

// Line-art models that send a front line and a back line in turn through
// the front side's reads when both sides are wanted.
constexpr ModelCodeSet kPairedSides{1, 2, 6, 7, 8};
// Models whose back page starts later by the back sensor's lag.
constexpr ModelCodeSet kLaggingBack{{1, 10}, 42, 43};

// The back side's page, `lag` lines later: white lines first.
class LaggingPage final : public PageRender {
public:
    LaggingPage(std::unique_ptr<PageRender> page, const ScanWindow& window, std::uint32_t lag)
        : m_page(std::move(page)), m_window(window), m_lag(lag) {}
    // The lag lengthens the page, but not past the window: 1000 lines with a lag of 50 give 1050
    // in a window of 1200 lines, but 1020 in a window of 1020, where the last 30 page lines drop
    // out.
    std::uint32_t Lines() const override {
        return static_cast<std::uint32_t>(
            std::min<std::uint64_t>(std::uint64_t{m_page->Lines()} + m_lag, m_window.Lines()));
    }
    void RenderLine(std::uint32_t line, std::span<std::uint8_t> out) override {
        if (line < m_lag)
            PaintLine(m_window, out, kWhite);
        else
            m_page->RenderLine(line - m_lag, out);
    }

private:
    std::unique_ptr<PageRender> m_page;
    ScanWindow m_window;
    std::uint32_t m_lag;
};

// Both sides through one: each line is a front line followed by a back
// line; a side that has ended goes on white.
class PairedPage final : public PageRender {
public:
    PairedPage(std::unique_ptr<PageRender> front, const ScanWindow& frontWindow,
               std::unique_ptr<PageRender> back, const ScanWindow& backWindow)
        : m_front(std::move(front)), m_back(std::move(back)), m_frontWindow(frontWindow),
          m_backWindow(backWindow) {}
    // The front alone sets the length: a shorter back page is filled up with white, and back lines
    // beyond the front's last are not sent.
    std::uint32_t Lines() const override { return m_front->Lines(); }
    // `out` holds the sent bytes of both lines.
    void RenderLine(std::uint32_t line, std::span<std::uint8_t> out) override {
        // The cap keeps first() within `out`; the back line gets whatever is left.
        const auto front = out.first(std::min<std::size_t>(m_frontWindow.SentBytesPerLine(), out.size()));
        Paint(*m_front, m_frontWindow, line, front);
        Paint(*m_back, m_backWindow, line, out.subspan(front.size()));
    }

private:
    void Paint(PageRender& page, const ScanWindow& window, std::uint32_t line, std::span<std::uint8_t> out) {
        // A page paints a full window line, which can be longer than the part sent, so it paints
        // into scratch space and only what fits `out` is copied.
        m_scratch.resize(window.BytesPerLine());
        if (line < page.Lines())
            page.RenderLine(line, m_scratch);
        else
            PaintLine(window, m_scratch, kWhite);
        std::copy_n(m_scratch.begin(), std::min(out.size(), m_scratch.size()), out.begin());
    }
    std::unique_ptr<PageRender> m_front, m_back;
    ScanWindow m_frontWindow, m_backWindow;
    std::vector<std::uint8_t> m_scratch;
};

// Multiplies in 64 bits before dividing, and drops fractions: at 1200 units to the inch, a lag of
// 101 at 300 lines per inch is 25.25, so 25 lines.
std::uint32_t LagLines(std::uint16_t lag, const ScanWindow& window) {
    return static_cast<std::uint32_t>(std::uint64_t{lag} * window.yResolution / kWindowUnitsPerInch);
}

}  // namespace

ScanEngine::ScanEngine() : source(std::make_shared<BlankPageSource>()) {
    be::Put16(&capabilityPage[2], kMemoryMegabytes);
    deskewInfo.resize(kDeskewInfoLength);
    // A recognisable, position-dependent pattern, so that a shifted or
    // truncated copy shows.
    for (std::size_t i = 0; i < deskewInfo.size(); ++i)
        deskewInfo[i] = static_cast<std::uint8_t>(i * 7 + 1);
}

void ScanEngine::SetWindow(const ScanWindow& window) {
    m_windows[window.windowId] = window;
    // Forgets the measured length, so that PixelSizeOf reports the new window's own lines until a
    // page is read to its end again.
    m_pageLines.erase(window.windowId);
}

const ScanWindow* ScanEngine::Window(std::uint8_t windowId) const {
    const auto it = m_windows.find(windowId);
    return it == m_windows.end() ? nullptr : &it->second;
}

// Builds everything in the local `sides` and touches the feeder count and the members only once
// nothing can be refused any more, so a failed start leaves a page being read in place.
ScanEngine::Start ScanEngine::Scan(const ScanConditions& conditions, const PageFilter& filter) {
    if (m_windows.empty()) return Start::NoWindow;
    if (pagesInFeeder == 0) return Start::NoPaper;

    const int model = conditions.modelCode;
    std::map<std::uint8_t, Side> sides;
    for (const auto& [id, window] : m_windows) {
        Side side;
        side.window = window;
        side.source = source;
        side.page = source->StartPage(window, conditions);
        if (filter) side.page = filter(std::move(side.page), window);
        // The lag goes outside the filter, so the filter sees the page's own line numbers and the
        // white lead-in stays uncorrected.
        if (id == 0x80 && BackLags(model) && backSensorLag != 0)
            side.page = std::make_unique<LaggingPage>(std::move(side.page), window, LagLines(backSensorLag, window));
        side.paintBytes = window.BytesPerLine();
        side.lineBytes = window.SentBytesPerLine();
        sides.emplace(id, std::move(side));
    }
    // Both sides become one under id 0. PairedPage already cuts each half to its sent bytes, so
    // painted and sent length must both be the sum: 200 bytes a side make lines of 400. With its
    // entry erased, a read of side 0x80 finds no active page.
    if (kPairedSides.Contains(model) && sides.size() == 2) {
        Side& front = sides.at(0x00);
        Side& back = sides.at(0x80);
        front.page = std::make_unique<PairedPage>(std::move(front.page), front.window, std::move(back.page),
                                                  back.window);
        front.lineBytes += back.lineBytes;
        front.paintBytes = front.lineBytes;
        front.paired = true;
        sides.erase(0x80);
    }
    for (auto& [id, side] : sides) {
        if (side.window.compressionType == kCompressionJpeg) {
            // The length of a JPEG stream is known only after encoding, so the whole side is
            // encoded before the scan counts as started.
            auto stream = EncodeJpegPage(*side.page, side.window, jpeg);
            if (!stream) return Start::CannotEncode;
            side.stream = std::move(*stream);
            side.remaining = side.stream.size();
        } else {
            side.remaining = std::uint64_t{side.lineBytes} * side.page->Lines();
        }
    }

    // One sheet serves both sides; -1 is not counted down and so stays endless.
    if (pagesInFeeder > 0) --pagesInFeeder;
    m_sides = std::move(sides);
    m_pageLines.clear();
    m_pollsLeft = std::max(pollsUntilReady, 0);
    return Start::Started;
}

std::uint64_t ScanEngine::Remaining() const {
    std::uint64_t total = 0;
    for (const auto& [id, side] : m_sides) total += side.remaining;
    return total;
}

// With pollsUntilReady at 1, the first poll after Scan returns 0 and the second the bytes left,
// capped at bufferSize. Polls without a page use up nothing, and ReadImage does not wait for this
// count.
std::uint32_t ScanEngine::PollFilled() {
    if (m_sides.empty()) return 0;
    if (m_pollsLeft > 0) {
        --m_pollsLeft;
        return 0;
    }
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(Remaining(), bufferSize));
}

ScanEngine::ImageRead ScanEngine::ReadImage(std::uint8_t windowId, std::span<std::uint8_t> out) {
    ImageRead result;
    const auto it = m_sides.find(windowId);
    if (it == m_sides.end()) return result;
    result.active = true;
    Side& side = it->second;
    if (!side.stream.empty()) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), side.remaining));
        if (n != 0) std::memcpy(out.data(), side.stream.data() + side.streamAt, n);
        side.streamAt += n;
        side.remaining -= n;
        result.delivered = n;
    } else {
        while (result.delivered < out.size() && side.remaining > 0) {
            // Also true at the start, when both are 0, which paints the first line. The buffer
            // grows to the painted length and is then cut to the sent one. Since `remaining`
            // counts whole lines, painting stops at the page's last line.
            if (side.used == side.buffer.size()) {
                side.buffer.resize(side.paintBytes);
                side.page->RenderLine(side.line++, side.buffer);
                side.buffer.resize(side.lineBytes);
                side.used = 0;
            }
            // A read may stop inside a line: 500 bytes from lines of 200 take 200, 200 and 100,
            // and the next read begins with the other 100.
            const std::size_t n =
                std::min(out.size() - result.delivered, side.buffer.size() - side.used);
            std::memcpy(out.data() + result.delivered, side.buffer.data() + side.used, n);
            side.used += n;
            result.delivered += n;
            side.remaining -= n;
        }
    }
    // `side` refers into the map, so its line count must be saved before the erase below. A paired
    // page records the same count for the back, which has no entry of its own.
    if (side.remaining == 0) {
        m_pageLines[windowId] = side.page->Lines();
        if (side.paired) m_pageLines[0x80] = side.page->Lines();
    }
    result.endOfPage = side.remaining == 0;
    if (result.endOfPage) m_sides.erase(it);
    return result;
}

ScanEngine::PixelSize ScanEngine::PixelSizeOf(std::uint8_t windowId) const {
    PixelSize size;
    const ScanWindow* window = Window(windowId);
    if (!window) return size;
    size.pixels = window->SentPixelsPerLine();
    const auto lines = m_pageLines.find(windowId);
    size.lines = lines != m_pageLines.end() ? lines->second : window->Lines();
    // The product is formed in 64 bits and capped: 70000 pixels by 70000 lines reports 0xFFFFFFFF
    // instead of wrapping.
    size.pagePixels = window->compressionType == kCompressionJpeg
                          ? JpegLinePixels(*window, jpeg)
                          : static_cast<std::uint32_t>(
                                std::min<std::uint64_t>(std::uint64_t{size.pixels} * size.lines, 0xFFFFFFFF));
    return size;
}

// Does not look at the model; the read-offsets page asks BackLags first.
std::uint32_t ScanEngine::BackLagLines() const {
    const ScanWindow* back = Window(0x80);
    return back ? LagLines(backSensorLag, *back) : 0;
}

bool ScanEngine::BackLags(int modelCode) { return kLaggingBack.Contains(modelCode); }

std::array<std::uint8_t, 32> ScanEngine::CapabilityPage() const {
    std::array<std::uint8_t, 32> page = capabilityPage;
    // The mask clears both plate bits, so the flags alone decide them: 0xC5 with only the front
    // plate black becomes 0x85.
    page[0] = static_cast<std::uint8_t>((page[0] & 0x3F) | (frontPlateBlack ? 0x80 : 0) |
                                        (backPlateBlack ? 0x40 : 0));
    return page;
}

}  // namespace emu
