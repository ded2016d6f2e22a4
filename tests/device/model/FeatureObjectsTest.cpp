// The per-feature objects, the test-mode settings, the sleep timers and the
// scanner checks of the information object, through the emulator.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ModelRoadFixture.h"
#include "device/model/CDoubleFeedSensor.h"
#include "device/model/CFeedAssistSetting.h"
#include "device/model/CFocusProfiles.h"
#include "device/model/CGainLevels.h"
#include "device/model/CHopperPositionSetting.h"
#include "device/model/CLcdSetting.h"
#include "device/model/CLedLevels.h"
#include "device/model/CLineProfiles.h"
#include "device/model/COperatingSoundSetting.h"
#include "device/model/CPlatenPosition.h"
#include "device/model/CSensorLevels.h"
#include "device/model/CSleepTimers.h"
#include "device/model/CTestModeSettings.h"
#include "emulator/FaultInjector.h"

namespace feature_objects_test {
namespace {

class FeatureObjects : public ModelRoad {
protected:
    // The vendor pages (CDB byte 2) of the commands that reached the driver.
    static std::vector<std::pair<BYTE, BYTE>> Pages() {
        std::vector<std::pair<BYTE, BYTE>> pages;
        for (const WireCommand& c : WireLog::Get().Commands())
            if (c.cdb.size() > 2) pages.emplace_back(c.cdb[0], c.cdb[2]);
        return pages;
    }
    static bool Sent(BYTE opcode, BYTE code) {
        for (const auto& [op, page] : Pages())
            if (op == opcode && page == code) return true;
        return false;
    }
};

TEST_F(FeatureObjects, PlatenPositionRoundTripAndAutomaticAdjustment) {
    CScannerInfo info;
    auto scanner = OpenProfile(84, info);
    ASSERT_TRUE(scanner);
    CPlatenPosition platen;
    platen.frontPosition = 9;
    platen.Init(&info);
    EXPECT_EQ(platen.frontPosition, 0);
    platen.frontPosition = 5;
    platen.backPosition = 250;
    ASSERT_EQ(platen.Write(), 1);
    platen.Init(&info);
    ASSERT_EQ(platen.Read(), 1);
    EXPECT_EQ(platen.frontPosition, 5);
    EXPECT_EQ(platen.backPosition, 250);
    ASSERT_EQ(platen.StartAutoAdjust(), 1);

    struct Poll {
        BYTE state;
        BYTE errorCode;
        int result;
        const char* message;  // null: none
    };
    const Poll polls[] = {
        {1, 0x00, 2, nullptr}, {3, 0x1C, 2, nullptr},  // still running
        {0, 0x00, 0, nullptr},                          // finished well
        {0, 0x0A, 1, "User canceled operation."},
        {0, 0x10, 1, "Scanner has no error."},           // a failed adjustment
        {0, 0x1C, 1, "A paper double feed has occurred."},
        {0, 0x77, 1, " "},                               // not in the table: blanks
    };
    for (const Poll& p : polls) {
        SCOPED_TRACE("state " + std::to_string(p.state) + " code " + std::to_string(p.errorCode));
        emu::StatusPage page;
        page.scannerState = p.state;
        page.errorCode[0] = p.errorCode;
        scanner->SetStatus(page);
        if (p.message) messages->Expect(p.message, IDOK);
        EXPECT_EQ(platen.PollAutoAdjust(), p.result);
    }

    // A status page not read (refused, or short) tells nothing of the run:
    // it is neither running nor failed, and says so apart (3).
    emu::StatusPage running;
    running.scannerState = 1;
    scanner->SetStatus(running);
    const struct {
        const char* name;
        void (*arm)(emu::ScannerEmulator&);
    } lost[] = {
        {"refused", [](emu::ScannerEmulator& s) { s.Faults().CheckConditionOnPage(0xE0, 0x01, {.key = 0x04, .asc = 0x44}, 1); }},
        {"short", [](emu::ScannerEmulator& s) { s.Faults().ReplaceReplyOnPage(0xE0, 0x01, {0x01, 0x00, 0x00}, 1); }},
    };
    for (const auto& l : lost) {
        SCOPED_TRACE(l.name);
        l.arm(*scanner);
        messages->Expect("", IDOK);
        EXPECT_EQ(platen.PollAutoAdjust(), 3);
        EXPECT_EQ(platen.PollAutoAdjust(), 2) << "the next look sees the run going on";
    }
}

TEST_F(FeatureObjects, GainLevelsByModel) {
    CScannerInfo info;
    auto scanner = OpenProfile(37, info);  // all six gains
    ASSERT_TRUE(scanner);
    CGainLevels gains(&info);
    gains.SetGains(1, 2, 3, 4, 5, 6);
    ASSERT_EQ(gains.WriteGains(), 1);
    // The maintenance mode first, then the gain write.
    const auto pages = Pages();
    ASSERT_GE(pages.size(), 2u);
    EXPECT_TRUE(Sent(0xE1, 0x45));
    EXPECT_EQ(pages.back(), std::make_pair(BYTE{0xE1}, BYTE{0x44}));
    CGainLevels back(&info);
    ASSERT_EQ(back.ReadGains(), 1);
    BYTE g[6] = {};
    back.GetGains(&g[0], &g[1], &g[2], &g[3], &g[4], &g[5]);
    EXPECT_EQ(std::vector<BYTE>(g, g + 6), (std::vector<BYTE>{1, 2, 3, 4, 5, 6}));
    ASSERT_EQ(back.ReadPeaks(), 1);
    EXPECT_NE(back.peaks[0], 0);

    // A pair of gains on the other models; no maintenance mode for 67-85.
    CScannerInfo info84;
    ASSERT_TRUE(OpenProfile(84, info84));
    CGainLevels pair(&info84);
    pair.SetGains(0x21, 0x22, 9, 9, 9, 9);
    ASSERT_EQ(pair.WriteGains(), 1);
    EXPECT_FALSE(Sent(0xE1, 0x45));
    CGainLevels pairBack(&info84);
    ASSERT_EQ(pairBack.ReadGains(), 1);
    EXPECT_EQ(pairBack.gains[0], 0x21);
    EXPECT_EQ(pairBack.gains[1], 0x22);
    EXPECT_EQ(pairBack.gains[2], 0);
}

// The gain write on the wire, whole, for each page layout: the six-gain page,
// the pair in the 12-byte page and the pair in the 8-byte page, with the
// codes on either side of each group's bounds. An object that never read
// the page reads it first, so that the bytes beside the gains (a distinct
// one in every slot here) go back as the scanner held them; the
// maintenance mode comes before the write except where these models have
// none.
TEST_F(FeatureObjects, GainWriteBytesByModel) {
    using Bytes = std::vector<BYTE>;
    struct Wire {
        Bytes cdb;
        Bytes data;
        bool operator==(const Wire&) const = default;
    };
    const Bytes held = {0x51, 0x62, 0x73, 0x84, 0x95, 0xA6, 0xB7, 0xC8, 0xD9, 0xEA, 0xFB, 0x0C};
    const Wire tur{{0, 0, 0, 0, 0, 0}, {}};
    const Wire maintenance{{0xE1, 0, 0x45, 0, 0, 0, 0, 0, 2, 0}, {0x05, 0x00}};
    // SetGains(0x11 .. 0x16): gain 1 is 0x11, gain 6 is 0x16.
    const Bytes six = {0x12, 0x11, 0x16, 0x15, 0x14, 0x13, 0xB7, 0xC8, 0xD9, 0xEA, 0xFB, 0x0C};
    const Bytes pair = {0x12, 0x62, 0x73, 0x84, 0x11, 0xA6, 0xB7, 0xC8, 0xD9, 0xEA, 0xFB, 0x0C};
    const Bytes pairShort = {0x12, 0x62, 0x73, 0x84, 0x11, 0xA6, 0xB7, 0xC8};
    auto gainRead = [](BYTE length) { return Wire{{0xE0, 0, 0x43, 0, 0, 0, 0, 0, length, 0}, {}}; };
    auto gainWrite = [](const Bytes& payload) {
        return Wire{{0xE1, 0, 0x44, 0, 0, 0, 0, 0, static_cast<BYTE>(payload.size()), 0}, payload};
    };
    struct Case {
        int model;
        const Bytes* payload;
        bool maintenanceMode;
    };
    const Case cases[] = {
        {22, &six, true},        {37, &six, true},        {13, &pair, true},       {17, &pair, true},
        {28, &pair, true},       {41, &pair, true},       {42, &pair, true},       {45, &pair, true},
        {12, &pairShort, true},  {14, &pairShort, true},  {27, &pairShort, true},  {33, &pairShort, true},
        {44, &pairShort, true},  {47, &pairShort, true},  {62, &pairShort, true},  {84, &pairShort, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("model " + std::to_string(c.model));
        emu::ModelProfile profile = *emu::ModelProfile::FindByModelCode(c.model);
        profile.presetBlocks.push_back({"gains", held});
        CScannerInfo info;
        ASSERT_TRUE(OpenProfile(profile, info));
        CGainLevels gains(&info);
        gains.SetGains(0x11, 0x12, 0x13, 0x14, 0x15, 0x16);
        ASSERT_EQ(gains.WriteGains(), 1);
        std::vector<Wire> want = {tur, gainRead(static_cast<BYTE>(c.payload->size()))};
        if (c.maintenanceMode) {
            want.push_back(tur);
            want.push_back(maintenance);
        }
        want.push_back(tur);
        want.push_back(gainWrite(*c.payload));
        std::vector<Wire> sent;
        for (const WireCommand& w : WireLog::Get().Commands()) sent.push_back({w.cdb, w.dataOut});
        EXPECT_TRUE(sent == want) << "sent " << ::testing::PrintToString(sent.size()) << " commands";
        for (size_t i = 0; i < std::min(sent.size(), want.size()); ++i) {
            EXPECT_EQ(sent[i].cdb, want[i].cdb) << "command " << i;
            EXPECT_EQ(sent[i].data, want[i].data) << "command " << i;
        }
    }
}

// A page that cannot be read gives no bytes to carry back: nothing is
// written, and the scanner keeps its page.
TEST_F(FeatureObjects, GainWriteWithoutAReadablePageWritesNothing) {
    for (int model : {22, 17, 62}) {
        SCOPED_TRACE("model " + std::to_string(model));
        CScannerInfo info;
        auto scanner = OpenProfile(model, info);
        ASSERT_TRUE(scanner);
        const auto before = scanner->StoredBlock("gains");
        messages->AllowAny(IDOK);
        scanner->Faults().CheckConditionOnPage(0xE0, 0x43, emu::SenseData{0x04, 0x44, 0x00});
        CGainLevels gains(&info);
        gains.SetGains(0x11, 0x12, 0x13, 0x14, 0x15, 0x16);
        EXPECT_EQ(gains.WriteGains(), 0);
        EXPECT_FALSE(Sent(0xE1, 0x44));
        scanner->Faults().Clear();
        EXPECT_EQ(scanner->StoredBlock("gains"), before);
    }
}

// The double-feed settings go out as the page the scanner held with only
// the settings (and the flag where the page carries it) replaced, on each
// page layout and at the bounds of its model codes; the scanner's block
// holds a distinct byte in every slot. An object that never read the page
// reads it first.
TEST_F(FeatureObjects, DoubleFeedWriteBytesByModel) {
    using Bytes = std::vector<BYTE>;
    struct Wire {
        Bytes cdb;
        Bytes data;
        bool operator==(const Wire&) const = default;
    };
    const Bytes held = {0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6};
    auto read = [](BYTE length, BYTE qualifier) { return Wire{{0xE0, 0, 0x47, qualifier, 0, 0, 0, 0, length, 0}, {}}; };
    auto write = [](const Bytes& page, BYTE qualifier) {
        return Wire{{0xE1, 0, 0x48, qualifier, 0, 0, 0, 0, static_cast<BYTE>(page.size()), 0}, page};
    };
    struct Case {
        int model;
        int frequencyFlag;  // the qualifier of the page on codes 13, 22, 23, 28, 29, 39-43, 45-56
        Bytes page;         // written after SetSettings(0x12, 0x11, 0x13, 0x14, 0x15, flag 0x5A)
    };
    const Case cases[] = {
        {17, 0, {0x11, 0x12, 0x13, 0xA4}},
        {21, 0, {0x11, 0x12, 0x13, 0xA4}},
        {13, 1, {0x11, 0x12, 0x13, 0x5A, 0xA5, 0xA6}},
        {29, 0, {0x11, 0x12, 0x13, 0x5A, 0xA5, 0xA6}},
        {22, 1, {0x11, 0x12, 0x13, 0xA4, 0xA5, 0xA6}},
        {41, 0, {0x11, 0x12, 0x13, 0xA4, 0xA5, 0xA6}},
        {56, 0, {0x11, 0x12, 0x13, 0xA4, 0xA5, 0xA6}},
        {57, 0, {0x11, 0x12, 0x13, 0x14, 0x15, 0xA6}},
        {84, 0, {0x11, 0x12, 0x13, 0x14, 0x15, 0xA6}},
        {12, 0, {0x11, 0x5A}},
        {1, 0, {0x11, 0x5A}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("model " + std::to_string(c.model));
        emu::ModelProfile profile = FamilyProfile(c.model);
        profile.presetBlocks.push_back({"dfsettings", held});
        CScannerInfo info;
        ASSERT_TRUE(OpenProfile(profile, info));
        info.doubleFeedFrequencyFlag = c.frequencyFlag;
        info.DfeedNumFlag = 0;
        const BYTE qualifier = static_cast<BYTE>(c.frequencyFlag);
        CDoubleFeedSensor sensor(&info);
        sensor.SetSettings(0x12, 0x11, 0x13, 0x14, 0x15, 0x5A);
        ASSERT_EQ(sensor.WriteSettings(), 1);
        const std::vector<Wire> want = {read(static_cast<BYTE>(c.page.size()), qualifier), write(c.page, qualifier)};
        std::vector<Wire> sent;
        for (const WireCommand& w : WireLog::Get().Commands())
            if (w.cdb.size() > 2 && (w.cdb[2] == 0x47 || w.cdb[2] == 0x48)) sent.push_back({w.cdb, w.dataOut});
        ASSERT_EQ(sent.size(), want.size());
        for (size_t i = 0; i < want.size(); ++i) {
            EXPECT_EQ(sent[i].cdb, want[i].cdb) << "command " << i;
            EXPECT_EQ(sent[i].data, want[i].data) << "command " << i;
        }
    }
}

// A page that cannot be read whole (refused, or shorter than the model's
// page) gives no bytes to carry back: nothing is written, the scanner keeps
// its page.
TEST_F(FeatureObjects, DoubleFeedWriteWithoutAReadablePageWritesNothing) {
    const struct {
        int model;
        bool shortReply;
    } rows[] = {{22, false}, {17, false}, {57, false}, {12, false}, {22, true}, {57, true}};
    for (const auto& row : rows) {
        SCOPED_TRACE("model " + std::to_string(row.model) + (row.shortReply ? " short" : " refused"));
        CScannerInfo info;
        auto scanner = OpenProfile(row.model, info);
        ASSERT_TRUE(scanner);
        const auto before = scanner->StoredBlock("dfsettings");
        messages->AllowAny(IDOK);
        if (row.shortReply)
            scanner->Faults().ReplaceReplyOnPage(0xE0, 0x47, {0x01, 0x02, 0x03, 0x04, 0x05}, 1);
        else
            scanner->Faults().CheckConditionOnPage(0xE0, 0x47, emu::SenseData{0x04, 0x44, 0x00});
        CDoubleFeedSensor sensor(&info);
        sensor.SetSettings(0x12, 0x11, 0x13, 0x14, 0x15, 0);
        EXPECT_EQ(sensor.WriteSettings(), 0);
        EXPECT_FALSE(Sent(0xE1, 0x48));
        scanner->Faults().Clear();
        EXPECT_EQ(scanner->StoredBlock("dfsettings"), before);
    }
}

TEST_F(FeatureObjects, LedLevels) {
    CScannerInfo info;
    ASSERT_TRUE(OpenProfile(57, info));
    CLedLevels leds(&info);
    leds.SetLevel(1, 10, 11);
    leds.SetLevel(2, 20, 21);
    leds.SetLevel(3, 30, 31);
    leds.SetLevel(255, 40, 41);
    leds.SetLevel(4, 99, 99);  // no such colour
    ASSERT_EQ(leds.Write(), 1);
    CLedLevels back(&info);
    ASSERT_EQ(back.Read(), 1);
    BYTE front = 7, rear = 7;
    back.GetLevel(255, &front, &rear);
    EXPECT_EQ(front, 40);
    EXPECT_EQ(rear, 41);
    back.GetLevel(3, &front, &rear);
    EXPECT_EQ(front, 30);
    front = rear = 7;
    back.GetLevel(4, &front, &rear);
    EXPECT_EQ(front, 7);
    EXPECT_EQ(rear, 7);
    WORD peaks[8] = {};
    EXPECT_EQ(back.ReadPeaks(peaks), 1);
    EXPECT_NE(peaks[0], 0);
    // Without a scanner or an array nothing is read, and that is no success.
    EXPECT_EQ(CLedLevels().ReadPeaks(peaks), 0);
    EXPECT_EQ(back.ReadPeaks(nullptr), 0);
}

// An LED level object that never read the page takes every level it was
// not given, and every byte beside the levels, from the page as the
// scanner holds it (a distinct byte in each slot here): one colour set,
// one page read and one write, the rest as held. When that read fails,
// nothing is written.
TEST_F(FeatureObjects, LedWriteOfAnObjectNeverReadKeepsWhatItWasNotGiven) {
    using Bytes = std::vector<BYTE>;
    const Bytes held = {0x51, 0x62, 0x73, 0x84, 0x95, 0xA6, 0xB7, 0xC8, 0xD9, 0xEA, 0xFB, 0x0C};
    struct Case {
        int model;
        BYTE colour;
        Bytes written;  // the page write's data; empty: no write
        bool readFails;
    };
    const Case cases[] = {
        // Red in bytes 0 and 4 of the 12-byte page.
        {45, 1, {0x11, 0x62, 0x73, 0x84, 0x12, 0xA6, 0xB7, 0xC8, 0xD9, 0xEA, 0xFB, 0x0C}, false},
        {46, 1, {0x11, 0x62, 0x73, 0x84, 0x12, 0xA6, 0xB7, 0xC8, 0xD9, 0xEA, 0xFB, 0x0C}, false},
        // Another slot of 45: the write carries the red pair, as held.
        {45, 255, held, false},
        // Eight level bytes in order: green in 2 and 3, black in 6 and 7.
        {5, 2, {0x51, 0x62, 0x11, 0x12, 0x95, 0xA6, 0xB7, 0xC8}, false},
        {62, 255, {0x51, 0x62, 0x73, 0x84, 0x95, 0xA6, 0x11, 0x12}, false},
        {45, 1, {}, true},
        {5, 3, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("model " + std::to_string(c.model) + " colour " + std::to_string(c.colour));
        emu::ModelProfile profile = c.model == 46 ? ProfileAs(46, 45) : *emu::ModelProfile::FindByModelCode(c.model);
        profile.presetBlocks.push_back({"gains", held});
        CScannerInfo info;
        auto scanner = OpenProfile(profile, info);
        ASSERT_TRUE(scanner);
        messages->AllowAny(IDOK);
        if (c.readFails) scanner->Faults().CheckConditionOnPage(0xE0, 0x43, emu::SenseData{0x04, 0x44, 0x00});
        WireLog::Get().Clear();
        CLedLevels leds(&info);
        leds.SetLevel(c.colour, 0x11, 0x12);
        EXPECT_EQ(leds.Write(), c.readFails ? 0 : 1);
        scanner->Faults().Clear();
        std::vector<Bytes> writes;
        for (const WireCommand& w : WireLog::Get().Commands())
            if (w.cdb.size() > 8 && w.cdb[0] == 0xE1 && w.cdb[2] == 0x44) {
                EXPECT_EQ(w.cdb, (Bytes{0xE1, 0, 0x44, 0, 0, 0, 0, 0, static_cast<BYTE>(c.written.size()), 0}));
                writes.push_back(w.dataOut);
            }
        EXPECT_EQ(writes, c.written.empty() ? std::vector<Bytes>{} : std::vector<Bytes>{c.written});
        Bytes stored = held;
        std::copy(c.written.begin(), c.written.end(), stored.begin());
        EXPECT_EQ(scanner->StoredBlock("gains"), stored);
    }
}

TEST_F(FeatureObjects, LineAndFocusProfiles) {
    CScannerInfo info;
    ASSERT_TRUE(OpenProfile(57, info));
    CLineProfiles lines(&info);
    lines.Profile(TRUE, 2)[5] = 9;
    ASSERT_EQ(lines.Read(TRUE, FALSE), 1);
    EXPECT_NE(lines.Profile(TRUE, 0)[400], 0);
    EXPECT_NE(lines.Profile(FALSE, 0)[400], 0);
    EXPECT_NE(lines.Profile(TRUE, 0)[400], lines.Profile(FALSE, 0)[400]);
    for (int colour : {1, 2}) {
        for (BOOL front : {TRUE, FALSE}) {
            const auto& p = lines.Profile(front, colour);
            EXPECT_EQ(std::count(p.begin(), p.end(), 0), static_cast<long>(CLineProfiles::kSamples));
        }
    }
    ASSERT_EQ(lines.Read(FALSE, FALSE), 1);
    EXPECT_NE(lines.Profile(TRUE, 1)[400], lines.Profile(TRUE, 2)[400]);
    // The array order: front 0, 2, 1, back 0, 2, 1.
    EXPECT_EQ(&lines.profiles[1], &lines.Profile(TRUE, 2));
    EXPECT_EQ(&lines.profiles[5], &lines.Profile(FALSE, 1));

    CFocusProfiles focus(&info);
    ASSERT_EQ(focus.Read(), 1);
    EXPECT_NE(focus.front[0], 0);
    EXPECT_NE(focus.front[0], focus.back[0]);
}

TEST_F(FeatureObjects, LineModeByModel) {
    struct Case {
        BYTE model;
        BOOL skip;
        int lineKind;
        BOOL alternate;
        BYTE mode;  // 0: nothing sent
    };
    const Case cases[] = {
        {13, FALSE, 0, FALSE, 11}, {13, TRUE, 0, FALSE, 12},
        {54, FALSE, 1, FALSE, 11}, {57, FALSE, 0, FALSE, 12}, {57, FALSE, 2, FALSE, 0}, {57, TRUE, 1, FALSE, 0},
        {84, FALSE, 2, FALSE, 27}, {85, TRUE, 2, FALSE, 0},
        {62, FALSE, 1, TRUE, 13},  {62, TRUE, 1, TRUE, 13}, {70, FALSE, 0, FALSE, 12},
    };
    for (const Case& c : cases) {
        CScannerInfo info;
        info.modelCode = c.model;
        CLineProfiles lines(&info);
        EXPECT_EQ(lines.LineModeFor(c.skip, c.lineKind, c.alternate), c.mode)
            << "model " << int(c.model) << " skip " << c.skip << " kind " << c.lineKind;
    }
    // Through the scanner: where nothing is sent the result is 1.
    CScannerInfo info;
    ASSERT_TRUE(OpenProfile(57, info));
    CLineProfiles lines(&info);
    // The operation modes written (the maintenance mode, 5, comes first).
    auto modes = [] {
        std::vector<int> written;
        for (const WireCommand& c : WireLog::Get().Commands())
            if (c.cdb[0] == 0xE1 && c.cdb[2] == 0x45 && !c.dataOut.empty()) written.push_back(c.dataOut[0] & 0x3F);
        return written;
    };
    EXPECT_EQ(lines.SelectLineMode(TRUE, 0, FALSE, 0, 0, 2, FALSE), 1);
    EXPECT_EQ(modes(), std::vector<int>{5});
    WireLog::Get().Clear();
    EXPECT_EQ(lines.SelectLineMode(FALSE, 0, FALSE, 0, 0, 1, FALSE), 1);
    EXPECT_EQ(modes(), (std::vector<int>{5, 11}));
}

TEST_F(FeatureObjects, DoubleFeedSensor) {
    CScannerInfo info;
    ASSERT_TRUE(OpenProfile(57, info));  // five channels, DfeedNum 5 without the flag
    CDoubleFeedSensor sensor(&info);
    sensor.SetSettings(1, 0, 2, 3, 4, 0);
    BYTE c1 = 0, c0 = 9, c2 = 0, c3 = 0, c4 = 0;
    sensor.GetSettings(&c1, &c0, &c2, &c3, &c4, nullptr);
    EXPECT_EQ(std::vector<BYTE>({c1, c0, c2, c3, c4}), std::vector<BYTE>({1, 0, 2, 3, 4}));
    ASSERT_EQ(sensor.WriteSettings(), 1);
    CDoubleFeedSensor back(&info);
    ASSERT_EQ(back.ReadSettings(), 1);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(back.channels[i].setting, static_cast<DWORD>(i));
    ASSERT_EQ(back.ReadLevels(), 1);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(back.channels[i].level, static_cast<DWORD>(0x0101 * (i + 1)));

    // More than three channels behind the flag: the settings are rearranged.
    CScannerInfo flagged;
    flagged.DfeedNumFlag = 1;
    flagged.DfeedNum = 5;
    CDoubleFeedSensor rearranged(&flagged);
    rearranged.SetSettings(11, 10, 12, 13, 14, 1);
    EXPECT_EQ(rearranged.channels[0].setting, 10u);
    EXPECT_EQ(rearranged.channels[1].setting, 13u);
    EXPECT_EQ(rearranged.channels[2].setting, 14u);
    EXPECT_EQ(rearranged.channels[3].setting, 11u);
    EXPECT_EQ(rearranged.channels[4].setting, 12u);

    // One level: channels 1 and 2 cleared.
    CScannerInfo info1;
    ASSERT_TRUE(OpenProfile(1, info1));
    CDoubleFeedSensor one(&info1);
    one.channels[1].level = one.channels[2].level = 9;
    ASSERT_EQ(one.ReadLevels(), 1);
    EXPECT_EQ(one.channels[0].level, 0x0101u);
    EXPECT_EQ(one.channels[1].level, 0u);
    EXPECT_EQ(one.channels[2].level, 0u);
}

TEST_F(FeatureObjects, SettingsObjectsFollowTheirCapability) {
    CScannerInfo info;
    ASSERT_TRUE(OpenProfile(57, info));  // feed assist, LCD contrast and brightness
    CFeedAssistSetting feedAssist;
    ASSERT_EQ(feedAssist.Attach(&info, TRUE), 1);
    feedAssist.feedAssist = 1;
    ASSERT_EQ(feedAssist.Write(), 1);
    feedAssist.feedAssist = 0;
    ASSERT_EQ(feedAssist.Read(), 1);
    EXPECT_EQ(feedAssist.feedAssist, 1);
    // The switch is 0 or 1: a scanner holding another byte answers a bad
    // reply, which is neither taken nor kept.
    feedAssist.feedAssist = 2;
    ASSERT_EQ(feedAssist.Write(), 1);
    feedAssist.feedAssist = 0;
    EXPECT_EQ(feedAssist.Read(), 0);
    EXPECT_EQ(feedAssist.feedAssist, 0);
    CLcdSetting lcd;
    ASSERT_EQ(lcd.Attach(&info, TRUE), 1);
    lcd.contrast = 3;
    lcd.brightness = 4;
    ASSERT_EQ(lcd.Write(), 1);
    CLcdSetting lcdBack;
    ASSERT_EQ(lcdBack.Attach(&info, TRUE), 1);
    EXPECT_EQ(lcdBack.contrast, 3);
    EXPECT_EQ(lcdBack.brightness, 4);

    // Without the capability: 1, no command, the value untouched.
    CScannerInfo info85;
    ASSERT_TRUE(OpenProfile(85, info85));
    CFeedAssistSetting none;
    none.feedAssist = 7;
    EXPECT_EQ(none.Attach(&info85, FALSE), 1);
    EXPECT_EQ(none.Write(), 1);
    CHopperPositionSetting hopper;
    EXPECT_EQ(hopper.Attach(&info85, FALSE), 1);
    COperatingSoundSetting sound;
    EXPECT_EQ(sound.Attach(&info85, FALSE), 1);
    EXPECT_EQ(none.feedAssist, 7);
    EXPECT_TRUE(WireLog::Get().Commands().empty());

    CScannerInfo info47;
    ASSERT_TRUE(OpenProfile(47, info47));  // hopper position
    CHopperPositionSetting hopper47;
    ASSERT_EQ(hopper47.Attach(&info47, TRUE), 1);
    hopper47.hopperPosition = 1;
    ASSERT_EQ(hopper47.Write(), 1);
    hopper47.hopperPosition = 0;
    ASSERT_EQ(hopper47.Read(), 1);
    EXPECT_EQ(hopper47.hopperPosition, 1);
}

TEST_F(FeatureObjects, SensorLevelRecords) {
    CScannerInfo info;
    // A code-54 scanner's page holds 50 bytes, enough for each layout read
    // here but the 54-byte one.
    auto scanner = OpenProfile(54, info);
    ASSERT_TRUE(scanner);
    // The emulator's page counts up from 0x40.
    CSensorLevels18 levels18(&info);
    ASSERT_EQ(levels18.Read(), 1);
    EXPECT_EQ(levels18.levels[0], 0x4041);
    EXPECT_EQ(levels18.levels[5], 0x4A4B);
    CSensorLevels50 levels50(&info);
    levels50.levels[0] = 7;
    ASSERT_EQ(levels50.Read(), 1);
    EXPECT_EQ(levels50.levels[0], 7);  // the first eight slots are not the page's
    EXPECT_EQ(levels50.levels[8], 0x40 + 34);
    EXPECT_EQ(levels50.levels[11], 0x40 + 38);
    CSensorLevels36B levels36B(&info);
    ASSERT_EQ(levels36B.Read(), 1);
    EXPECT_EQ(levels36B.levels[0], 0);  // bit 0 of 0x40
    EXPECT_EQ(levels36B.levels[1], 0x42);
    // A failed read leaves the slots.
    scanner->Faults().CheckConditionOn(0xE0, emu::SenseData{.key = emu::kSenseIllegalRequest, .asc = 0x24}, 1);
    messages->Expect("", IDOK);
    CSensorLevels54 levels54(&info);
    levels54.levels[3] = 5;
    EXPECT_EQ(levels54.Read(), 0);
    EXPECT_EQ(levels54.levels[3], 5);
}

TEST_F(FeatureObjects, SleepTimersByModel) {
    struct Case {
        int profile;
        WORD disabledPowerOff;  // what a read shows with power-off switched off
    };
    const Case cases[] = {{47, 240}, {67, 1440}, {13, 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE("profile " + std::to_string(c.profile));
        CScannerInfo info;
        ASSERT_TRUE(OpenProfile(c.profile, info));
        CSleepTimers timers(&info);
        timers.sleepEnabled = 1;
        timers.sleepMinutes = 45;
        timers.powerOffEnabled = 0;
        timers.powerOffMinutes = 100;
        ASSERT_EQ(timers.Write(), 1);
        CSleepTimers back(&info);
        ASSERT_EQ(back.Read(), 1);
        EXPECT_EQ(back.sleepEnabled, 1);
        EXPECT_EQ(back.sleepMinutes, 45);
        EXPECT_EQ(back.powerOffEnabled, 0);
        EXPECT_EQ(back.powerOffMinutes, c.disabledPowerOff);
    }
}

TEST_F(FeatureObjects, TestModeSettings) {
    CScannerInfo info;
    ASSERT_TRUE(OpenProfile(62, info));
    CTestModeSettings settings(&info);
    ASSERT_EQ(settings.UsesLongPage(), 1);
    settings.resolution = 300;
    settings.testMode = 3;
    settings.feedingSpeed = 16;  // Slow, the speed 62 offers beside Normal
    ASSERT_EQ(settings.Write(FALSE), 1);
    CTestModeSettings back(&info);
    ASSERT_EQ(back.Read(), 1);
    EXPECT_EQ(back.resolution, 300);
    WireLog::Get().Clear();
    ASSERT_EQ(back.SetTestMode(TRUE), 1);
    bool started = false;
    for (const WireCommand& c : WireLog::Get().Commands())
        if (c.cdb[0] == 0xE1 && c.cdb[2] == 0x45 && c.dataOut == std::vector<BYTE>{0x84, 0}) started = true;
    EXPECT_TRUE(started);
    ASSERT_EQ(back.SetTestMode(FALSE), 1);

    // Ending a test sends its data only after an imprinter test.
    WireLog::Get().Clear();
    back.imprinterFlags = 0;
    EXPECT_EQ(back.EndTest(), 1);
    EXPECT_TRUE(WireLog::Get().Commands().empty());
    back.imprinterFlags = 0x10;
    EXPECT_EQ(back.EndTest(), 1);
    bool ended = false;
    for (const WireCommand& c : WireLog::Get().Commands())
        if (c.cdb[0] == 0xE4) ended = true;
    EXPECT_TRUE(ended);
}

TEST_F(FeatureObjects, UsbIdentifier) {
    CScannerInfo info;
    auto scanner = OpenProfile(62, info);
    ASSERT_TRUE(scanner);
    ASSERT_EQ(info.WriteUsbId("QV62-2026"), 1);
    const auto stored = scanner->StoredBlock("usbid");
    ASSERT_TRUE(stored);
    EXPECT_EQ(std::string(stored->begin(), stored->end()), "QV62-2026       ");
    char id[17] = {};
    ASSERT_EQ(info.ReadUsbId(id, FALSE), 1);
    EXPECT_STREQ(id, "QV62-2026       ");
    // Silent failure shows nothing; without the flag the status is reported.
    scanner->Faults().CheckConditionOn(0xE0, emu::SenseData{.key = emu::kSenseIllegalRequest, .asc = 0x24}, 2);
    EXPECT_EQ(info.ReadUsbId(id, TRUE), 0);
    messages->Expect("", IDOK);
    EXPECT_EQ(info.ReadUsbId(id, FALSE), 0);
    EXPECT_STREQ(id, "QV62-2026       ");
}

TEST_F(FeatureObjects, RearPaperExitCheck) {
    CScannerInfo info;
    auto scanner = OpenProfile(54, info);
    ASSERT_TRUE(scanner);
    // The emulator's rear exit is selected (bit 0 of the fourth byte).
    EXPECT_EQ(info.CheckRearPaperExit(), 0);
    // The front exit: the user is told and the run stops.
    WireLog::Get().SetTamper([](WireReply& reply) {
        if (reply.dataIn && reply.command.cdb.size() > 2 && reply.command.cdb[0] == 0xE0 &&
            reply.command.cdb[2] == 0x32)
            reply.dataIn[3] = 0;
    });
    messages->Expect("Front paper exit is selected.", IDOK);
    EXPECT_EQ(info.CheckRearPaperExit(), 1);
    WireLog::Get().SetTamper(nullptr);
    // A failed read stops the run too (the command reports it).
    scanner->Faults().CheckConditionOn(0xE0, emu::SenseData{.key = emu::kSenseIllegalRequest, .asc = 0x24}, 1);
    messages->Expect("", IDOK);
    EXPECT_EQ(info.CheckRearPaperExit(), 1);

    CScannerInfo other;
    ASSERT_TRUE(OpenProfile(57, other));
    EXPECT_EQ(other.CheckRearPaperExit(), 0);
    EXPECT_TRUE(WireLog::Get().Commands().empty());
}

TEST_F(FeatureObjects, CapabilitiesPageReadsOfTheOlderModels) {
    struct Case {
        int profile;
        int reads;        // of the 130-byte page
        bool testFirst;   // TEST UNIT READY before each
    };
    const Case cases[] = {{13, 2, true}, {12, 1, false}, {62, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE("profile " + std::to_string(c.profile));
        RemoveScanners();
        AddProfile(c.profile);
        WireLog::Get().Clear();
        CScannerInfo info;
        info.Open(1, 0, 1, 0, 0, 1);
        ASSERT_EQ(info.valid, 1);
        const auto commands = WireLog::Get().Commands();
        int reads = 0;
        for (size_t i = 0; i < commands.size(); ++i) {
            if (commands[i].cdb[0] != 0xE0 || commands[i].cdb[2] != 0xA3) continue;
            ++reads;
            EXPECT_EQ(commands[i].dataLength, 130u);
            EXPECT_EQ(i > 0 && commands[i - 1].cdb[0] == 0x00, c.testFirst);
        }
        EXPECT_EQ(reads, c.reads);
    }
}

}  // namespace

}  // namespace feature_objects_test
