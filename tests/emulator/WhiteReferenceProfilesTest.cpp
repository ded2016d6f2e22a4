// The white reference strip in the line profiles (vendor reads 0xA5, 0xA6):
// found where it is put by the horizontal-position check's search, at the
// start of a line or, on the back of models 40 and 41, at the end of a
// 5184-sample line; moving its end makes the margin to the paper too small.
#include "emulator/WhiteReferenceProfiles.h"

#include <gtest/gtest.h>

#include <vector>

#include "emulator/ScannerEmulator.h"

namespace white_reference_profiles_test {
namespace {

using emu::DataDirection;
using emu::ScannerEmulator;
using Bytes = std::vector<std::uint8_t>;

// One profile through the scanner: side 0 front, 1 back.
std::vector<unsigned> ReadProfile(ScannerEmulator& scanner, int side, unsigned colour, bool wide) {
    const std::uint32_t length = wide ? 20000 : 10000;
    const Bytes cdb = {0xE0, 0, std::uint8_t(side == 0 ? 0xA5 : 0xA6), 0, std::uint8_t(colour << 6), 0,
                       std::uint8_t(length >> 16), std::uint8_t(length >> 8), std::uint8_t(length), 0};
    Bytes reply(length);
    const auto who = scanner.Connect();
    EXPECT_EQ(scanner.Execute(who, cdb, DataDirection::In, reply).status, emu::kStatusGood);
    std::vector<unsigned> samples(10000);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = wide ? unsigned(reply[2 * i]) << 8 | reply[2 * i + 1] : reply[i];
    return samples;
}

// The strip's end as the horizontal-position check finds it in a window
// 0..last: R, the first sample from the window's end back whose 7 samples
// down are all >= low; L, the first sample after a bright one whose 7
// samples up are all <= high. 0 when not found or out of order.
int StripEnd(const std::vector<unsigned>& p, int last, unsigned low, unsigned high) {
    int r = 0;
    for (int q = last; q >= 0 && r == 0; --q) {
        bool all = true;
        for (int k = q; k >= std::max(0, q - 6); --k) all = all && p[k] >= low;
        if (all) r = q;
    }
    int l = 0;
    bool armed = false;
    for (int i = 0; i <= last && l == 0; ++i) {
        if (!armed) {
            armed = p[i] > high;
            continue;
        }
        bool all = true;
        for (int k = i; k <= std::min(i + 6, last); ++k) all = all && p[k] <= high;
        if (all) l = i;
    }
    return r != 0 && l != 0 && r >= l ? r : 0;
}

TEST(WhiteReferenceProfiles, TheStripIsFoundWhereItEndsOnEveryScale) {
    const struct {
        int model;
        bool wide;
        int last;          // the search window
        unsigned low, high;  // the thresholds at their defaults
    } cases[] = {
        {71, false, 46, 20 * 256 / 100, 70 * 256 / 100},    // one colour, 8 bits
        {42, true, 46, 20 * 65535 / 100, 70 * 65535 / 100},  // three colours, 16 bits
        {41, false, 70, 12 * 256 / 100, 38 * 256 / 100},    // three colours, 8 bits
    };
    for (const auto& c : cases) {
        for (int end : {10, 40}) {
            SCOPED_TRACE(testing::Message() << "model " << c.model << ", strip end " << end);
            auto scanner = ScannerEmulator::ForModel(c.model);
            scanner->WithRuntime([&](emu::DeviceRuntime& r) { r.whiteReference.frontReferenceEnd = end; });
            for (unsigned colour : {0u, 1u, 2u}) {
                const auto profile = ReadProfile(*scanner, 0, colour, c.wide);
                EXPECT_EQ(StripEnd(profile, c.last, c.low, c.high), end);
            }
        }
    }
}

TEST(WhiteReferenceProfiles, TheBackOfModels40And41HasTheStripAtTheEndOfItsLine) {
    auto scanner = ScannerEmulator::ForModel(41);
    scanner->WithRuntime([](emu::DeviceRuntime& r) {
        r.whiteReference.frontReferenceEnd = 10;
        r.whiteReference.backReferenceEnd = 25;
    });
    const auto profile = ReadProfile(*scanner, 1, 2, false);
    // Mirrored, the end lies 25 samples from the line's end.
    std::vector<unsigned> mirrored(profile.rbegin() + (10000 - 5184), profile.rbegin() + 10000);
    mirrored.insert(mirrored.begin(), 0);  // index i = 5184 - sample
    EXPECT_EQ(StripEnd(mirrored, 72, 30, 97), 25);
    // Its front keeps the strip at the start.
    EXPECT_EQ(StripEnd(ReadProfile(*scanner, 0, 2, false), 70, 30, 97), 10);
}

TEST(WhiteReferenceProfiles, WithoutAStripNoneIsFoundAndTheSidesDiffer) {
    for (int end : {0, 5}) {
        SCOPED_TRACE(end);
        emu::WhiteReferenceProfiles profiles;
        profiles.frontReferenceEnd = end;
        std::vector<unsigned> samples(100);
        for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = profiles.Sample(71, 0, 1, false, false, i);
        EXPECT_EQ(StripEnd(samples, 46, 51, 179), 0);
    }
    // The focus profile is not empty, and the two sides differ.
    emu::WhiteReferenceProfiles profiles;
    profiles.frontReferenceEnd = profiles.backReferenceEnd = 10;
    for (std::size_t i : {0u, 50u, 500u}) {
        EXPECT_NE(profiles.Sample(62, 0, 0, true, false, i), 0) << i;
        EXPECT_NE(profiles.Sample(62, 0, 0, true, false, i), profiles.Sample(62, 1, 0, true, false, i)) << i;
    }
}

}  // namespace

}  // namespace white_reference_profiles_test
