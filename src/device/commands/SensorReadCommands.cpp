/*
 * Reads the scanner's status, sensor, gain, double-feed and profile pages and unpacks each into
 * the slot order the caller's record uses. The page functions hand ReadPage a page code, a prefix
 * and two lengths: the bytes to ask for and the bytes that must have arrived for the decoding that
 * follows. Data moves to the caller only after that verdict, so a failed read leaves the outputs
 * as they were; GetLedPeaks alone delivers zeros instead. The clock and the line and focus
 * profiles issue their own commands but go through the same ReadSucceeded check.
 */
#include "device/commands/SensorReadCommands.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "device/commands/CmdExecute.h"
#include "device/commands/CommandBuilders.h"
#include "device/commands/CommandConventions.h"
#include "platform/BigEndian.h"

namespace {

// What goes out ahead of the read. None is also passed by functions that have already sent TEST
// UNIT READY themselves, so that it does not go out twice.
enum class Prefix { None, TestUnitReady, Maintenance };

// The prefix, a zeroed buffer, the read and the verdict of its status and
// of its length: `needed` is the extent of the bytes the caller decodes.
int ReadPage(BYTE code, BYTE host, BYTE target, Prefix prefix, FailureStyle style, int quiet,
             BYTE* reply, DWORD length, DWORD needed, BYTE qualifier = 0) {
    // At most one of the two prefixes is sent. Nothing the prefix calls may report is looked at
    // here; the result rests on the read below alone.
    if (prefix == Prefix::TestUnitReady) TestUnitReadyFirst(host, target);
    if (prefix == Prefix::Maintenance) MaintenanceModeFirst(host, target);
    // The callers' arrays are uninitialised, so bytes that an accepted but shorter reply does not
    // deliver would otherwise be stack contents. `length` must not exceed the caller's array,
    // since it sizes both this clearing and the transfer.
    std::memset(reply, 0, length);
    const DWORD status = CmdVendorRead(code, host, target, reply, length, qualifier);
    // The check uses `needed`, not `length`, so a reply may lack a tail nobody decodes.
    // GetSensorLevels10 asks for 10 bytes, decodes nothing past byte 8 and passes 9. Whoever
    // changes the offsets a caller decodes must change its `needed` as well.
    return ReadSucceeded(status, needed, style, quiet);
}

// Slots taken from reply bytes at base + offsets, widened to 16 bits.
void TakeBytes(WORD*& slot, const BYTE* reply, DWORD base, std::initializer_list<DWORD> offsets) {
    // `slot` refers to the caller's own pointer, which ends one past the last slot filled, so the
    // next call carries on from there. The order of the offsets is the order of the slots.
    for (DWORD offset : offsets) *slot++ = reply[base + offset];
}

// GetDoubleFeedSettings3Ex asks this twice, for the length it requires and for the flag it takes.
// The two answers must agree, or the flag would come from a byte that was not required to arrive.
bool IsModel13or28or29(BYTE modelCode) {
    return modelCode == 13 || modelCode == 28 || modelCode == 29;
}

// The level page (0x43) whole, every byte of `length` (at most 12) required:
// a page written back must hold what the scanner held in every byte.
int ReadLevelPage(Prefix prefix, BYTE host, BYTE target, BYTE* block12, DWORD length) {
    BYTE reply[12];
    // Clamped first, because the same number then sizes the clearing, the transfer, the check and
    // the copy. With a length of 8, bytes 8 to 11 of the caller's block keep what they held.
    length = std::min<DWORD>(length, sizeof(reply));
    if (!ReadPage(0x43, host, target, prefix, FailureStyle::Reported, 0, reply, length, length)) return 0;
    if (block12 != nullptr) std::memcpy(block12, reply, length);
    return 1;
}

}  // namespace

// ---- Key and sensor status ----

int GetSensorStatus(BYTE host, BYTE target, BYTE* status4, int quiet) {
    BYTE reply[4];
    if (!ReadPage(0x32, host, target, Prefix::TestUnitReady, FailureStyle::QuietStrict, quiet,
                  reply, sizeof(reply), 4))
        return 0;
    if (status4 != nullptr) std::memcpy(status4, reply, 4);
    return 1;
}

