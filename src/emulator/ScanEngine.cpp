#include "emulator/ScanEngine.h"

#include <algorithm>
#include <cstring>

#include "platform/BigEndian.h"

namespace emu {

namespace {

// The feed test gathers 408 bytes of deskew information.
constexpr std::size_t kDeskewInfoLength = 408;
constexpr std::uint16_t kMemoryMegabytes = 512;

}  // namespace

ScanEngine::ScanEngine() : source(std::make_shared<BlankPageSource>()) {
    be::Put16(&capabilityPage[2], kMemoryMegabytes);
    deskewInfo.resize(kDeskewInfoLength);
    // A recognisable, position-dependent pattern, so that a shifted or
    // truncated copy shows.
    for (std::size_t i = 0; i < deskewInfo.size(); ++i)
        deskewInfo[i] = static_cast<std::uint8_t>(i * 7 + 1);
}

const ScanWindow* ScanEngine::Window(std::uint8_t windowId) const {
    const auto it = m_windows.find(windowId);
    return it == m_windows.end() ? nullptr : &it->second;
}

ScanEngine::Start ScanEngine::Scan() {
    if (m_windows.empty()) return Start::NoWindow;
    if (pagesInFeeder == 0) return Start::NoPaper;
    if (pagesInFeeder > 0) --pagesInFeeder;
    m_sides.clear();
    for (const auto& [id, window] : m_windows) {
        Side side;
        side.window = window;
        side.source = source;
        side.remaining = window.PageBytes();
        m_sides.emplace(id, std::move(side));
    }
    m_pollsLeft = std::max(pollsUntilReady, 0);
    return Start::Started;
}

std::uint64_t ScanEngine::Remaining() const {
    std::uint64_t total = 0;
    for (const auto& [id, side] : m_sides) total += side.remaining;
    return total;
}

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
    const std::uint32_t lineBytes = side.window.BytesPerLine();
    while (result.delivered < out.size() && side.remaining > 0) {
        if (side.used == side.buffer.size()) {
            side.buffer.resize(lineBytes);
            side.source->RenderLine(side.window, side.line++, side.buffer);
            side.used = 0;
        }
        const std::size_t n =
            std::min(out.size() - result.delivered, side.buffer.size() - side.used);
        std::memcpy(out.data() + result.delivered, side.buffer.data() + side.used, n);
        side.used += n;
        result.delivered += n;
        side.remaining -= n;
    }
    result.endOfPage = side.remaining == 0;
    if (result.endOfPage) m_sides.erase(it);
    return result;
}

std::array<std::uint8_t, 32> ScanEngine::CapabilityPage() const {
    std::array<std::uint8_t, 32> page = capabilityPage;
    page[0] = static_cast<std::uint8_t>((page[0] & 0x3F) | (frontPlateBlack ? 0x80 : 0) |
                                        (backPlateBlack ? 0x40 : 0));
    return page;
}

}  // namespace emu
