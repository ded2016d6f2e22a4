#pragma once
// The short-reply tables of the read and the transfer commands: each read
// is cut one byte before the last byte it decodes, and then just at it. Cut
// short, a reported read shows the communication failure and releases the
// scanner, a quiet read (with its flag) and a silent one fail without a
// message, all with the caller's outputs untouched; an unchecked read
// returns 1 with zeros, as when nothing came. Just long enough, every read
// decodes. (Bulk transfers into the caller's own buffer are refused the
// same way, but what arrived stays in that buffer.)
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "device/commands/DeviceSession.h"
#include "emulator/ScannerEmulator.h"
#include "platform/WinTypes.h"
#include "support/ScriptedMessages.h"

// The caller's outputs, handed out in pieces of one store prefilled with a
// sentinel, so that one look tells whether a call wrote any of them.
class Outputs {
public:
    static constexpr BYTE kFill = 0x5A;

    Outputs() : m_store(kWords) { std::fill_n(Bytes(), kWords * sizeof(std::uint64_t), kFill); }

    template <class T = BYTE>
    T* Take(std::size_t count = 1) {
        m_used = (m_used + alignof(T) - 1) / alignof(T) * alignof(T);
        T* piece = reinterpret_cast<T*>(Bytes() + m_used);
        m_used += sizeof(T) * count;
        EXPECT_LE(m_used, kWords * sizeof(std::uint64_t));
        return piece;
    }
    // The call changed a record that the case keeps itself.
    void MarkChanged() { m_changed = true; }

    bool Untouched() const { return !m_changed && All(kFill); }
    bool AllZero() const { return !m_changed && All(0); }

private:
    static constexpr std::size_t kWords = 8192;  // 64 KiB
    BYTE* Bytes() { return reinterpret_cast<BYTE*>(m_store.data()); }
    const BYTE* Bytes() const { return reinterpret_cast<const BYTE*>(m_store.data()); }
    bool All(BYTE value) const {
        return std::all_of(Bytes(), Bytes() + m_used, [value](BYTE b) { return b == value; });
    }

    std::vector<std::uint64_t> m_store;
    std::size_t m_used = 0;
    bool m_changed = false;
};

enum class ShortStyle {
    Reported,
    Quiet,  // run with the quiet flag (silent) and without it (reported)
    Silent,
    Unchecked,
};

struct ShortCase {
    const char* name;
    ShortStyle style;
    DWORD needed;  // the extent of the bytes the read decodes
    std::function<int(Outputs&, int quiet)> call;
    // The transfer lands straight in the caller's buffer: a refused one
    // leaves there what did arrive, and only the result tells.
    bool intoCallerBuffer = false;
};

// The text a short reply is reported with: the communication failure.
constexpr const char* kShortReplyText = "unexpected communication error";

inline void CheckShortReplies(emu::ScannerEmulator& scanner, const std::vector<ShortCase>& cases) {
    for (const ShortCase& c : cases) {
        SCOPED_TRACE(c.name);
        struct Run {
            int quiet;
            bool reported;
        };
        std::vector<Run> runs;
        switch (c.style) {
            case ShortStyle::Reported: runs = {{0, true}}; break;
            case ShortStyle::Quiet: runs = {{1, false}, {0, true}}; break;
            case ShortStyle::Silent:
            case ShortStyle::Unchecked: runs = {{0, false}}; break;
        }
        if (c.style == ShortStyle::Unchecked) {
            // The whole page holds data, so the zeros of a cut one are not
            // what the scanner sent anyway.
            ScriptedMessages none;
            Outputs whole;
            EXPECT_EQ(c.call(whole, 0), 1);
            EXPECT_FALSE(whole.AllZero());
        }
        for (const Run& run : runs) {
            SCOPED_TRACE(run.quiet ? "quiet" : "not quiet");
            ASSERT_EQ(ReserveScannerWith(0, 0, 0), 1);  // as a function dialog holds it
            Outputs outputs;
            ScriptedMessages messages;
            if (run.reported) messages.Expect(kShortReplyText);
            scanner.Faults().ShortTransfer(c.needed - 1);
            const int result = c.call(outputs, run.quiet);
            scanner.Faults().Clear();
            EXPECT_EQ(messages.pending(), 0u);
            if (c.style == ShortStyle::Unchecked) {
                EXPECT_EQ(result, 1);
                EXPECT_TRUE(outputs.AllZero());
            } else {
                EXPECT_EQ(result, 0);
                if (!c.intoCallerBuffer) {
                    EXPECT_TRUE(outputs.Untouched());
                }
            }
            EXPECT_EQ(ScannerReserved, run.reported ? 0 : 1);
            ReleaseScanner(0, 0);
        }
        // Just the bytes it decodes: the read succeeds and fills its outputs.
        ScriptedMessages none;
        Outputs outputs;
        scanner.Faults().ShortTransfer(c.needed);
        EXPECT_EQ(c.call(outputs, 0), 1);
        scanner.Faults().Clear();
        EXPECT_FALSE(outputs.Untouched());
    }
}