// Page 0x32 again, but in maintenance mode. Six bytes are requested while the sixth is neither
// required nor delivered, so a five-byte reply passes.
int GetSensorStatusMaint(BYTE host, BYTE target, BYTE* status5, int quiet) {
    BYTE reply[6];
    if (!ReadPage(0x32, host, target, Prefix::Maintenance, FailureStyle::QuietStrict, quiet, reply,
                  sizeof(reply), 5))
        return 0;
    if (status5 != nullptr) std::memcpy(status5, reply, 5);
    return 1;
}

// Requests six bytes like the maintenance variant, but sends no prefix and needs the last byte
// too, so a five-byte reply that passes there is refused here.
int GetSensorStatusEx(BYTE host, BYTE target, BYTE* status6, int quiet) {
    BYTE reply[6];
    if (!ReadPage(0x32, host, target, Prefix::None, FailureStyle::QuietStrict, quiet, reply,
                  sizeof(reply), 6))
        return 0;
    if (status6 != nullptr) std::memcpy(status6, reply, 6);
    return 1;
}

int GetExtraSensorStatus(BYTE host, BYTE target, BYTE* status, int quiet) {
    BYTE reply[2];
    // Byte 1 is requested but not decoded, hence a required length of 1.
    if (!ReadPage(0x51, host, target, Prefix::TestUnitReady, FailureStyle::QuietStrict, quiet,
                  reply, sizeof(reply), 1))
        return 0;
    StoreOutput(status, reply[0]);
    return 1;
}

// ---- Sensor-level page ----

int GetSensorLevels18(BYTE host, BYTE target, WORD* levels6) {
    BYTE reply[18];
    // Six big-endian words occupy bytes 0 to 11, so 12 of the 18 bytes must arrive. A reply
    // starting 0x01 0x2C gives levels6[0] = 300.
    if (!ReadPage(0x33, host, target, Prefix::None, FailureStyle::Reported, 0, reply,
                  sizeof(reply), 12))
        return 0;
    if (levels6 != nullptr)
        for (int i = 0; i < 6; ++i) levels6[i] = be::Get16(reply + 2 * i);
    return 1;
}

int GetSensorLevels10(BYTE host, BYTE target, WORD* slots4) {
    BYTE reply[10];
    if (!ReadPage(0x33, host, target, Prefix::TestUnitReady, FailureStyle::Reported, 0, reply,
                  sizeof(reply), 9))
        return 0;
    if (slots4 != nullptr) {
        // Only bit 0 counts: 0x81 and 0x01 both give 1. Bytes 1 and 7 of this layout are passed
        // over.
        slots4[0] = reply[0] & 0x01;
        slots4[1] = be::Get16(reply + 2);
        slots4[2] = reply[6];
        slots4[3] = reply[8];
    }
    return 1;
}

int GetSensorLevels50(BYTE host, BYTE target, WORD* slots4) {
    BYTE reply[50];
    if (!ReadPage(0x33, host, target, Prefix::TestUnitReady, FailureStyle::Reported, 0, reply,
                  sizeof(reply), 39))
        return 0;
    // Offset 35 is skipped. Offset 38 is the last one used and sets the required length of 39.
    if (slots4 != nullptr) TakeBytes(slots4, reply, 0, {34, 36, 37, 38});
    return 1;
}

namespace {

// A group of eight levels of the 54- and 36-byte layouts.
void TakeGroupOfEight(WORD*& slot, const BYTE* reply, DWORD base) {
    // With base 18 the eight slots take bytes 18, 20, 19, 21, 22, 25, 23 and 24. The highest
    // offset is 7, and the required lengths of both callers count on that.
    TakeBytes(slot, reply, base, {0, 2, 1, 3, 4, 7, 5, 6});
}

}  // namespace

int GetSensorLevels54(BYTE host, BYTE target, WORD* slots24) {
    BYTE reply[54];
    // The last byte decoded is 36 + 7 = 43, so 44 of the 54 bytes are required. The loop below
    // advances the slots24 parameter itself by eight per group, so it no longer points to the
    // start of the array afterwards.
    if (!ReadPage(0x33, host, target, Prefix::TestUnitReady, FailureStyle::Reported, 0, reply,
                  sizeof(reply), 44))
        return 0;
    if (slots24 != nullptr)
        for (DWORD base : {0u, 18u, 36u}) TakeGroupOfEight(slots24, reply, base);
    return 1;
}

