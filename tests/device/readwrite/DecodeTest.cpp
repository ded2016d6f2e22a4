// What each read makes of the scanner's reply: the driver hands back reply
// byte n = 0xA0 + n, so every output shows the position it came from and
// the order in which big-endian fields are assembled.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "ReadWriteFixture.h"
#include "device/commands/AdjustValueCommands.h"
#include "device/commands/ConsoleCommands.h"
#include "device/commands/SensorReadCommands.h"
#include "device/commands/TestModeCommands.h"
#include "device/commands/VendorReadCommands.h"
#include "device/model/CScannerInfo.h"
#include "device/model/CTestModeSettings.h"
#include "platform/BigEndian.h"

namespace decode_test {
namespace {

using RwDecode = ReadWrite;

// Reply byte n.
constexpr BYTE P(int n) { return static_cast<BYTE>(0xA0 + n); }
// Two reply bytes, high byte first: P16(2) is 0xA2A3.
constexpr WORD P16(int n) { return static_cast<WORD>(P(n) << 8 | P(n + 1)); }
// Four reply bytes, high byte first: P32(8) is 0xA8A9AAAB. The bytes are widened to DWORD before
// the shift, since a plain BYTE becomes an int, and 0xA0 shifted by 24 does not fit one.
constexpr DWORD P32(int n) {
    return DWORD{P(n)} << 24 | DWORD{P(n + 1)} << 16 | DWORD{P(n + 2)} << 8 | P(n + 3);
}
// For reads that widen single bytes into words: Ps({34, 36}) is 0x00C2, 0x00C4. The order of the
// list is the order of the output slots, so it spells out how a read rearranges the page.
std::vector<WORD> Ps(std::initializer_list<int> positions) {
    std::vector<WORD> out;
    for (int n : positions) out.push_back(P(n));
    return out;
}

// The check is a function without a result, as the ASSERT macros need: on a failure they return
// from the function they stand in.
struct Case {
    const char* name;
    std::function<void()> check;
};

// A failed ASSERT leaves just the check it stands in, so the cases after it still run. The trace
// adds the case's name to the failure.
void RunAll(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.check();
    }
}

TEST_F(RwDecode, StatusIdentityAndNetworkPages) {
    ScriptedMessages none;
    // One scripted reply serves all the reads below, whatever page they ask for. Each read takes
    // the part it needs from the front of it.
    ReplyBytes(Positions(256));
    RunAll({
        {"GetScannerStatusPage", [] {
             BYTE b1 = 0, b2 = 0, errors[4] = {}, state = 0;
             DWORD word = 0;
             WORD status = 0xFFFF;
             // The outputs do not follow the page's order: the state, asked for late in the list,
             // is byte 0. Byte 3 is handed to none of them. The status starts at 0xFFFF, so the 0
             // expected below has to be written by the call.
             ASSERT_EQ(GetScannerStatusPage(0, 0, &b1, &b2, errors, &word, &state, &status, 0), 1);
             EXPECT_EQ(b1, P(1));
             EXPECT_EQ(b2, P(2));
             EXPECT_EQ(Bytes(errors, errors + 4), (Bytes{P(4), P(5), P(6), P(7)}));
             EXPECT_EQ(word, P32(8));
             EXPECT_EQ(state, P(0));
             EXPECT_EQ(status, 0);
         }},
        {"GetCautionStatus", [] {
             BYTE c[7] = {};
             // The seven outputs are neighbours in one array, so a single comparison shows that
             // they are filled in page order.
             ASSERT_EQ(GetCautionStatus(0, 0, c, c + 1, c + 2, c + 3, c + 4, c + 5, c + 6, 0), 1);
             EXPECT_EQ(Bytes(c, c + 7), (Bytes{P(0), P(1), P(2), P(3), P(4), P(5), P(6)}));
         }},
        {"GetUsbId", [] {
             char id[17];
             // Filled with x so that the terminator at index 16 must come from the read. The reply
             // supplies the 16 characters before it, none of which is zero.
             std::memset(id, 'x', sizeof(id));
             ASSERT_EQ(GetUsbId(0, 0, id, 0), 1);
             EXPECT_EQ(static_cast<BYTE>(id[0]), P(0));
             EXPECT_EQ(static_cast<BYTE>(id[15]), P(15));
             EXPECT_EQ(id[16], '\0');
         }},
        {"GetCompatibleMode", [] {
             BYTE cls = 0, compat = 0;
             ASSERT_EQ(GetCompatibleMode(0, 0, &cls, &compat), 1);
             EXPECT_EQ(cls, P(0));
             EXPECT_EQ(compat, P(1));
         }},
        {"GetLatestErrorCodes", [] {
             BYTE e[3] = {};
             ASSERT_EQ(GetLatestErrorCodes(0, 0, e, e + 1, e + 2), 1);
             EXPECT_EQ(Bytes(e, e + 3), (Bytes{P(0), P(1), P(2)}));
         }},
        {"GetWirelessTestResult", [] {
             BYTE b16 = 0, b17 = 0;
             DWORD value = 0;
             // The value comes from bytes 8 to 11, ahead of the two single bytes at 16 and 17, so
             // the outputs again do not follow the order of the page.
             ASSERT_EQ(GetWirelessTestResult(0, 0, &b16, &b17, &value), 1);
             EXPECT_EQ(b16, P(16));
             EXPECT_EQ(b17, P(17));
             EXPECT_EQ(value, P32(8));
         }},
        {"GetWirelessLanChannel", [] {
             BYTE range = 0, adaptivity = 0;
             ASSERT_EQ(GetWirelessLanChannel(0, 0, &range, &adaptivity), 1);
             EXPECT_EQ(range, P(0));
             EXPECT_EQ(adaptivity, P(1));
         }},
        {"GetNetworkSettingsExtra 110: the unrequested tail stays zero", [] {
             BYTE page[NETWORK_SETTINGS_EXTRA_LEN];
             // The 0x55 filling shows that the tail is actively cleared: index 110 is the first
             // byte not requested and 121 the last of the buffer. Byte 109 wraps past 0xFF, so the
             // value expected for it is 0x0D.
             std::memset(page, 0x55, sizeof(page));
             ASSERT_EQ(GetNetworkSettingsExtra(0, 0, page, 110), 1);
             EXPECT_EQ(page[109], P(109));
             EXPECT_EQ(page[110], 0);
             EXPECT_EQ(page[121], 0);
         }},
        {"GetFirmwareRebootCount", [] {
             WORD count = 0;
             GetFirmwareRebootCount(0, 0, &count);
             EXPECT_EQ(count, P16(0));
         }},
        {"GetSleepRangeKind (byte 0 not 1)", [] {
             int kind = 0;
             // The reply starts with 0xA0, which is not 1, so the kind is 1. The reply that starts
             // with 1, further down, gives 3. Both begin from a kind of 0, which is neither
             // answer.
             ASSERT_EQ(GetSleepRangeKind(&kind), 1);
             EXPECT_EQ(kind, 1);
         }},
    });
    // Replaces the scripted reply, so it has to come after the cases above, which rely on the long
    // one.
    ReplyBytes({1});
    int kind = 0;
    ASSERT_EQ(GetSleepRangeKind(&kind), 1);
    EXPECT_EQ(kind, 3);
}

// Pages the reads hand over as they come: every byte in its place, nothing
// written past the page. The reply repeats every 251 bytes, so a copy from
// a wrong offset shows even in the long profile.
TEST_F(RwDecode, RawPagesArriveByteForByte) {
    ScriptedMessages none;
    // The repeat is kept off 256 on purpose: a copy that started 256 bytes too far would read the
    // same values with a period of 256, but with 251 it is out by five.
    constexpr std::size_t kPeriod = 251;
    ReplyBytes(Positions(kPeriod));
    const struct {
        const char* name;
        DWORD length;
        std::function<int(BYTE*)> read;
    } cases[] = {
        {"GetMemoryLayout", 64, [](BYTE* p) { return GetMemoryLayout(0, 0, p, 0); }},
        {"GetCapabilities", CAPABILITIES_LEN, [](BYTE* p) { return GetCapabilities(0, 0, p, 0); }},
        {"GetCapabilities, flag 1", CAPABILITIES_LEN, [](BYTE* p) { return GetCapabilities(0, 0, p, 1); }},
        {"GetMacAddress", 8, [](BYTE* p) { return GetMacAddress(0, 0, p); }},
        {"GetNetworkConfig0", NETWORK_CONFIG_LEN, [](BYTE* p) { return GetNetworkConfig0(0, 0, p); }},
        {"GetNetworkConfig1", NETWORK_CONFIG_LEN, [](BYTE* p) { return GetNetworkConfig1(0, 0, p); }},
        {"GetNetworkSettings", NETWORK_SETTINGS_LEN, [](BYTE* p) { return GetNetworkSettings(0, 0, p); }},
        {"GetNetworkCapabilities", 4, [](BYTE* p) { return GetNetworkCapabilities(0, 0, p); }},
        {"GetAdditionalSupportFlags", 4, [](BYTE* p) { return GetAdditionalSupportFlags(0, 0, p, 0); }},
        {"GetDocumentSensorAdjust", 4, [](BYTE* p) { return GetDocumentSensorAdjust(0, 0, p); }},
        {"GetLcdFontInfo", 4, [](BYTE* p) { return GetLcdFontInfo(0, 0, p); }},
        {"GetBuiltInClock", 10, [](BYTE* p) { return GetBuiltInClock(0, 0, p, 0); }},
        {"GetBuiltInClock, model 84", 10, [](BYTE* p) { return GetBuiltInClock(0, 0, p, 1); }},
        {"ReadFocusProfilePlain, front", PROFILE_SAMPLES, [](BYTE* p) { return ReadFocusProfilePlain(0, 0, p, 1); }},
        {"ReadFocusProfilePlain, back", PROFILE_SAMPLES, [](BYTE* p) { return ReadFocusProfilePlain(0, 0, p, 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One byte more than the page, set to 0x5A, stands guard behind it. After the 10000 bytes
        // of a focus profile the reply would go on with 0x73, so writing one byte too many changes
        // the guard.
        Bytes out(c.length + 1, 0x5A);
        ASSERT_EQ(c.read(out.data()), 1);
        Bytes expected(c.length);
        // Follows the repeat of the reply: index 250 is the last of a run and index 251 starts
        // again at 0xA0.
        for (DWORD i = 0; i < c.length; ++i) expected[i] = P(static_cast<int>(i % kPeriod));
        EXPECT_EQ(Bytes(out.begin(), out.begin() + c.length), expected);
        EXPECT_EQ(out[c.length], 0x5A);
    }
}

// The network reads hand over whatever came, so they tell apart a page the
// scanner really gave (a good status and all of it) from the zeros of one
// that did not come: a failed read and a short one each clear the flag.
TEST_F(RwDecode, NetworkPagesTellWhetherTheyCame) {
    ScriptedMessages none;
    // The length is how many bytes make the page whole, which for the extra settings depends on
    // the length asked for: 110 or the full page.
    const struct {
        const char* name;
        DWORD needed;
        std::function<int(BYTE*, BOOL*)> read;
    } cases[] = {
        {"GetMacAddress", 8, [](BYTE* p, BOOL* r) { return GetMacAddress(0, 0, p, r); }},
        {"GetNetworkCapabilities", 4, [](BYTE* p, BOOL* r) { return GetNetworkCapabilities(0, 0, p, r); }},
        {"GetNetworkConfig1", NETWORK_CONFIG_LEN, [](BYTE* p, BOOL* r) { return GetNetworkConfig1(0, 0, p, r); }},
        {"GetNetworkConfig0", NETWORK_CONFIG_LEN, [](BYTE* p, BOOL* r) { return GetNetworkConfig0(0, 0, p, r); }},
        {"GetNetworkSettings", NETWORK_SETTINGS_LEN,
         [](BYTE* p, BOOL* r) { return GetNetworkSettings(0, 0, p, r); }},
        {"GetNetworkSettingsExtra 110", 110, [](BYTE* p, BOOL* r) { return GetNetworkSettingsExtra(0, 0, p, 110, r); }},
        {"GetNetworkSettingsExtra 122", NETWORK_SETTINGS_EXTRA_LEN,
         [](BYTE* p, BOOL* r) { return GetNetworkSettingsExtra(0, 0, p, NETWORK_SETTINGS_EXTRA_LEN, r); }},
    };
    // Planted on the read command 0xE0 further down, where it makes the status bad while the
    // scripted reply still delivers its data.
    const emu::SenseData hopperError{.key = 4, .asc = 0x80, .ascq = 0x04};
    // Held as a function dialog holds it, so that the cut falls on the read.
    ASSERT_EQ(ReserveScannerWith(0, 0, 0), 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One buffer for all the cases, of the size of the longest page among them, the network
        // configuration.
        BYTE page[NETWORK_CONFIG_LEN];
        // Seven is neither TRUE nor FALSE, so an untouched flag cannot pass for either answer.
        BOOL read = 7;
        // Puts the filling and the flag back before a read, so nothing from the previous attempt
        // can be taken for its result. The reads return 1 even when the page failed, which is why
        // the flag is needed.
        const auto readAfresh = [&] {
            std::memset(page, 0x5A, sizeof(page));
            read = 7;
            ASSERT_EQ(c.read(page, &read), 1);
        };
        // The last byte that belongs to the page: 0xA7 for the eight bytes of the MAC address.
        const BYTE last = P(static_cast<int>(c.needed - 1));
        // Scripted anew in every round, because the round before ended by removing the script.
        ReplyBytes(Positions(NETWORK_CONFIG_LEN));
        readAfresh();
        EXPECT_EQ(read, TRUE);
        EXPECT_EQ(page[c.needed - 1], last);

        // A failed read whose whole page came all the same.
        scanner->Faults().CheckConditionOn(0xE0, hopperError, 1);
        readAfresh();
        // The data did arrive, so the bytes alone would look like a good page. The bad status is
        // what clears the flag.
        EXPECT_EQ(page[c.needed - 1], last);
        EXPECT_EQ(read, FALSE);

        // A rewritten reply counts as whole: the cut needs the scanner's own.
        WireLog::Get().SetTamper(nullptr);
        // One byte short is the smallest cut that makes the page incomplete.
        scanner->Faults().ShortTransfer(c.needed - 1);
        readAfresh();
        EXPECT_EQ(read, FALSE);
        // The bytes that did come are not handed over either: the whole page reads as zeros, not
        // as a page with a missing end.
        EXPECT_EQ(Bytes(page, page + c.needed), Bytes(c.needed, 0));
    }
    // Gives back the reservation taken before the loop, which was held through all the rounds.
    ReleaseScanner(0, 0);
}

TEST_F(RwDecode, SettingsPages) {
    ScriptedMessages none;
    ReplyBytes(Positions(16));
    RunAll({
        {"GetDestinationSetting", [] { BYTE v = 0; ASSERT_EQ(GetDestinationSetting(0, 0, &v, 0), 1); EXPECT_EQ(v, P(0)); }},
        // 0xA0 is no paper size: a bad reply, refused with its box.
        {"GetDetectPaperSize", [&none] {
             none.Expect("An unexpected communication error occurred.", IDOK);
             // Starts at 0 and must still be 0 afterwards, since a refused reply writes nothing to
             // the output.
             BYTE v = 0;
             ASSERT_EQ(GetDetectPaperSize(0, 0, &v), 0);
             EXPECT_EQ(v, 0);
         }},
        {"GetBuzzerSetting", [] { BYTE v = 0; ASSERT_EQ(GetBuzzerSetting(0, 0, &v), 1); EXPECT_EQ(v, P(0)); }},
        {"GetShadingSource", [] { BYTE v = 0; ASSERT_EQ(GetShadingSource(0, 0, &v, 0), 1); EXPECT_EQ(v, P(0)); }},
        {"GetFeedSpeed", [] { WORD v = 0; ASSERT_EQ(GetFeedSpeed(0, 0, &v, 0), 1); EXPECT_EQ(v, P16(0)); }},
        {"GetSpecialSettings", [] {
             BYTE f[2] = {};
             ASSERT_EQ(GetSpecialSettings(0, 0, f, 0), 1);
             EXPECT_EQ(Bytes(f, f + 2), (Bytes{P(0), P(1)}));
         }},
        {"GetSpecialSettingsEx", [] {
             BYTE f[4] = {};
             ASSERT_EQ(GetSpecialSettingsEx(0, 0, f, 0), 1);
             EXPECT_EQ(Bytes(f, f + 4), (Bytes{P(0), P(1), P(2), P(3)}));
         }},
        {"GetDoubleFeedLength", [] { WORD v = 0; ASSERT_EQ(GetDoubleFeedLength(0, 0, &v), 1); EXPECT_EQ(v, P(0)); }},
        {"GetLcdSettings", [] {
             // Contrast and brightness are separate bytes, unlike the feed speed above, which
             // joins the same two positions into one word.
             BYTE contrast = 0, brightness = 0;
             ASSERT_EQ(GetLcdSettings(0, 0, &contrast, &brightness, 0), 1);
             EXPECT_EQ(contrast, P(0));
             EXPECT_EQ(brightness, P(1));
         }},
        {"GetOperatingSoundSetting: bit 0 only", [] {
             // The output starts with all bits set, and the reply 0xA0 has other bits set but bit
             // 0 clear. The 0 expected therefore shows that the rest of the byte is masked off.
             BYTE v = 0xFF;
             ASSERT_EQ(GetOperatingSoundSetting(0, 0, &v, 0), 1);
             EXPECT_EQ(v, 0);  // 0xA0
         }},
        {"GetSleepTimers", [] {
             // Both timers count as on because their minutes are not zero: 0xA1 for the sleep
             // timer, and 0xA2A3 for the power-off timer, which takes two bytes.
             int sleepOn = 0, powerOn = 0;
             BYTE sleepMin = 0;
             WORD powerMin = 0;
             ASSERT_EQ(GetSleepTimers(0, 0, &sleepOn, &sleepMin, &powerOn, &powerMin), 1);
             EXPECT_EQ(sleepOn, 1);
             EXPECT_EQ(sleepMin, P(1));
             EXPECT_EQ(powerOn, 1);
             EXPECT_EQ(powerMin, P16(2));
         }},
    });
}

TEST_F(RwDecode, SleepTimersDisabledGiveTheirDefaultMinutes) {
    ScriptedMessages none;
    // A timer is on when its minutes are not zero. In the first row bytes 2 and 3 give 0x0100, so
    // 256 minutes, although the low byte is 0. In the third row byte 0 is 0xFF and the sleep timer
    // is still off, so that byte does not decide. A timer that is off reports 15 or 30 minutes,
    // not 0.
    struct {
        Bytes reply;
        int sleepOn;
        BYTE sleepMin;
        int powerOn;
        WORD powerMin;
    } cases[] = {
        {{0, 0, 0x01, 0x00}, 0, 15, 1, 256},
        {{0, 20, 0, 0}, 1, 20, 0, 30},
        {{0xFF, 0, 0, 0}, 0, 15, 0, 30},
    };
    for (const auto& c : cases) {
        ReplyBytes(c.reply);
        // Minus one is neither on nor off, so the first call has to write both switches.
        int sleepOn = -1, powerOn = -1;
        BYTE sleepMin = 0;
        WORD powerMin = 0;
        ASSERT_EQ(GetSleepTimers(0, 0, &sleepOn, &sleepMin, &powerOn, &powerMin), 1);
        EXPECT_EQ(sleepOn, c.sleepOn);
        EXPECT_EQ(sleepMin, c.sleepMin);
        EXPECT_EQ(powerOn, c.powerOn);
        EXPECT_EQ(powerMin, c.powerMin);
        // The shorter read has to agree with the full one on the sleep half, with the default of
        // 15 minutes included.
        ASSERT_EQ(GetSleepTimer(0, 0, &sleepOn, &sleepMin), 1);
        EXPECT_EQ(sleepOn, c.sleepOn);
        EXPECT_EQ(sleepMin, c.sleepMin);
    }
}

TEST_F(RwDecode, CounterPages) {
    ScriptedMessages none;
    // The two counters are not neighbours: the system counter is at byte 0 and the flatbed counter
    // at byte 16.
    ReplyBytes(Positions(24));
    DWORD system = 0, flatbed = 0;
    ASSERT_EQ(GetCounters(0, 0, &system, &flatbed, 0), 1);
    EXPECT_EQ(system, P32(0));
    EXPECT_EQ(flatbed, P32(16));
    // Set back to 0 because the second read is expected to give the same number as the first.
    system = 0;
    ASSERT_EQ(GetSystemCounter(0, 0, &system, 0), 1);
    EXPECT_EQ(system, P32(0));

    // The cautions are timings a model keeps (up to 1000000): their high
    // bytes 0 and 0x0C-0x0E.
    Bytes rollers = Positions(24);
    // With the high bytes lowered, the cautions become 830123, 896687 and 964279, all under
    // 1000000. With the plain reply they would start at 0xA8 or above and the page would be
    // refused. The counts keep their large values, which shows that they are not limited in this
    // way.
    rollers[8] = rollers[12] = rollers[20] = 0;
    rollers[9] = 0x0C;
    rollers[13] = 0x0D;
    rollers[21] = 0x0E;
    ReplyBytes(rollers);
    ROLLER_COUNTERS r{};
    ASSERT_EQ(GetRollerCountersLong(0, 0, 37, &r, 0), 1);
    // The page keeps the two counts together and then the two cautions, at bytes 0, 4, 8 and 12.
    // The paper-feed pair follows at 16 and 20.
    EXPECT_EQ((std::vector<DWORD>{r.cleanCount, r.replaceCount, r.cleaningCycle, r.replacementCycle,
                                  r.paperFeedCount, r.paperFeedCycle}),
              (std::vector<DWORD>{P32(0), P32(4), 0x000CAAABu, 0x000DAEAFu, P32(16), 0x000EB6B7u}));

    // The two-roller read has no paper-feed values and sets both fields to 0. The 7 shows that it
    // clears them and does not just leave them.
    r.paperFeedCount = r.paperFeedCycle = 7;
    ASSERT_EQ(GetRollerCounters(0, 0, 1, &r, 0), 1);
    EXPECT_EQ(r.cleanCount, P32(0));
    EXPECT_EQ(r.replacementCycle, 0x000DAEAFu);
    EXPECT_EQ(r.paperFeedCount, 0u);
    EXPECT_EQ(r.paperFeedCycle, 0u);

    // Warning switches: byte 16 bit 0, byte 17 bit 0, byte 16 bit 1.
    Bytes page = Positions(18);
    // The same lowering of the cautions as above, here for a page of 18 bytes that ends with the
    // switches.
    page[8] = page[12] = 0;
    page[9] = 0x0C;
    page[13] = 0x0D;
    // Only bit 1 is set in byte 16, so the first switch is 0 and the third is 1. Byte 17 supplies
    // the second. Mixing up the two bits would give 1, 1, 0.
    page[16] = 0x02;
    page[17] = 0x01;
    ReplyBytes(page);
    r = ROLLER_COUNTERS{};
    // This read has no paper-feed count either, so the 7 must be replaced by 0.
    r.paperFeedCount = 7;
    ASSERT_EQ(GetRollerCountersWithFlags(0, 0, 62, &r, 0), 1);
    EXPECT_EQ(r.cleanCount, P32(0));
    EXPECT_EQ(r.paperFeedCount, 0u);
    EXPECT_EQ((std::vector<DWORD>(r.warningOff, r.warningOff + 3)), (std::vector<DWORD>{0, 1, 1}));
}

// A roller page with a caution above the limits of the scanner's model is a
// bad reply, refused as a short one is: nothing decoded, the communication
// error shown unless quiet. At the limit the caution is read. Clean and
// paper-feed timings end at 1000000, the replace timing at 2000000 on codes
// 57-61 and at 1000000 on the others.
TEST_F(RwDecode, ARollerCautionAboveTheModelsLimitIsABadReply) {
    // Names the function a row is read with. The first three fill a record, while Page hands over
    // the raw bytes, so the result has to be fetched differently below.
    enum class Read { Two, Long, Flags, Page };
    struct Row {
        const char* name;
        Read read;
        BYTE model;
        int at;  // the caution's offset in the page
        DWORD limit;
    };
    // The replace rows stand on both sides of the range with the higher limit: 56 and 62 stop at
    // 1000000, 57 and 61 at 2000000. The clean caution of 57 and 58 stays at 1000000, so the
    // higher limit belongs to the roller as well as to the model.
    const Row rows[] = {
        {"two rollers, clean", Read::Two, 22, 8, 1000000},
        {"two rollers, replace", Read::Two, 22, 12, 1000000},
        {"three rollers, clean", Read::Long, 37, 8, 1000000},
        {"three rollers, replace", Read::Long, 37, 12, 1000000},
        {"three rollers, paper feed", Read::Long, 37, 20, 1000000},
        {"switches of 57, clean", Read::Flags, 57, 8, 1000000},
        {"switches of 57, replace", Read::Flags, 57, 12, 2000000},
        {"switches of 61, replace", Read::Flags, 61, 12, 2000000},
        {"switches of 62, replace", Read::Flags, 62, 12, 1000000},
        {"switches of 56, replace", Read::Flags, 56, 12, 1000000},
        {"caution page of 58, clean", Read::Page, 58, 8, 1000000},
        {"caution page of 58, replace", Read::Page, 58, 12, 2000000},
        {"caution page of 62, replace", Read::Page, 62, 12, 1000000},
    };
    for (const Row& row : rows) {
        // The limit itself and the next number, so the test pins the exact border: 2000000 is
        // taken on code 58 and 2000001 is not.
        for (const DWORD caution : {row.limit, row.limit + 1}) {
            for (const int quiet : {0, 1}) {
                SCOPED_TRACE(std::string(row.name) + " " + std::to_string(caution) + (quiet ? " quiet" : ""));
                const bool refused = caution > row.limit;
                ScriptedMessages boxes;
                // Boxes are allowed in all runs and counted afterwards. This way one piece of code
                // serves both the runs that show a box and those that must not.
                boxes.AllowAny(IDOK);
                // Counts and cautions distinct in every byte, every caution
                // but the one tried within every limit.
                Bytes page = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x00, 0x09, 0x0A, 0x0B,
                              0x00, 0x0C, 0x0D, 0x0E, 0x0F, 0x10, 0x11, 0x12, 0x00, 0x0B, 0x14, 0x15};
                // Overwrites the one caution under test. The others stay at 592395, 789774 or
                // 726037, below the lowest limit, so a refusal can be put down to this value
                // alone.
                be::Put32(page.data() + row.at, caution);
                ReplyBytes(page);
                ROLLER_COUNTERS r{};
                // A refused page must leave these at 7. The raw buffer starts at 0 instead, and
                // both are compared with their own starting value below.
                r.cleaningCycle = r.replacementCycle = r.paperFeedCycle = 7;
                BYTE raw[18] = {};
                int result = -1;
                switch (row.read) {
                case Read::Two: result = GetRollerCounters(0, 0, row.model, &r, quiet); break;
                case Read::Long: result = GetRollerCountersLong(0, 0, row.model, &r, quiet); break;
                case Read::Flags: result = GetRollerCountersWithFlags(0, 0, row.model, &r, quiet); break;
                case Read::Page: result = GetRollerCautionPage(0, 0, row.model, raw, quiet); break;
                }
                EXPECT_EQ(result, refused ? 0 : 1);
                // Quiet takes away the box and not the refusal: the result is 0 in both runs.
                EXPECT_EQ(boxes.shown().size(), refused && !quiet ? 1u : 0u);
                // Fetches the value from where the row's read puts it: for the raw page from its
                // own offset, otherwise from the field that belongs to offset 8, 12 or 20.
                const DWORD taken = row.read == Read::Page ? be::Get32(raw + row.at)
                                    : row.at == 8          ? r.cleaningCycle
                                    : row.at == 12         ? r.replacementCycle
                                                           : r.paperFeedCycle;
                const DWORD untouched = row.read == Read::Page ? 0 : 7;
                EXPECT_EQ(taken, refused ? untouched : caution);
            }
        }
    }
}

TEST_F(RwDecode, SensorAndLevelPages) {
    ScriptedMessages none;
    ReplyBytes(Positions(64));
    // Shared by the sensor reads that follow and large enough for the longest of them, 24 words.
    // It is not cleared in between, so a slot still holds what the read before put there.
    WORD w[24] = {};
    ASSERT_EQ(GetSensorLevels18(0, 0, w), 1);
    EXPECT_EQ(std::vector<WORD>(w, w + 6), (std::vector<WORD>{P16(0), P16(2), P16(4), P16(6), P16(8), P16(10)}));
    // The first slot has to be written as 0, since the read before left 0xA0A1 in it. The second
    // is a full word, while the last two are single bytes widened.
    ASSERT_EQ(GetSensorLevels10(0, 0, w), 1);
    EXPECT_EQ(std::vector<WORD>(w, w + 4), (std::vector<WORD>{0, P16(2), P(6), P(8)}));
    ASSERT_EQ(GetSensorLevels50(0, 0, w), 1);
    EXPECT_EQ(std::vector<WORD>(w, w + 4), Ps({34, 36, 37, 38}));
    // Three groups of eight that start 18 bytes apart. Within a group the order is 0, 2, 1, 3, 4,
    // 7, 5, 6, so the second group begins 18, 20, 19.
    ASSERT_EQ(GetSensorLevels54(0, 0, w), 1);
    EXPECT_EQ(std::vector<WORD>(w, w + 24), Ps({0, 2, 1, 3, 4, 7, 5, 6, 18, 20, 19, 21, 22, 25, 23, 24,
                                                36, 38, 37, 39, 40, 43, 41, 42}));
    // Four groups of six with the offsets 2, 4, 3, 8, 7, 10, counted from 10, 20, 30 and then 0.
    // The group that comes first in the page therefore ends up last in the output.
    ASSERT_EQ(GetSensorLevels44(0, 0, w), 1);
    EXPECT_EQ(std::vector<WORD>(w, w + 24), Ps({12, 14, 13, 18, 17, 20, 22, 24, 23, 28, 27, 30,
                                                32, 34, 33, 38, 37, 40, 2, 4, 3, 8, 7, 10}));
    // The first two groups of the 24-word read above, in the same order.
    ASSERT_EQ(GetSensorLevels36(0, 0, w), 1);
    EXPECT_EQ(std::vector<WORD>(w, w + 16), Ps({0, 2, 1, 3, 4, 7, 5, 6, 18, 20, 19, 21, 22, 25, 23, 24}));
    ASSERT_EQ(GetSensorLevels50B(0, 0, w), 1);
    EXPECT_EQ(std::vector<WORD>(w, w + 6), Ps({0, 2, 4, 18, 20, 22}));
    WORD w19[19] = {};
    ASSERT_EQ(GetSensorLevels36B(0, 0, w19), 1);
    // The first slot is 0 and takes nothing from the page. The other 18 come from bytes 2 to 10
    // and 12 to 20, so bytes 0, 1 and 11 are passed over.
    std::vector<WORD> expected36B{0};
    for (WORD v : Ps({2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 13, 14, 15, 16, 17, 18, 19, 20})) expected36B.push_back(v);
    EXPECT_EQ(std::vector<WORD>(w19, w19 + 19), expected36B);

    // Used by three reads of growing length: four, five and six bytes. What a longer read adds at
    // the end was not there before.
    BYTE s[6] = {};
    ASSERT_EQ(GetSensorStatus(0, 0, s, 0), 1);
    EXPECT_EQ(Bytes(s, s + 4), (Bytes{P(0), P(1), P(2), P(3)}));
    ASSERT_EQ(GetSensorStatusMaint(0, 0, s, 0), 1);
    EXPECT_EQ(Bytes(s, s + 5), (Bytes{P(0), P(1), P(2), P(3), P(4)}));
    ASSERT_EQ(GetSensorStatusEx(0, 0, s, 0), 1);
    EXPECT_EQ(Bytes(s, s + 6), (Bytes{P(0), P(1), P(2), P(3), P(4), P(5)}));

    BYTE g[12] = {};
    ASSERT_EQ(GetGainLevels(0, 0, g), 1);
    // The first two bytes are swapped and the remaining four are reversed.
    EXPECT_EQ(Bytes(g, g + 6), (Bytes{P(1), P(0), P(5), P(4), P(3), P(2)}));
    BYTE gain1 = 0, gain2 = 0;
    ASSERT_EQ(GetGainPair(0, 0, &gain1, &gain2), 1);
    EXPECT_EQ(gain1, P(4));
    EXPECT_EQ(gain2, P(0));
    // Cleared because the shorter read has to give the same two values, and leftovers would look
    // like a success.
    gain1 = gain2 = 0;
    ASSERT_EQ(GetGainPairShort(0, 0, &gain1, &gain2), 1);
    EXPECT_EQ(gain1, P(4));
    EXPECT_EQ(gain2, P(0));
    BYTE leds[8] = {};
    // Code 45 has just two levels, at bytes 0 and 4, and they are repeated to fill the eight
    // slots. Code 62 supplies eight levels of its own, taken in order.
    ASSERT_EQ(GetLedLevels(0, 0, 45, leds), 1);
    EXPECT_EQ(Bytes(leds, leds + 8), (Bytes{P(0), P(4), P(0), P(4), P(0), P(4), P(0), P(4)}));
    ASSERT_EQ(GetLedLevels(0, 0, 62, leds), 1);
    EXPECT_EQ(Bytes(leds, leds + 8), (Bytes{P(0), P(1), P(2), P(3), P(4), P(5), P(6), P(7)}));

    WORD peaks[8] = {};
    // The page holds two blocks of three words. The output alternates between them, beginning with
    // the later one: words at 6 and 0, then 8 and 2, then 10 and 4.
    ASSERT_EQ(GetGainPeaks(0, 0, peaks), 1);
    EXPECT_EQ(std::vector<WORD>(peaks, peaks + 6), (std::vector<WORD>{P16(6), P16(0), P16(8), P16(2), P16(10), P16(4)}));
    // In each half of four words the two middle ones change places: 0, 4, 2, 6 and then 8, 12, 10,
    // 14.
    ASSERT_EQ(GetLedPeaks(0, 0, peaks), 1);
    EXPECT_EQ(std::vector<WORD>(peaks, peaks + 8),
              (std::vector<WORD>{P16(0), P16(4), P16(2), P16(6), P16(8), P16(12), P16(10), P16(14)}));

    BYTE settings[5] = {};
    // The three-byte page has no flag, so the read must replace this 0x77 with 0.
    BYTE flag = 0x77;
    ASSERT_EQ(GetDoubleFeedSettings3(0, 0, settings, &flag), 1);
    EXPECT_EQ(Bytes(settings, settings + 3), (Bytes{P(0), P(1), P(2)}));
    EXPECT_EQ(flag, 0);
    // On code 13 the flag is byte 3 of the page. On code 42 the same call sets it to 0, and since
    // the flag still holds 0xA3 from here, that shows as a change.
    ASSERT_EQ(GetDoubleFeedSettings3Ex(0, 0, 13, 0, settings, &flag), 1);
    EXPECT_EQ(flag, P(3));
    ASSERT_EQ(GetDoubleFeedSettings3Ex(0, 0, 42, 0, settings, &flag), 1);
    EXPECT_EQ(flag, 0);
    ASSERT_EQ(GetDoubleFeedSettings5(0, 0, settings), 1);
    EXPECT_EQ(Bytes(settings, settings + 5), (Bytes{P(0), P(1), P(2), P(3), P(4)}));
    BYTE one = 0;
    ASSERT_EQ(GetDoubleFeedSetting1(0, 0, &one, &flag), 1);
    EXPECT_EQ(one, P(0));
    EXPECT_EQ(flag, P(1));
    WORD l[5] = {};
    // The first two outputs are swapped against the page, word 2 before word 0. The five-level
    // read below does the same and then goes on in page order.
    ASSERT_EQ(GetDoubleFeedLevels3(0, 0, l, l + 1, l + 2), 1);
    EXPECT_EQ(std::vector<WORD>(l, l + 3), (std::vector<WORD>{P16(2), P16(0), P16(4)}));
    ASSERT_EQ(GetDoubleFeedLevels5(0, 0, l, l + 1, l + 2, l + 3, l + 4), 1);
    EXPECT_EQ(std::vector<WORD>(l, l + 5), (std::vector<WORD>{P16(2), P16(0), P16(4), P16(6), P16(8)}));
    ASSERT_EQ(GetDoubleFeedLevel(0, 0, l), 1);
    EXPECT_EQ(l[0], P16(0));

    BYTE c1 = 0, c2 = 0;
    ASSERT_EQ(GetSlipDetectCounters(0, 0, &c1, &c2), 1);
    EXPECT_EQ(c1, P(0));
    EXPECT_EQ(c2, P(1));
    WORD level = 0;
    ASSERT_EQ(GetRollerPressureLevel(0, 0, &level), 1);
    EXPECT_EQ(level, P16(0));
    BYTE bent[6] = {};
    // Reversed from end to end: the first output is byte 5 and the last is byte 0.
    ASSERT_EQ(GetBentPaperSensorLevels(0, 0, bent, bent + 1, bent + 2, bent + 3, bent + 4, bent + 5), 1);
    EXPECT_EQ(Bytes(bent, bent + 6), (Bytes{P(5), P(4), P(3), P(2), P(1), P(0)}));
    BYTE extra = 0;
    ASSERT_EQ(GetExtraSensorStatus(0, 0, &extra, 0), 1);
    EXPECT_EQ(extra, P(0));
    ASSERT_EQ(GetReadLength(0, 0, &level), 1);
    EXPECT_EQ(level, P16(0));
    WORD o[3] = {};
    ASSERT_EQ(GetReadOffsets(0, 0, o, o + 1, o + 2, 0), 1);
    EXPECT_EQ(std::vector<WORD>(o, o + 3), (std::vector<WORD>{P16(0), P16(2), P16(4)}));
    BYTE platen[2] = {};
    ASSERT_EQ(GetPlatenPositions(0, 0, platen), 1);
    EXPECT_EQ(Bytes(platen, platen + 2), (Bytes{P(0), P(1)}));
    int present = 0;
    ASSERT_EQ(GetShadingDataPresent(0, 0, &present), 1);
    // The byte is handed over as it came, 0xA0, and not reduced to 0 or 1.
    EXPECT_EQ(present, P(0));
    BYTE resolution = 0;
    ASSERT_EQ(GetShadingResolution(0, 0, &resolution), 1);
    EXPECT_EQ(resolution, P(0));
}

// A null record: the TEST UNIT READY goes out, the read does not.
TEST_F(RwDecode, NullRecordsReadNothing) {
    ScriptedMessages none;
    EXPECT_EQ(GetPlatenPositions(0, 0, nullptr), 0);
    EXPECT_EQ(GetShadingDataPresent(0, 0, nullptr), 0);
    // One readiness check for each of the two calls and no read command 0xE0 after it.
    EXPECT_EQ(Opcodes(), (std::vector<BYTE>{0x00, 0x00}));
    WireLog::Get().Clear();
    EXPECT_EQ(GetSleepRangeKind(nullptr), 0);  // after the read
    // Here the order is the other way round: the read goes out first, and the null is noticed when
    // the answer has to be stored.
    EXPECT_EQ(Opcodes(), (std::vector<BYTE>{0xE0}));
}

// The devices the connection library finds.
TEST_F(RwDecode, CountConnectedDevicesCountsWhatTheLibraryFinds) {
    // The fixture itself comes with one scanner, so the count starts at 1 and not at 0.
    EXPECT_EQ(CountConnectedDevices(), 1);
    AddScanner(13);
    EXPECT_EQ(CountConnectedDevices(), 2);
}

// Adjustment values: signed tenths in the model's layout; fields the layout
// does not carry keep their values.
TEST_F(RwDecode, AdjustValuesByLayout) {
    ScriptedMessages none;
    // Byte i = i + 1 (value (i + 1) / 10), but the bytes that some layout
    // reads as a width (5, 6, 8, 9) negative and byte 11, a frequency code
    // to some, 0x04: each within its limits whichever layout reads it.
    Bytes reply(24);
    for (int i = 0; i < 24; ++i) reply[i] = static_cast<BYTE>(i + 1);
    // Byte 5 becomes -6, so 0xFA and a width of -0.6.
    for (int at : {5, 6, 8, 9}) reply[at] = static_cast<BYTE>(-(at + 1));
    reply[11] = 0x04;
    ReplyBytes(reply);
    using V = ADJUST_VALUE_SET;
    // Neither mark can come from the reply: a signed byte in tenths ends at 12.7, and 0x99 is not
    // among the bytes written above. A field that still shows its mark was therefore not touched.
    constexpr double kKept = 99.0;
    constexpr BYTE kKeptByte = 0x99;
    // Lists just the fields that a model's page carries. A field that is not listed is expected to
    // keep its mark, so leaving one out of a row is itself a check.
    struct Layout {
        int model;
        int paperEnd;
        std::vector<std::pair<int, int>> values;   // {value, reply byte}
        std::vector<std::pair<int, int>> options;  // {option, reply byte}
    } layouts[] = {
        {12, 0, {{V::FrontH, 0}, {V::FrontV, 1}, {V::BackH, 2}, {V::BackV, 3}, {V::PaperLength, 4},
                 {V::FlatbedLength, 5}, {V::FlatbedH, 6}, {V::FlatbedV, 7}},
         {{V::DfCentre, 10}, {V::DfFrequency, 11}}},
        {37, 0, {{V::FrontH, 0}, {V::FrontV, 1}, {V::BackH, 2}, {V::BackV, 3}, {V::PaperLength, 4},
                 {V::FrontWidth, 5}, {V::BackWidth, 6}, {V::PaperEnd, 7}}, {}},
        {50, 0, {{V::FrontH, 0}, {V::FrontV, 1}, {V::BackH, 2}, {V::BackV, 3}, {V::PaperLength, 4},
                 {V::FrontWidth, 5}, {V::BackWidth, 6}, {V::PaperEnd, 7}}, {{V::DfCentre, 8}}},
        {84, 0, {{V::FrontH, 0}, {V::FrontV, 1}, {V::BackH, 2}, {V::BackV, 3}, {V::PaperLength, 4},
                 {V::FlatbedLength, 5}, {V::FlatbedH, 6}, {V::FlatbedV, 7}, {V::FrontWidth, 8},
                 {V::BackWidth, 9}, {V::PaperEnd, 12}},
         {{V::DfCentre, 10}, {V::DfLeft, 13}, {V::DfRight, 14}, {V::DfLeft2, 16}, {V::DfRight2, 17}}},
        {13, 1, {{V::FrontH, 0}, {V::FrontV, 1}, {V::BackH, 2}, {V::BackV, 3}, {V::PaperLength, 4},
                 {V::FlatbedLength, 5}, {V::FlatbedH, 6}, {V::FlatbedV, 7}, {V::PaperEnd, 8}},
         {{V::DfCentre, 10}, {V::DfFrequency, 11}, {V::DfLeft, 12}, {V::DfRight, 14}}},
        // code 13 without the paper-end flag leaves the paper end as it was
        {13, 0, {{V::FrontH, 0}, {V::FrontV, 1}, {V::BackH, 2}, {V::BackV, 3}, {V::PaperLength, 4},
                 {V::FlatbedLength, 5}, {V::FlatbedH, 6}, {V::FlatbedV, 7}},
         {{V::DfCentre, 10}, {V::DfFrequency, 11}, {V::DfLeft, 12}, {V::DfRight, 14}}},
        {19, 1, {{V::FrontH, 0}, {V::FrontV, 1}, {V::BackH, 2}, {V::BackV, 3}, {V::PaperLength, 4}},
         {{V::DfCentre, 10}, {V::DfLeft, 12}, {V::DfRight, 14}}},
        {23, 0, {{V::FrontH, 0}, {V::FrontV, 1}, {V::BackH, 2}, {V::BackV, 3}, {V::PaperLength, 4},
                 {V::FrontWidth, 8}, {V::BackWidth, 9}, {V::PaperEnd, 12}}, {{V::DfCentre, 10}}},
        {8, 0, {{V::FrontH, 0}, {V::FrontV, 1}, {V::BackH, 2}, {V::BackV, 3}, {V::PaperLength, 4}},
         {{V::DfCentre, 5}}},
        {1, 0, {{V::FrontH, 0}, {V::FrontV, 1}, {V::BackH, 2}, {V::BackV, 3}, {V::PaperLength, 4}}, {}},
    };
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.model);
        V v{};
        std::fill(std::begin(v.values), std::end(v.values), kKept);
        std::fill(std::begin(v.options), std::end(v.options), kKeptByte);
        // The paper-end flag matters for code 13, which appears with it and without it. Code 19 is
        // also called with the flag, and yet its paper end stays as it was.
        ASSERT_EQ(GetAdjustValues(0, 0, static_cast<BYTE>(layout.model), layout.paperEnd, &v, 0), 1);
        V expected{};
        std::fill(std::begin(expected.values), std::end(expected.values), kKept);
        std::fill(std::begin(expected.options), std::end(expected.options), kKeptByte);
        // The byte is read as signed before it is scaled: 0xFA gives -0.6 and not 25.0. The
        // options below are copied as plain bytes without scaling.
        for (auto [value, at] : layout.values) expected.values[value] = static_cast<signed char>(reply[at]) * 0.1;
        for (auto [option, at] : layout.options) expected.options[option] = reply[at];
        for (int i = 0; i < V::ValueCount; ++i) EXPECT_DOUBLE_EQ(v.values[i], expected.values[i]) << "value " << i;
        for (int i = 0; i < V::OptionCount; ++i) EXPECT_EQ(v.options[i], expected.options[i]) << "option " << i;
    }
    // Signed: 0xFF is -0.1, 0x9C is -10.0, 0x64 is 10.0.
    ReplyBytes({0xFF, 0x9C, 0x64, 0, 0, 0, 0, 0});
    V v{};
    // Model 1 has the shortest layout, so the eight bytes of this reply are enough.
    ASSERT_EQ(GetAdjustValues(0, 0, 1, 0, &v, 0), 1);
    EXPECT_DOUBLE_EQ(v.values[V::FrontH], -0.1);
    EXPECT_DOUBLE_EQ(v.values[V::FrontV], -10.0);
    EXPECT_DOUBLE_EQ(v.values[V::BackH], 10.0);
}

// The page is read to be written back: one value one step past its
// model's limits (the position dialog's), the rest sound, is a bad reply
// refused as a short one is, the record left as it was; at the limit it is
// taken. A frequency code must be one of the three- or nine-step list.
TEST_F(RwDecode, AdjustValuesPastTheirModelsLimitsAreRefused) {
    using V = ADJUST_VALUE_SET;
    // Sound for every layout: positions small, the width bytes negative, a
    // frequency code at 11.
    const Bytes sound = {0x01, 0x02, 0x03, 0x04, 0x05, 0xFA, 0xF9, 0x08, 0xF7, 0xF6, 0x0B, 0x01,
                         0x0D, 0x0E, 0x0F, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18};
    // A row changes one byte of the sound page and says whether the model still takes the page.
    struct Row {
        const char* name;
        int model;
        std::size_t at;
        BYTE byte;
        bool taken;
    };
    // The bytes are signed tenths: 0x46 is 70 and so 7.0, 0xD8 is -40 and so -4.0. Widths run from
    // -3.0 to 0, so 0xE2 passes and 0xE1 does not. Horizontal positions depend on the model: 7.1
    // is too much for 37, while 40 takes 10.0. The frequency codes are checked against a list,
    // where 0xFC and 0x04 are found and 0xFB and 0x05 are not.
    const Row rows[] = {
        {"37 front horizontal 7.0", 37, 0, 0x46, true},      {"37 front horizontal 7.1", 37, 0, 0x47, false},
        {"39 back horizontal -4.0", 39, 2, 0xD8, true},      {"39 back horizontal -4.1", 39, 2, 0xD7, false},
        {"40 front horizontal 10.0", 40, 0, 0x64, true},     {"40 front horizontal 10.1", 40, 0, 0x65, false},
        {"1 length -10.0", 1, 4, 0x9C, true},                {"1 length -10.1", 1, 4, 0x9B, false},
        {"62 flatbed vertical 10.1", 62, 7, 0x65, false},    {"13 flatbed length -10.1", 13, 5, 0x9B, false},
        {"37 back width 0", 37, 6, 0x00, true},              {"37 back width 0.1", 37, 6, 0x01, false},
        {"23 front width -3.0", 23, 8, 0xE2, true},          {"23 front width -3.1", 23, 8, 0xE1, false},
        {"84 back width 0.1", 84, 9, 0x01, false},           {"84 paper end 10.0", 84, 12, 0x64, true},
        {"84 paper end 10.1", 84, 12, 0x65, false},          {"50 paper end -10.1", 50, 7, 0x9B, false},
        {"13 paper end 10.1 with the flag", 13, 8, 0x65, false},
        {"12 frequency 0xFC", 12, 11, 0xFC, true},           {"12 frequency 0x04", 12, 11, 0x04, true},
        {"12 frequency 0xFB", 12, 11, 0xFB, false},          {"29 frequency 0x05", 29, 11, 0x05, false},
        // bytes the layout does not read are not judged
        {"19 byte 11", 19, 11, 0x7F, true},                  {"84 byte 11", 84, 11, 0x7F, true},
        {"1 byte 5", 1, 5, 0x7F, true},                      {"8 centre level at 5", 8, 5, 0x7F, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Copied afresh for each row, so the byte spoilt by the row before is sound again.
        Bytes reply = sound;
        reply[row.at] = row.byte;
        ReplyBytes(reply);
        ScriptedMessages messages;
        // Expected just for the refused rows. The check that nothing is pending then proves that
        // the box was really shown.
        if (!row.taken) messages.Expect("unexpected communication error");
        V v{};
        std::fill(std::begin(v.values), std::end(v.values), 99.0);
        // The paper-end flag is 1 in all rows. Code 13 needs it, or its byte 8 would not be judged
        // and 10.1 would pass.
        EXPECT_EQ(GetAdjustValues(0, 0, static_cast<BYTE>(row.model), 1, &v, 0), row.taken ? 1 : 0);
        EXPECT_EQ(messages.pending(), 0u);
        // The held length is nonzero only after a page was taken, so it tells a record that was
        // filled from the scanner from one that was not.
        EXPECT_EQ(v.heldLength != 0, row.taken);
        if (!row.taken) {
            for (double value : v.values) EXPECT_EQ(value, 99.0);
        }
    }
}

// Test-mode settings: the code conversions of the long and short page.
TEST_F(RwDecode, TestModeSettingsConvertTheirCodes) {
    ScriptedMessages none;
    // Shared by all the cases. Its model code is changed before each read, because the same byte
    // can mean different things on different models.
    CScannerInfo info;
    struct Case {
        const char* name;
        int model;
        bool longPage;
        Bytes page;
        std::function<void(const CTestModeSettings&)> check;
    } cases[] = {
        {"long, list P1", 62, true,
         {0x80, 3, 0x01, 0x2C, 0x98, 16, 15, 1, 0xFE, 1, 2, 0x11, 1, 20, 0x01, 0xF4, 19, 0xFE},
         [](const CTestModeSettings& s) {
             // The page in order: byte 1 is the mode, bytes 2 and 3 the resolution (0x012C is
             // 300), then image type, speed, paper and length control. Byte 8 packs several
             // switches. Bytes 14 and 15 are the time, 0x01F4 or 500.
             EXPECT_EQ(s.testMode, 3);
             EXPECT_EQ(s.resolution, 300);
             EXPECT_EQ(s.imageType, 5);  // 0x98
             EXPECT_EQ(s.feedingSpeed, 16);  // Slow
             EXPECT_EQ(s.paperSize, 1);  // Legal
             EXPECT_EQ(s.lengthControl, 1);
             EXPECT_EQ(s.doubleFeedDetect, 2);  // 0xFE: bits 0-1
             EXPECT_EQ(s.stapleDetect, 3);
             EXPECT_EQ(s.outputControl, 1);
             EXPECT_EQ(s.backgroundColour, 1);    // 62 reads bit 7
             EXPECT_EQ(s.mechanicalDeskewOff, 0); // 62 does not read bit 6
             EXPECT_EQ(s.thinPaperMode, 0);
             EXPECT_EQ(s.lightingSide, 1);
             EXPECT_EQ(s.lightColour, 2);
             EXPECT_EQ(s.imprinterFlags, 0x11);
             EXPECT_EQ(s.startStopEnabled, 1);
             EXPECT_EQ(s.startStopMm, 20);
             EXPECT_EQ(s.startStopMsec, 500);
             EXPECT_EQ(s.multiStreamResolution, 2);  // 19
             EXPECT_EQ(s.jamNoise, 2);               // 0xFE & 3
         }},
        {"long, list P2, paper code 3 is A3", 13, true,
         {0, 1, 0, 200, 24, 0, 3, 0, 0x60, 0, 0, 0, 0, 0, 0, 0, 17, 0},
         [](const CTestModeSettings& s) {
             // Byte 8 is 0x60, so bits 5 and 6 are both set, and still both switches stay 0: code
             // 13 reads neither. The last case sends the same byte to code 57.
             EXPECT_EQ(s.imageType, 3);
             EXPECT_EQ(s.paperSize, 2);  // A3 in the eleven-entry list
             EXPECT_EQ(s.thinPaperMode, 0);
             EXPECT_EQ(s.mechanicalDeskewOff, 0);
             EXPECT_EQ(s.multiStreamResolution, 0);  // 17
         }},
        {"long, code 57 reads the deskew bit, 55 the thin-paper bit", 57, true,
         {0, 1, 0, 200, 136, 0, 16, 0, 0x60, 0, 0, 0, 0, 0, 0, 0, 20, 0},
         [](const CTestModeSettings& s) {
             EXPECT_EQ(s.imageType, 4);
             EXPECT_EQ(s.paperSize, 10);  // minimum, list P2
             EXPECT_EQ(s.mechanicalDeskewOff, 1);
             EXPECT_EQ(s.thinPaperMode, 0);
             // The rate is the byte less 17: 20 gives 3 here, 19 gave 2 and 17 gave 0 in the cases
             // above.
             EXPECT_EQ(s.multiStreamResolution, 3);
         }},
        {"short: 4 is 16-level gray", 1, false,
         {0, 2, 0x00, 0x96, 4, 0, 4, 1, 0x02, 0, 1, 0x10, 0, 5, 0x00, 0x32},
         [](const CTestModeSettings& s) {
             // The numbers of the short page belong to its own lists: image type 4 becomes entry 1
             // and paper code 4 becomes entry 2. The time is 0x0032, so 50.
             EXPECT_EQ(s.testMode, 2);
             EXPECT_EQ(s.imageType, 1);
             EXPECT_EQ(s.paperSize, 2);  // A4, list P1
             EXPECT_EQ(s.doubleFeedDetect, 2);  // the whole byte: on, with a stop
             EXPECT_EQ(s.imprinterFlags, 0x10);
             EXPECT_EQ(s.startStopMsec, 50);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        info.modelCode = static_cast<BYTE>(c.model);
        CTestModeSettings settings(&info);
        // Nine is no value that these two fields can get from a page, so it shows afterwards
        // whether they were written.
        settings.multiStreamResolution = 9;
        settings.jamNoise = 9;
        ReplyBytes(c.page);
        ASSERT_EQ(c.longPage ? GetTestModeSettingsLong(0, 0, &settings) : GetTestModeSettingsShort(0, 0, &settings), 1);
        c.check(settings);
        if (!c.longPage) {
            EXPECT_EQ(settings.multiStreamResolution, 9);  // the short page has none
            EXPECT_EQ(settings.jamNoise, 9);
        }
    }
}

// A test-mode page whose image type, paper size, length control, side or
// multi-stream rate is none the page knows is a bad reply, refused as a
// short one is: the record keeps what it held, so that the feed test does
// not write a default over the scanner's conditions. Each row spoils one
// byte of a page that is read whole otherwise.
TEST_F(RwDecode, ATestModePageWithAnUnknownCodeIsABadReply) {
    CScannerInfo info;
    // Both pages carry 0x012C, a resolution of 300, which the test uses to see whether the page
    // was taken. All the other codes are ones that the models below accept.
    const Bytes longPage{0, 1, 0x01, 0x2C, 8, 16, 5, 0, 0x02, 1, 2, 0, 0, 25, 0x00, 0xFA, 19, 0};
    const Bytes shortPage{0, 1, 0x01, 0x2C, 8, 1, 5, 0, 0, 1, 2, 0, 0, 25, 0x00, 0xFA};
    // Some of the spoiling values are good elsewhere: paper code 3 is read on code 13 but refused
    // on 62, and image type 136 is read from a long page but refused on a short one. A code is
    // therefore judged by the list of its own page and model.
    struct Row {
        const char* name;
        int model;
        std::size_t at;
        BYTE value;
    } rows[] = {
        {"long, image type 0", 13, 4, 0},         {"long, image type 2", 62, 4, 2},
        {"short, image type 136", 1, 4, 136},     {"long P2, paper code 0", 13, 6, 0},
        {"long P1, paper code 3 (A3)", 62, 6, 3}, {"short, paper code 12 (B4)", 1, 6, 12},
        {"long, length control 2", 13, 7, 2},     {"short, length control 2", 1, 7, 2},
        {"long, side 2", 57, 9, 2},               {"short, side 2", 1, 9, 2},
        {"long, multi-stream 16", 13, 16, 16},    {"long, multi-stream 21", 62, 16, 21},
        {"short, double feed 3", 1, 8, 3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        info.modelCode = static_cast<BYTE>(row.model);
        // Model 1 is the one model in these rows that uses the short page.
        const bool isLong = row.model != 1;
        // The unspoilt page is read first on the same model. Its success shows that the refusal in
        // the second run comes from the one changed byte.
        for (const bool spoilt : {false, true}) {
            ScriptedMessages boxes;
            boxes.AllowAny(IDOK);
            Bytes page = isLong ? longPage : shortPage;
            if (spoilt) page[row.at] = row.value;
            ReplyBytes(page);
            CTestModeSettings settings(&info);
            // The 77 stands for what the record held. A refused page must keep it, and a good one
            // replaces it with 300.
            settings.resolution = 77;
            const int result =
                isLong ? GetTestModeSettingsLong(0, 0, &settings) : GetTestModeSettingsShort(0, 0, &settings);
            EXPECT_EQ(result, spoilt ? 0 : 1);
            EXPECT_EQ(boxes.shown().size(), spoilt ? 1u : 0u);
            EXPECT_EQ(settings.resolution, spoilt ? 77 : 300);
        }
    }
}

// The feed test writes back what it read: a feeding speed or LED colour
// that the model's feed test does not offer would go back as another entry
// of its lists. Such a page is a bad reply, refused with the communication
// error and the record kept; the values the model offers are read. Normal
// (0) everywhere; Slow (16) on the slow models; Fast as 1 below code 12 and
// as 1 or 16 (the test writes 16) from 12 on; Normal only on 42 and 43;
// White, Red, Green and Blue (0-3) on every model.
TEST_F(RwDecode, ATestModePageWithASpeedOrColourTheModelDoesNotOfferIsABadReply) {
    CScannerInfo info;
    // The speed byte is 0 here, a speed that all models offer, so a row that tries a colour cannot
    // be refused for its speed.
    const Bytes longPage{0, 1, 0x01, 0x2C, 8, 0, 5, 0, 0x02, 1, 2, 0, 0, 25, 0x00, 0xFA, 19, 0};
    const Bytes shortPage{0, 1, 0x01, 0x2C, 8, 0, 5, 0, 0, 1, 2, 0, 0, 25, 0x00, 0xFA};
    constexpr std::size_t kSpeed = 5;
    constexpr std::size_t kColour = 10;
    // A row puts one value at the speed or colour offset and says whether the model's page is
    // still read.
    struct Row {
        const char* name;
        int model;
        std::size_t at;
        BYTE value;
        bool read;
    } rows[] = {
        {"slow 13, Slow", 13, kSpeed, 16, true},        {"slow 13, 1", 13, kSpeed, 1, false},
        {"slow 62, 2", 62, kSpeed, 2, false},           {"slow 40, Slow", 40, kSpeed, 16, true},
        {"slow 40, 1", 40, kSpeed, 1, false},           {"fast 37, 1", 37, kSpeed, 1, true},
        {"fast 37, 16", 37, kSpeed, 16, true},          {"fast 37, 2", 37, kSpeed, 2, false},
        {"fast 15, 16", 15, kSpeed, 16, true},          {"fast 1, Fast", 1, kSpeed, 1, true},
        {"fast 1, 16", 1, kSpeed, 16, false},           {"fast 11, 16", 11, kSpeed, 16, false},
        {"normal only 42, 0", 42, kSpeed, 0, true},     {"normal only 42, 1", 42, kSpeed, 1, false},
        {"normal only 43, 16", 43, kSpeed, 16, false},  {"long, Blue", 42, kColour, 3, true},
        {"long, colour 4", 42, kColour, 4, false},      {"long, colour 255", 62, kColour, 255, false},
        {"short, Blue", 1, kColour, 3, true},           {"short, colour 4", 1, kColour, 4, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        info.modelCode = static_cast<BYTE>(row.model);
        CTestModeSettings settings(&info);
        // Asked after the model code was set in the shared record, because the choice of page
        // depends on it.
        const bool isLong = settings.UsesLongPage() != 0;
        ScriptedMessages boxes;
        boxes.AllowAny(IDOK);
        Bytes page = isLong ? longPage : shortPage;
        page[row.at] = row.value;
        ReplyBytes(page);
        settings.resolution = 77;
        // Seven is neither a speed nor a colour that any model offers, so it cannot be mistaken
        // for a value read from the page.
        settings.feedingSpeed = 7;
        settings.lightColour = 7;
        const int result =
            isLong ? GetTestModeSettingsLong(0, 0, &settings) : GetTestModeSettingsShort(0, 0, &settings);
        EXPECT_EQ(result, row.read ? 1 : 0);
        EXPECT_EQ(boxes.shown().size(), row.read ? 0u : 1u);
        EXPECT_EQ(settings.resolution, row.read ? 300 : 77);
        // Looks at the field the row is about. An accepted value is held as it came: 16 on code 37
        // stays 16 and is not turned into 1.
        const int held = row.at == kSpeed ? settings.feedingSpeed : settings.lightColour;
        EXPECT_EQ(held, row.read ? row.value : 7);
    }
}

// Profiles from the emulated scanner: 8-bit samples widened, 16-bit ones
// assembled big-endian, always 10000 of them.
TEST_F(RwDecode, LineAndFocusProfilesFromTheScanner) {
    ScriptedMessages none;
    // Filled with ones, so an untouched sample or a high byte left behind would show.
    std::vector<WORD> samples(PROFILE_SAMPLES, 0xFFFF);
    ASSERT_EQ(ReadLineProfile(0, 0, samples.data(), 2, 0, 0, 1), 1);  // back, colour 2, wide
    // The expected ramp starts at 9000 and rises by 6. It passes the range of a word before the
    // end: sample 9999 would be 68994 and arrives as 3458, hence the cast.
    for (DWORD i : {0u, 1u, 4999u, 9999u})
        EXPECT_EQ(samples[i], static_cast<WORD>(i * 6 + 2 * 4000 + 1000)) << i;
    ASSERT_EQ(ReadLineProfile(0, 0, samples.data(), 1, 0, 1, 0), 1);  // front, colour 1, 8-bit
    // One step for every 40 samples from 50 on, so sample 40 is 51. The last would be 299 and
    // arrives as 43 in a single byte. The buffer still held the wide samples, so the high bytes
    // must have been cleared.
    for (DWORD i : {0u, 40u, 9999u}) EXPECT_EQ(samples[i], static_cast<BYTE>(i / 40 + 50)) << i;
    std::vector<BYTE> focus(PROFILE_SAMPLES, 0);
    ASSERT_EQ(ReadFocusProfile(0, 0, focus.data(), 0), 1);
    // The profile falls by one with each sample at its start: 220 at index 0 and 121 at index 99.
    EXPECT_EQ(focus[0], 220);
    EXPECT_EQ(focus[99], 121);
}

}  // namespace

}  // namespace decode_test
