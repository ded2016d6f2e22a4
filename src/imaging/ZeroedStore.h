#pragma once
// A block of bytes of a fixed size that starts zeroed, taken from the
// allocator as zeroed memory: a block the size of a page image comes
// straight from the system, whose fresh pages are zero already, so no pass
// of writing zeros goes over it, and its memory is touched only where the
// scan writes, a large page at a time where the system offers them.
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <utility>

#include "platform/LargePages.h"
#include "platform/WinTypes.h"

class ZeroedStore {
public:
    ZeroedStore() = default;
    // `size` zero bytes; throws std::bad_alloc when they cannot be had.
    explicit ZeroedStore(std::size_t size) : m_bytes(Take(size)), m_size(size) {}

    ZeroedStore(const ZeroedStore& other) : ZeroedStore(other.m_size) {
        if (m_size != 0) std::memcpy(m_bytes.get(), other.m_bytes.get(), m_size);
    }
    ZeroedStore& operator=(const ZeroedStore& other) {
        if (this != &other) *this = ZeroedStore(other);
        return *this;
    }
    ZeroedStore(ZeroedStore&& other) noexcept
        : m_bytes(std::move(other.m_bytes)), m_size(std::exchange(other.m_size, 0)) {}
    ZeroedStore& operator=(ZeroedStore&& other) noexcept {
        m_bytes = std::move(other.m_bytes);
        m_size = std::exchange(other.m_size, 0);
        return *this;
    }
    ~ZeroedStore() = default;

    BYTE* data() { return m_bytes.get(); }
    const BYTE* data() const { return m_bytes.get(); }
    std::size_t size() const { return m_size; }
    std::span<BYTE> bytes() { return {m_bytes.get(), m_size}; }
    std::span<const BYTE> bytes() const { return {m_bytes.get(), m_size}; }

private:
    struct Free {
        void operator()(BYTE* p) const { std::free(p); }
    };
    static std::unique_ptr<BYTE, Free> Take(std::size_t size) {
        if (size == 0) return nullptr;
        auto* p = static_cast<BYTE*>(std::calloc(size, 1));
        if (p == nullptr) throw std::bad_alloc();
        // Untouched yet: the scan's first writes then fault in large pages.
        AdviseLargePages(p, size);
        return std::unique_ptr<BYTE, Free>(p);
    }

    std::unique_ptr<BYTE, Free> m_bytes;
    std::size_t m_size = 0;
};