int GetSensorLevels44(BYTE host, BYTE target, WORD* slots24) {
    BYTE reply[44];
    if (!ReadPage(0x33, host, target, Prefix::None, FailureStyle::Reported, 0, reply,
                  sizeof(reply), 41))
        return 0;
    // The group at base 2 comes last although it is first in the page, so slots 18 to 23 hold
    // bytes 2, 4, 3, 8, 7 and 10. The last byte decoded is 32 + 8 = 40, which gives the required
    // 41.
    if (slots24 != nullptr)
        for (DWORD base : {12u, 22u, 32u, 2u}) TakeBytes(slots24, reply, base, {0, 2, 1, 6, 5, 8});
    return 1;
}

int GetSensorLevels36(BYTE host, BYTE target, WORD* slots16) {
    BYTE reply[36];
    // The second group ends at byte 18 + 7 = 25, hence 26.
    if (!ReadPage(0x33, host, target, Prefix::TestUnitReady, FailureStyle::Reported, 0, reply,
                  sizeof(reply), 26))
        return 0;
    if (slots16 != nullptr)
        for (DWORD base : {0u, 18u}) TakeGroupOfEight(slots16, reply, base);
    return 1;
}

int GetSensorLevels50B(BYTE host, BYTE target, WORD* slots6) {
    BYTE reply[50];
    if (!ReadPage(0x33, host, target, Prefix::TestUnitReady, FailureStyle::Reported, 0, reply,
                  sizeof(reply), 23))
        return 0;
    // Two runs of even offsets, 0 to 4 and 18 to 22; the bytes between them are ignored, and byte
    // 22 makes the required length 23.
    if (slots6 != nullptr) TakeBytes(slots6, reply, 0, {0, 2, 4, 18, 20, 22});
    return 1;
}

int GetSensorLevels36B(BYTE host, BYTE target, WORD* slots19) {
    BYTE reply[36];
    if (!ReadPage(0x33, host, target, Prefix::TestUnitReady, FailureStyle::Reported, 0, reply,
                  sizeof(reply), 21))
        return 0;
    if (slots19 != nullptr) {
        // Slot 0 is a single bit, slots 1 to 9 take bytes 2 to 10, and slots 10 to 18 take bytes
        // 12 to 20. Bytes 1 and 11 are left out.
        slots19[0] = reply[0] & 0x01;
        for (int i = 0; i < 9; ++i) slots19[1 + i] = reply[2 + i];
        for (int i = 0; i < 9; ++i) slots19[10 + i] = reply[12 + i];
    }
    return 1;
}

// ---- Gain and LED levels and peaks ----

int GetGainLevels(BYTE host, BYTE target, BYTE* gains6) {
    BYTE reply[12];
    if (!ReadPage(0x43, host, target, Prefix::TestUnitReady, FailureStyle::Reported, 0, reply,
                  sizeof(reply), 6))
        return 0;
    if (gains6 != nullptr) {
        // order[i] is the reply byte that holds gain i + 1. Reply bytes 10, 20, 30, 40, 50, 60 are
        // delivered as 20, 10, 60, 50, 40, 30.
        const int order[6] = {1, 0, 5, 4, 3, 2};
        for (int i = 0; i < 6; ++i) gains6[i] = reply[order[i]];
    }
    return 1;
}

int GetGainPair(BYTE host, BYTE target, BYTE* gain1, BYTE* gain2) {
    BYTE reply[12];
    // Gain 1 sits at byte 4, behind gain 2 at byte 0, so five bytes must arrive.
    if (!ReadPage(0x43, host, target, Prefix::TestUnitReady, FailureStyle::Reported, 0, reply,
                  sizeof(reply), 5))
        return 0;
    StoreOutput(gain1, reply[4]);
    StoreOutput(gain2, reply[0]);
    return 1;
}

int GetGainPairShort(BYTE host, BYTE target, BYTE* gain1, BYTE* gain2) {
    // Zeroed as every reply buffer: bytes a short reply lacks must not be
    // whatever the stack held.
    BYTE reply[8];
    if (!ReadPage(0x43, host, target, Prefix::TestUnitReady, FailureStyle::Reported, 0, reply,
                  sizeof(reply), 5))
        return 0;
    StoreOutput(gain1, reply[4]);
    StoreOutput(gain2, reply[0]);
    return 1;
}

// Keeps the page's own byte order and needs every byte, unlike GetGainLevels, which reorders six
// bytes and tolerates a missing tail. Use this one when the page is to be written back.
int ReadGainLevels(BYTE host, BYTE target, BYTE* block12, DWORD length) {
    return ReadLevelPage(Prefix::TestUnitReady, host, target, block12, length);
}

int GetLedLevels(BYTE host, BYTE target, BYTE modelCode, BYTE* leds8) {
    // On these two models only bytes 0 and 4 are decoded, so five bytes are enough although 12 are
    // requested. On the others all eight bytes are copied and all eight are required.
    const bool pairs = modelCode == 45 || modelCode == 46;
    BYTE reply[12];
    if (!ReadPage(0x43, host, target, Prefix::Maintenance, FailureStyle::Reported, 0, reply,
                  pairs ? 12 : 8, pairs ? 5 : 8))
        return 0;
    if (leds8 != nullptr) {
        // For the pair models i % 2 selects byte 0 for even and byte 4 for odd slots: 80 in byte 0
        // and 90 in byte 4 give 80, 90, 80, 90 and so on.
        for (int i = 0; i < 8; ++i) leds8[i] = pairs ? reply[(i % 2) * 4] : reply[i];
    }
    return 1;
}

int ReadLedLevels(BYTE host, BYTE target, BYTE* block12, DWORD length) {
    return ReadLevelPage(Prefix::Maintenance, host, target, block12, length);
}

int GetGainPeaks(BYTE host, BYTE target, WORD* peaks6) {
    BYTE reply[16];
    if (!ReadPage(0x46, host, target, Prefix::Maintenance, FailureStyle::Reported, 0, reply,
                  sizeof(reply), 12))
        return 0;
    if (peaks6 != nullptr) {
        // Byte offsets of big-endian words: peaks 1, 3 and 5 come from offsets 6, 8 and 10, peaks
        // 2, 4 and 6 from 0, 2 and 4. The word at 10 ends at byte 11, hence the required 12.
        const int at[6] = {6, 0, 8, 2, 10, 4};
        for (int i = 0; i < 6; ++i) peaks6[i] = be::Get16(reply + at[i]);
    }
    return 1;
}

// Returns 1 in every case. When ReadPage reports failure the buffer is cleared again, so a partly
// filled page does not mix real peaks with missing ones, and the caller gets eight zeros.
int GetLedPeaks(BYTE host, BYTE target, WORD* peaks8) {
    BYTE reply[16];
    // Unchecked: a part of the page reads as nothing came.
    if (!ReadPage(0x46, host, target, Prefix::Maintenance, FailureStyle::Unchecked, 0, reply,
                  sizeof(reply), sizeof(reply)))
        std::memset(reply, 0, sizeof(reply));
    if (peaks8 != nullptr) {
        // Within each half the two middle words change places: peaks 2 and 3 lie at offsets 4 and
        // 2, peaks 6 and 7 at 12 and 10.
        const int at[8] = {0, 4, 2, 6, 8, 12, 10, 14};
        for (int i = 0; i < 8; ++i) peaks8[i] = be::Get16(reply + at[i]);
    }
    return 1;
}

// ---- Double-feed settings and levels ----

int GetDoubleFeedSettings3(BYTE host, BYTE target, BYTE* settings3, BYTE* flag) {
    BYTE reply[4];
    if (!ReadPage(0x47, host, target, Prefix::Maintenance, FailureStyle::Reported, 0, reply,
                  sizeof(reply), 3))
        return 0;
    if (settings3 != nullptr) std::memcpy(settings3, reply, 3);
    // No byte of this reply is taken as a flag. Storing 0 keeps a value from an earlier read from
    // staying in the caller's variable.
    StoreOutput(flag, 0);
    return 1;
}

int GetDoubleFeedSettings3Ex(BYTE host, BYTE target, BYTE modelCode, BYTE qualifier,
                             BYTE* settings3, BYTE* flag) {
    BYTE reply[6];
    // Byte 3 is required only where it becomes the flag: a three-byte reply passes for model 20
    // but is refused for model 28.
    if (!ReadPage(0x47, host, target, Prefix::Maintenance, FailureStyle::Reported, 0, reply,
                  sizeof(reply), IsModel13or28or29(modelCode) ? 4u : 3u, qualifier))
        return 0;
    if (settings3 != nullptr) std::memcpy(settings3, reply, 3);
    StoreOutput(flag, IsModel13or28or29(modelCode) ? reply[3] : 0);
    return 1;
}

int GetDoubleFeedSettings5(BYTE host, BYTE target, BYTE* settings5) {
    BYTE reply[6];
    if (!ReadPage(0x47, host, target, Prefix::None, FailureStyle::Reported, 0, reply,
                  sizeof(reply), 5))
        return 0;
    if (settings5 != nullptr) std::memcpy(settings5, reply, 5);
    return 1;
}

int GetDoubleFeedSetting1(BYTE host, BYTE target, BYTE* setting, BYTE* flag) {
    BYTE reply[2];
    if (!ReadPage(0x47, host, target, Prefix::Maintenance, FailureStyle::Reported, 0, reply,
                  sizeof(reply), 2))
        return 0;
    StoreOutput(setting, reply[0]);
    StoreOutput(flag, reply[1]);
    return 1;
}

int ReadDoubleFeedSettingsPage(BYTE host, BYTE target, bool maintenanceFirst, BYTE qualifier, BYTE* page6,
                               DWORD length) {
    BYTE reply[6];
    // The clamped length is also the required one, so no missing tail is tolerated here, in
    // contrast to the functions that decode single settings.
    length = std::min<DWORD>(length, sizeof(reply));
    if (!ReadPage(0x47, host, target, maintenanceFirst ? Prefix::Maintenance : Prefix::None, FailureStyle::Reported, 0,
                  reply, length, length, qualifier))
        return 0;
    if (page6 != nullptr) std::memcpy(page6, reply, length);
    return 1;
}

int GetDoubleFeedLevels3(BYTE host, BYTE target, WORD* level1, WORD* level2, WORD* level3) {
    BYTE reply[6];
    if (!ReadPage(0x49, host, target, Prefix::Maintenance, FailureStyle::Reported, 0, reply,
                  sizeof(reply), 6))
        return 0;
    // Levels 1 and 2 are stored in the page in reverse order. Words 0x10, 0x20, 0x30 arrive as
    // level1 = 0x20, level2 = 0x10, level3 = 0x30.
    StoreOutput(level1, be::Get16(reply + 2));
    StoreOutput(level2, be::Get16(reply));
    StoreOutput(level3, be::Get16(reply + 4));
    return 1;
}

int GetDoubleFeedLevels5(BYTE host, BYTE target, WORD* level1, WORD* level2, WORD* level3,
                         WORD* level4, WORD* level5) {
    BYTE reply[10];
    if (!ReadPage(0x49, host, target, Prefix::None, FailureStyle::Reported, 0, reply,
                  sizeof(reply), 10))
        return 0;
    // The first two words change places as in GetDoubleFeedLevels3; levels 3 to 5 follow in page
    // order. Together they use all ten bytes, so all ten are required.
    StoreOutput(level1, be::Get16(reply + 2));
    StoreOutput(level2, be::Get16(reply));
    StoreOutput(level3, be::Get16(reply + 4));
    StoreOutput(level4, be::Get16(reply + 6));
    StoreOutput(level5, be::Get16(reply + 8));
    return 1;
}

int GetDoubleFeedLevel(BYTE host, BYTE target, WORD* level) {
    BYTE reply[2];
    if (!ReadPage(0x49, host, target, Prefix::Maintenance, FailureStyle::Reported, 0, reply,
                  sizeof(reply), 2))
        return 0;
    StoreOutput(level, be::Get16(reply));
    return 1;
}

// ---- Further sensor pages ----

int GetSlipDetectCounters(BYTE host, BYTE target, BYTE* counter1, BYTE* counter2) {
    BYTE reply[6];
    if (!ReadPage(0x4A, host, target, Prefix::TestUnitReady, FailureStyle::Reported, 0, reply,
                  sizeof(reply), 2))
        return 0;
    StoreOutput(counter1, reply[0]);
    StoreOutput(counter2, reply[1]);
    return 1;
}

int GetRollerPressureLevel(BYTE host, BYTE target, WORD* level) {
    BYTE reply[4];
    if (!ReadPage(0x4B, host, target, Prefix::TestUnitReady, FailureStyle::Reported, 0, reply,
                  sizeof(reply), 2))
        return 0;
    StoreOutput(level, be::Get16(reply));
    return 1;
}

int GetBentPaperSensorLevels(BYTE host, BYTE target, BYTE* out1, BYTE* out2, BYTE* out3,
                             BYTE* out4, BYTE* out5, BYTE* out6) {
    BYTE reply[8];
    if (!ReadPage(0x4C, host, target, Prefix::TestUnitReady, FailureStyle::Reported, 0, reply,
                  sizeof(reply), 6))
        return 0;
    // The fixed levels replace the reply only after the read has succeeded, and bytes 0 and 3 keep
    // what it left. Through the reversed order below, out1 becomes 0x9B and out2 0x9C.
    if (SimulationMode == 1) {
        reply[1] = 0x9A;
        reply[2] = 0x99;
        reply[4] = 0x9C;
        reply[5] = 0x9B;
    }
    StoreOutput(out1, reply[5]);
    StoreOutput(out2, reply[4]);
    StoreOutput(out3, reply[3]);
    StoreOutput(out4, reply[2]);
    StoreOutput(out5, reply[1]);
    StoreOutput(out6, reply[0]);
    return 1;
}

int GetBentPaperSensorLevels(BYTE host, BYTE target, BYTE lower, BYTE sensors, BYTE* out1, BYTE* out2,
                             BYTE* out3, BYTE* out4, BYTE* out5, BYTE* out6) {
    BYTE levels[6] = {};  // reply bytes 5 down to 0
    if (!GetBentPaperSensorLevels(host, target, &levels[0], &levels[1], &levels[2], &levels[3], &levels[4],
                                  &levels[5]))
        return 0;
    // levels[] runs backwards, so reply byte n is levels[5 - n]. With sensors = 0x05 only reply
    // bytes 0 and 2 are compared, that is levels[5] and levels[3]. A level equal to `lower`
    // passes, and a clear bit lets its level through whatever its value.
    for (int byte = 0; byte < 6 && SimulationMode != 1; ++byte)
        if ((sensors & (1 << byte)) != 0 && levels[5 - byte] < lower) return RefuseShortReply(FailureStyle::Reported);
    // The caller's outputs are filled only now, after every selected level has passed. Reading
    // into the local array first is what keeps a refused reply from reaching them in part.
    BYTE* outs[6] = {out1, out2, out3, out4, out5, out6};
    for (int i = 0; i < 6; ++i) StoreOutput(outs[i], levels[i]);
    return 1;
}

int GetReadLength(BYTE host, BYTE target, WORD* length) {
    BYTE reply[2];
    if (!ReadPage(0x9B, host, target, Prefix::None, FailureStyle::Reported, 0, reply,
                  sizeof(reply), 2))
        return 0;
    // In units of 1/1200 inch, bytes 0x33 0x90 are 13200, or 11 inches.
    StoreOutput(length, be::Get16(reply));
    return 1;
}

int GetReadOffsets(BYTE host, BYTE target, WORD* offset1, WORD* offset2, WORD* offset3,
                   int quiet) {
    BYTE reply[12];
    // Only the first three words are decoded, so half of the 12 bytes suffices.
    if (!ReadPage(0xAF, host, target, Prefix::TestUnitReady, FailureStyle::Quiet, quiet, reply,
                  sizeof(reply), 6))
        return 0;
    StoreOutput(offset1, be::Get16(reply));
    StoreOutput(offset2, be::Get16(reply + 2));
    StoreOutput(offset3, be::Get16(reply + 4));
    return 1;
}

int GetPlatenPositions(BYTE host, BYTE target, BYTE* positions2) {
    // Sent here and not through ReadPage's prefix, so it goes out even when positions2 is null and
    // the page is not read. The read below therefore passes Prefix::None.
    TestUnitReadyFirst(host, target);
    if (positions2 == nullptr) return 0;
    BYTE reply[4];
    if (!ReadPage(0xBC, host, target, Prefix::None, FailureStyle::Reported, 0, reply,
                  sizeof(reply), 2))
        return 0;
    positions2[0] = reply[0];
    positions2[1] = reply[1];
    return 1;
}

int GetShadingDataPresent(BYTE host, BYTE target, int* present) {
    // The same order as in GetPlatenPositions: TEST UNIT READY goes out before the null check. The
    // byte is then delivered as it came, not reduced to 0 or 1, so test it for non-zero.
    TestUnitReadyFirst(host, target);
    if (present == nullptr) return 0;
    BYTE reply[2];
    if (!ReadPage(0xBD, host, target, Prefix::None, FailureStyle::Reported, 0, reply,
                  sizeof(reply), 1))
        return 0;
    *present = reply[0];
    return 1;
}

int GetShadingResolution(BYTE host, BYTE target, BYTE* resolution) {
    BYTE reply[2];
    if (!ReadPage(0xBF, host, target, Prefix::TestUnitReady, FailureStyle::Reported, 0, reply,
                  sizeof(reply), 1))
        return 0;
    // The read must succeed in simulation as well; only the value is replaced.
    StoreOutput(resolution, SimulationMode == 1 ? 0 : reply[0]);
    return 1;
}

int GetBuiltInClock(BYTE host, BYTE target, BYTE* clock10, int code84) {
    BYTE reply[10] = {};
    // Both commands have their own execute functions, so ReadPage is bypassed and its clearing is
    // done by the initialiser above. All ten bytes are required, as the clock is copied whole.
    const DWORD status = code84 ? CmdRead7D(host, target, reply, sizeof(reply))
                                : CmdRead85(host, target, reply, sizeof(reply));
    if (!ReadSucceeded(status, sizeof(reply), FailureStyle::Reported)) return 0;
    if (clock10 != nullptr) std::memcpy(clock10, reply, sizeof(reply));
    return 1;
}

// ---- Line and focus profiles ----

int ReadLineProfile(BYTE host, BYTE target, WORD* samples10000, BYTE colour, BYTE mode,
                    int front, int wide) {
    const BYTE code = front ? 0xA5 : 0xA6;
    // Colour goes into bits 6 and 7 and mode into bits 4 and 5: colour 2 with mode 1 gives 0x90.
    // The cast to BYTE drops any colour bits above the lowest two.
    const BYTE argument = static_cast<BYTE>((colour << 6) | ((mode & 3) << 4));
    // A wide sample takes two bytes, so the page doubles to 20000 bytes. The whole page is
    // required, because every sample is decoded.
    const DWORD length = wide ? 2 * PROFILE_SAMPLES : PROFILE_SAMPLES;
    std::vector<BYTE> reply(length, 0);
    const DWORD status = CmdVendorReadQ4(code, host, target, reply.data(), argument, length);
    if (!ReadSucceeded(status, length, FailureStyle::Reported)) return 0;
    // A null array still counts as success once the read has passed.
    if (samples10000 == nullptr) return 1;
    for (DWORD i = 0; i < PROFILE_SAMPLES; ++i)
        samples10000[i] = wide ? be::Get16(reply.data() + 2 * i) : reply[i];
    // Replaces the samples after the normal decoding. 127 and 32767 are the middle of the 8-bit
    // and 16-bit ranges; a back profile keeps the decoded values.
    if (SimulationMode == 1 && front) {
        for (DWORD i = 0; i < PROFILE_SAMPLES; ++i) samples10000[i] = wide ? 32767 : 127;
    }
    return 1;
}

namespace {

// Shared by both focus reads, which differ only in the command used. Samples are single bytes and
// are copied without widening, so the caller's buffer needs PROFILE_SAMPLES bytes.
int ReadFocus(BYTE host, BYTE target, BYTE* profile10000, int front, bool withArgument) {
    TestUnitReadyFirst(host, target);
    const BYTE code = front ? 0xA5 : 0xA6;
    std::vector<BYTE> reply(PROFILE_SAMPLES, 0);
    const DWORD status =
        withArgument ? CmdVendorReadQ4(code, host, target, reply.data(), 0xC0, PROFILE_SAMPLES)
                     : CmdVendorRead(code, host, target, reply.data(), PROFILE_SAMPLES, 0);
    if (!ReadSucceeded(status, PROFILE_SAMPLES, FailureStyle::Reported)) return 0;
    if (profile10000 != nullptr) std::memcpy(profile10000, reply.data(), PROFILE_SAMPLES);
    return 1;
}

}  // namespace

int ReadFocusProfile(BYTE host, BYTE target, BYTE* profile10000, int front) {
    return ReadFocus(host, target, profile10000, front, true);
}

int ReadFocusProfilePlain(BYTE host, BYTE target, BYTE* profile10000, int front) {
    return ReadFocus(host, target, profile10000, front, false);
}
