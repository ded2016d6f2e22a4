/*
 * Drives the Dev* calls of the connection library against emulated scanners and checks what comes
 * back, both in the request block and on the wire. The fixture supplies one scanner that is
 * already open, with its enumeration record, and tests add further ones. A typical test bends the
 * scanner's behaviour through its fault injector, issues a command, then compares the block's
 * status with the commands and escapes noted in the WireLog. The Dev* calls take no handle:
 * current device, filter lists, lock time-out and service factory belong to the library as a
 * whole, so a change made in one step stays in force until it is undone.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "EmulatedScannerFixture.h"
#include "device/connection/ConnectionTesting.h"

namespace connection_library_test {
namespace {

using Connection = EmulatedScannerFixture;

// In INQUIRY data the vendor fills bytes 8 to 15 and the product bytes 16 to 31.
const BYTE kProductOffset = 16;

std::string Product(const DeviceRecord& record) {
    // The field is padded with blanks and has no terminator, so the length is given outright and
    // the result keeps its blanks. Compare it with PaddedProduct, not with a trimmed name.
    return std::string(reinterpret_cast<const char*>(record.InquiryData + kProductOffset), 16);
}

// Executes one 6-byte command on the current device and waits for it.
SRB_ExecSCSICmd Run6(BYTE opcode, BYTE* data = nullptr, DWORD length = 0, BYTE flags = SRB_DIR_OUT) {
    // The block lives in this stack frame, so the wait has to finish before the return; the caller
    // gets a copy of the completed block.
    SRB_ExecSCSICmd srb{};
    srb.SRB_Cmd = SC_EXEC_SCSI_CMD;
    srb.SRB_Flags = flags;
    srb.SRB_CDBLen = 6;
    srb.SRB_SenseLen = SENSE_LEN;
    srb.CDBByte[0] = opcode;
    // Only the low 8 bits fit the length byte of a 6-byte command, while SRB_BufLen takes the
    // whole value. Keep the length at 255 or less: 256 would put 0 here and 256 there.
    srb.CDBByte[4] = static_cast<BYTE>(length);
    srb.SRB_BufLen = length;
    srb.SRB_BufPointer = data;
    DevExecuteSrb(&srb);
    DevWaitSrb(&srb);
    return srb;
}

TEST_F(Connection, EnumerationListsEveryMatchingScannerInListOrder) {
    sti::EmulatedDeviceOptions scsi;
    scsi.hardwareConfiguration = STI_HW_CONFIG_SCSI;
    AddScanner(1, scsi);
    sti::EmulatedDeviceOptions network;
    network.network = true;
    AddScanner(84, network);
    DeviceRecord records[MAX_DEVICES];
    // Has to stop the test on a mismatch, because the loop below reads three records and the array
    // is not initialised.
    ASSERT_EQ(Enumerate(records), 3);

    // The fixture's own scanner, model 62, comes first because it was there before the two added
    // here. Only the USB entry carries a speed; SCSI and network entries report 0.
    struct Expected {
        std::string product;
        BYTE kind;
        BYTE usbSpeed;
    } expected[] = {
        {PaddedProduct(62), DEVICE_KIND_STI_USB, 3},
        {PaddedProduct(1), DEVICE_KIND_STI_SCSI, 0},
        {PaddedProduct(84), DEVICE_KIND_STI_NET, 0},
    };
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Product(records[i]), expected[i].product);
        EXPECT_EQ(records[i].Kind, expected[i].kind) << i;
        EXPECT_EQ(records[i].UsbSpeed, expected[i].usbSpeed) << i;
        EXPECT_EQ(records[i].HostAdapterId, 0);
        EXPECT_EQ(records[i].TargetId, 0);
        // The internal name: its first 128 bytes, the rest zero.
        EXPECT_NE(records[i].InternalName[0], 0);
        for (size_t b = DEVICE_NAME_COPY_LEN; b < DEVICE_NAME_LEN; ++b)
            ASSERT_EQ(records[i].InternalName[b], 0);
    }
}

TEST_F(Connection, NinthMatchingScannerIsNotReported) {
    // Together with the fixture's own scanner this makes nine that match, so the count has to stop
    // at the limit for one transport.
    for (int i = 0; i < 8; ++i) AddScanner(57);
    DeviceRecord records[MAX_DEVICES];
    EXPECT_EQ(Enumerate(records), MAX_DEVICES_PER_TRANSPORT);
}

TEST_F(Connection, FiltersChooseTheScannersAndOversizedListsAreRefused) {
    AddScanner(13);
    DeviceRecord records[MAX_DEVICES];

    InquiryFilterRow only13{};
    // Six characters go into a zeroed field, so the text stays terminated and works as a prefix of
    // the padded product.
    std::strncpy(only13.Product, PaddedProduct(13).c_str(), 6);
    const InquiryFilterRow* rows[] = {&only13};
    ASSERT_EQ(DevSetInquiryFilter(1, rows), 0);
    ASSERT_EQ(Enumerate(records), 1);
    EXPECT_EQ(Product(records[0]), PaddedProduct(13));

    // 129 rows: refused, the previous list stays in force.
    std::vector<InquiryFilterRow> many(MAX_FILTER_ROWS + 1);
    std::vector<const InquiryFilterRow*> pointers;
    for (auto& row : many) pointers.push_back(&row);
    EXPECT_EQ(DevSetInquiryFilter(MAX_FILTER_ROWS + 1, pointers.data()), 1);
    std::vector<StiFilterRow> manySti(MAX_FILTER_ROWS + 1);
    std::vector<const StiFilterRow*> stiPointers;
    for (auto& row : manySti) stiPointers.push_back(&row);
    EXPECT_EQ(DevSetStiFilter(MAX_FILTER_ROWS + 1, stiPointers.data()), 1);
    // The refused inquiry rows are all empty and would match both scanners, so a count of 1 shows
    // that the one-row list still decides.
    EXPECT_EQ(Enumerate(records), 1);

    // A scanner has to pass both lists. The inquiry row still matches model 13, but its
    // description does not agree with ZZ, so nothing is left.
    StiFilterRow other{};
    std::strcpy(other.DeviceDescription, "ZZ");
    const StiFilterRow* stiRows[] = {&other};
    ASSERT_EQ(DevSetStiFilter(1, stiRows), 0);
    EXPECT_EQ(Enumerate(records), 0);
}

TEST_F(Connection, SettingTheListInForceAgainKeepsItAndADifferentListTakesEffect) {
    AddScanner(13);
    DeviceRecord records[MAX_DEVICES];

    InquiryFilterRow only13{};
    std::strncpy(only13.Product, PaddedProduct(13).c_str(), 6);
    InquiryFilterRow other{};
    std::strcpy(other.Product, "ZZ");
    const InquiryFilterRow* rows13[] = {&only13};
    const InquiryFilterRow* rowsOther[] = {&other};
    const InquiryFilterRow* rowsBoth[] = {&other, &only13};
    const InquiryFilterRow* rowsMissing[] = {nullptr};
    // The steps run in order, each against the list the step before left in force. A test for
    // "unchanged" that compared only the row counts would fail at the third step, where one row
    // replaces another and the result has to fall from 1 to 0.
    struct Step {
        int count;
        const InquiryFilterRow* const* rows;
        int found;
    };
    // One matching row is enough, so the two-row list finds model 13 although its first row
    // matches nothing. A list without rows finds 0 scanners, while a single null row finds both.
    const Step steps[] = {
        {1, rows13, 1},     {1, rows13, 1},     // the same list twice
        {1, rowsOther, 0},  {1, rowsOther, 0},  // same count, other row
        {2, rowsBoth, 1},   {1, rowsOther, 0},  // longer, then a prefix of it
        // a missing row matches every device, the fixture's own one too
        {1, rowsMissing, 2}, {0, rowsMissing, 0}, {0, rowsMissing, 0},
        {1, rowsOther, 0},  {1, rowsMissing, 2},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(DevSetInquiryFilter(steps[i].count, steps[i].rows), 0);
        EXPECT_EQ(Enumerate(records), steps[i].found);
    }

    StiFilterRow zz{};
    std::strcpy(zz.DeviceDescription, "ZZ");
    const StiFilterRow* stiRows[] = {&zz};
    const StiFilterRow* stiMissing[] = {nullptr};
    // Model 13 passes this inquiry list throughout, so the description list alone makes the
    // difference below: 0 with ZZ, 1 once a null row lets every description through.
    ASSERT_EQ(DevSetInquiryFilter(1, rows13), 0);
    ASSERT_EQ(DevSetStiFilter(1, stiRows), 0);
    ASSERT_EQ(DevSetStiFilter(1, stiRows), 0);
    EXPECT_EQ(Enumerate(records), 0);
    ASSERT_EQ(DevSetStiFilter(1, stiMissing), 0);
    EXPECT_EQ(Enumerate(records), 1);
    ASSERT_EQ(DevSetStiFilter(1, stiMissing), 0);
    EXPECT_EQ(Enumerate(records), 1);
}

// Enumeration judges a scanner by its TEST UNIT READY. A CHECK CONDITION drops a USB scanner but
// keeps a network one, while a busy scanner is dropped on either transport.
TEST_F(Connection, TestUnitReadyDecidesWhichScannersAreListed) {
    struct Case {
        const char* name;
        int model;
        bool network;
        bool busy;  // else CHECK CONDITION
        bool listed;
    } cases[] = {
        {"USB, not ready", 57, false, false, false},
        {"network, not ready", 84, true, false, true},
        {"USB, busy", 57, false, true, false},
        {"network, busy", 84, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto emulator = emu::ScannerEmulator::ForModel(c.model);
        sti::EmulatedDeviceOptions options;
        options.network = c.network;
        // Lives for one round only. Left in the list with its faults cleared, it would be counted
        // again in the next round.
        sti::ScopedEmulatedDevice device(emulator, options);
        if (c.busy)
            emulator->Faults().Busy();
        else
            emulator->Faults().CheckConditionOn(0x00, {.key = 2, .asc = 0x04, .ascq = 0x01});
        DeviceRecord records[MAX_DEVICES];
        ASSERT_EQ(Enumerate(records), c.listed ? 2 : 1);  // the fixture's scanner first
        if (c.listed) {
            EXPECT_EQ(Product(records[1]), PaddedProduct(c.model));
            EXPECT_EQ(records[1].Kind, DEVICE_KIND_STI_NET);
        }
        emulator->Faults().Clear();
    }
}

TEST_F(Connection, RowsOfTheRawRequestDriverNeedItsRequestModeAnswer) {
    sti::EmulatedDeviceOptions options;
    options.deviceDescription = "RO-ZEduvu";
    AddScanner(57, options);
    // The gate hangs on the filter row, not on the device. With an empty row and a failing query
    // the count is 0, so even the fixture's scanner is dropped, although the row with its full
    // description lists it without asking.
    struct Case {
        const char* rowDescription;
        bool queryFails;
        int listed;
        bool asked;  // the request mode was asked during the enumeration
    } cases[] = {
        {"RO-ZEduvu", false, 1, true},
        {"RO-ZEduvu", true, 0, true},
        {"RO-ZE", true, 0, true},  // agrees over the shorter length
        {"", true, 0, true},       // an empty row agrees with everything
        {"Morvessan Document Scanner", true, 1, false},  // the fixture's scanner, no gate
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("row \"") + c.rowDescription + "\", query fails " + (c.queryFails ? "yes" : "no"));
        StiFilterRow row{};
        std::strcpy(row.VendorDescription, "Morvessan");
        std::strcpy(row.DeviceDescription, c.rowDescription);
        const StiFilterRow* rows[] = {&row};
        ASSERT_EQ(DevSetStiFilter(1, rows), 0);
        // Escapes left from the previous round would count as asked, so the log is emptied before
        // this enumeration.
        WireLog::Get().Clear();
        if (c.queryFails) WireLog::Get().SetFailingEscape(STI_ESCAPE_REQUEST_MODE);
        DeviceRecord records[MAX_DEVICES];
        EXPECT_EQ(Enumerate(records), c.listed);
        const auto escapes = WireLog::Get().Escapes();
        EXPECT_EQ(std::count(escapes.begin(), escapes.end(), DWORD{STI_ESCAPE_REQUEST_MODE}) > 0, c.asked);
    }
}

// The sense area of a request block holds 16 bytes: a sense length of 0
// asks for none and leaves the area alone, 255 is cut to the area.
TEST_F(Connection, SenseLengthOfTheBlockIsKeptWithinItsSenseArea) {
    struct Case {
        BYTE senseLength;
        BYTE asked;  // REQUEST SENSE allocation on the wire
    } cases[] = {{0, 0}, {SENSE_LEN, SENSE_LEN}, {255, sizeof(SRB_ExecSCSICmd::SenseArea)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.senseLength));
        // The guard lies behind the block, so a sense copy that runs past the block's end changes
        // the pattern and is noticed.
        struct Guarded {
            SRB_ExecSCSICmd srb;
            BYTE guard[64];
        } g;
        // Zeroing comes first because it covers the whole structure; done after the pattern fills
        // it would wipe them.
        std::memset(&g, 0, sizeof(g));
        std::memset(g.srb.SenseArea, 0xEE, sizeof(g.srb.SenseArea));
        std::memset(g.guard, 0xEE, sizeof(g.guard));
        g.srb.SRB_Cmd = SC_EXEC_SCSI_CMD;
        g.srb.SRB_Flags = SRB_DIR_OUT;
        g.srb.SRB_CDBLen = 6;
        g.srb.SRB_SenseLen = c.senseLength;
        scanner->Faults().CheckConditionNext(1, {.key = 5, .asc = 0x24, .ascq = 0x01});
        WireLog::Get().Clear();
        DevExecuteSrb(&g.srb);
        DevWaitSrb(&g.srb);
        EXPECT_EQ(g.srb.SRB_Status, SS_ERR);
        EXPECT_EQ(g.srb.SRB_TargStat, STATUS_CHKCOND);
        const auto wire = WireLog::Get().Commands();
        // The library follows the failed command with a REQUEST SENSE of its own, even if the
        // block asks for 0 bytes. The block's sense length becomes the allocation in byte 4, so
        // 255 appears on the wire as 16.
        ASSERT_EQ(wire.size(), 2u);
        EXPECT_EQ(wire[1].cdb, (std::vector<BYTE>{0x03, 0, 0, 0, c.asked, 0}));
        EXPECT_EQ(wire[1].dataLength, c.asked);
        EXPECT_EQ(wire[1].direction, STI_DIRECTION_IN);  // REQUEST SENSE always reads
        // Fixed-format sense holds the key in byte 2 and the additional codes in bytes 12 and 13,
        // so fewer than 14 bytes could not show them. The mask on byte 0 removes the valid bit.
        if (c.asked >= 14) {
            EXPECT_EQ(g.srb.SenseArea[0] & 0x7F, 0x70);
            EXPECT_EQ(g.srb.SenseArea[2] & 0x0F, 5);
            EXPECT_EQ(g.srb.SenseArea[12], 0x24);
            EXPECT_EQ(g.srb.SenseArea[13], 0x01);
        }
        // Everything from the asked length on has to keep its fill; with a length of 0 that is the
        // whole sense area.
        for (size_t i = c.asked; i < sizeof(g.srb.SenseArea); ++i) EXPECT_EQ(g.srb.SenseArea[i], 0xEE) << i;
        for (BYTE b : g.guard) ASSERT_EQ(b, 0xEE);
    }
}

TEST_F(Connection, DataInOfLengthZeroTravelsWithoutDirection) {
    for (const RequestLayout& l : kRequestLayouts) {
        SCOPED_TRACE(l.name);
        ASSERT_EQ(AttachInLayout(l), 0);
        // A real buffer is passed despite the length of 0, so that a stray write would show up as
        // a changed value.
        BYTE untouched = 0x5A;
        const SRB_ExecSCSICmd srb = Run6(0x00, &untouched, 0, SRB_DIR_IN);
        EXPECT_EQ(srb.SRB_Status, SS_COMP);
        const auto wire = WireLog::Get().Commands();
        // Counts on AttachInLayout leaving the log empty, as nothing here clears it after the
        // opening.
        ASSERT_EQ(wire.size(), 1u);
        // The block's data-in flag still picks the read escape in the raw layout; it is the length
        // of 0 that turns the direction into none.
        EXPECT_EQ(wire[0].escape,
                  l.requestMode == STI_REQUEST_MODE_RAW ? STI_ESCAPE_RAW_READ : STI_ESCAPE_EXECUTE);
        EXPECT_EQ(wire[0].direction, STI_DIRECTION_NONE);
        EXPECT_EQ(wire[0].dataLength, 0u);
        EXPECT_EQ(untouched, 0x5A);
    }
}

TEST_F(Connection, UnterminatedDeviceListTextsAreReadWithinTheirFields) {
    // Without terminators only the field sizes can end a read of these texts, and the scanner
    // still has to pass the filters.
    WireLog::Get().SetUnterminatedList(true);
    DeviceRecord records[MAX_DEVICES];
    ASSERT_EQ(Enumerate(records), 1);
    EXPECT_EQ(Product(records[0]), PaddedProduct(62));
}

TEST_F(Connection, OpenSucceedsWhenTestUnitReadyReportsCheckCondition) {
    // The last argument limits the fault to one command. The opening's own TEST UNIT READY uses it
    // up, so the command after it succeeds.
    scanner->Faults().CheckConditionOn(0x00, {.key = 2, .asc = 0x04, .ascq = 0x01}, 1);
    EXPECT_EQ(DevOpen(&record), 0);
    // and the device is current: the next command reaches it
    EXPECT_EQ(Run6(0x00).SRB_Status, SS_COMP);
}

TEST_F(Connection, OpenWithoutRecordUnlocksButKeepsTheCurrentDevice) {
    ASSERT_EQ(DevLock(), 0);
    // A null record is refused with 1 and is not a failed opening: that returns 2 and leaves
    // nothing current, whereas here the device opened earlier goes on answering.
    EXPECT_EQ(DevOpen(nullptr), 1);
    EXPECT_EQ(Run6(0x00).SRB_Status, SS_COMP);
}

// An opening that fails leaves nothing current and lets the scanner go: it
// has vanished (no device object), or its TEST UNIT READY finds it in use
// by another program. Once it is back, it opens.
TEST_F(Connection, FailedOpenLeavesNoDeviceAndALaterOpenSucceeds) {
    const struct {
        const char* name;
        void (*fault)(emu::FaultInjector&);
    } cases[] = {
        {"vanished", [](emu::FaultInjector& f) { f.VanishAfter(0); }},
        {"busy", [](emu::FaultInjector& f) { f.Busy(1); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.fault(scanner->Faults());
        EXPECT_EQ(DevOpen(&record), 2);
        // With nothing current each call has its own refusal: SS_NO_DEVICE both as return value
        // and in the block, 4 from DevLock and 2 from DevStartEventThread.
        SRB_ExecSCSICmd srb{};
        srb.SRB_CDBLen = 6;
        EXPECT_EQ(DevExecuteSrb(&srb), SS_NO_DEVICE);
        EXPECT_EQ(srb.SRB_Status, SS_NO_DEVICE);
        EXPECT_EQ(DevLock(), 4);
        EXPECT_EQ(DevStartEventThread(), 2);

        scanner->Faults().Clear();
        // This opening also prepares the next round, which has to start with a current device for
        // its failed opening to prove that the device is dropped.
        ASSERT_EQ(DevOpen(&record), 0);
        EXPECT_EQ(DevLock(), 0);
        EXPECT_EQ(Run6(0x00).SRB_Status, SS_COMP);
        DevUnlock();
    }
}

TEST_F(Connection, OptionUnitKindComesFromTheDriver) {
    // The preset 99 differs from both expected answers, so the 0 read afterwards must have been
    // written by the call.
    DWORD kind = 99;
    EXPECT_EQ(DevGetOptionUnitKind(&kind), 0);
    EXPECT_EQ(kind, 0u);
    ASSERT_EQ(Attach(44), 0);
    EXPECT_EQ(DevGetOptionUnitKind(&kind), 0);
    EXPECT_EQ(kind, 2u);
}

TEST_F(Connection, OptionUnitKindWithoutDeviceIsZero) {
    scanner->Faults().VanishAfter(0);
    ASSERT_NE(DevOpen(&record), 0);
    DWORD kind = 99;
    // Having no device is not an error for this query: it returns 0 and reports kind 0, so a
    // caller cannot tell it from a scanner that answers 0.
    EXPECT_EQ(DevGetOptionUnitKind(&kind), 0);
    EXPECT_EQ(kind, 0u);
}

TEST_F(Connection, SessionLockShutsOutASecondOpenerUntilUnlocked) {
    IStillImage* service = nullptr;
    ASSERT_EQ(StiCreateInstance(nullptr, STI_VERSION, &service, nullptr), S_OK);
    IStiDevice* other = nullptr;
    // Opens the same scanner straight through the service, in the role of another program. The
    // record stores the device name as bytes, hence the cast to wide characters.
    ASSERT_EQ(service->CreateDevice(reinterpret_cast<const WCHAR*>(record.InternalName),
                                    STI_DEVICE_CREATE_STATUS, &other, nullptr),
              S_OK);
    ASSERT_EQ(DevLock(), 0);
    EXPECT_EQ(other->LockDevice(10), STIERR_DEVICE_LOCKED);
    // A query inside the session keeps the session's lock.
    DWORD kind = 0;
    EXPECT_EQ(DevGetOptionUnitKind(&kind), 0);
    EXPECT_EQ(other->LockDevice(10), STIERR_DEVICE_LOCKED);
    DevUnlock();
    // Success here is the proof that DevUnlock really gave up the device lock.
    EXPECT_EQ(other->LockDevice(10), S_OK);
    // Now the library is the second opener: its lock is refused with 3 and
    // its commands report the scanner in use.
    DevSetLockTimeout(10);
    EXPECT_EQ(DevLock(), 3);
    EXPECT_EQ(Run6(0x00).SRB_Status, SS_IN_USE);
    // The test owns both interface pointers, so it gives up the lock, then the device, then the
    // service that created it.
    other->UnLockDevice();
    other->Release();
    service->Release();
}

TEST_F(Connection, PerCommandSessionModeLocksNothingBetweenCommands) {
    sti::EmulatedDeviceOptions options;
    options.sessionMode = STI_SESSION_MODE_PER_COMMAND;
    ASSERT_EQ(Attach(62, options), 0);
    IStillImage* service = nullptr;
    ASSERT_EQ(StiCreateInstance(nullptr, STI_VERSION, &service, nullptr), S_OK);
    IStiDevice* other = nullptr;
    ASSERT_EQ(service->CreateDevice(reinterpret_cast<const WCHAR*>(record.InternalName),
                                    STI_DEVICE_CREATE_STATUS, &other, nullptr),
              S_OK);
    // In this mode DevLock reports success without taking anything, so its 0 does not mean that
    // others are shut out.
    EXPECT_EQ(DevLock(), 0);
    EXPECT_EQ(other->LockDevice(10), S_OK);  // DevLock held nothing
    // The command below takes the lock for itself, so the other opener has to let go first.
    other->UnLockDevice();
    EXPECT_EQ(Run6(0x00).SRB_Status, SS_COMP);
    other->Release();
    service->Release();
}

TEST_F(Connection, OfflineDeviceRefusesTheLockAsOffline) {
    scanner->Faults().SetOffline(true);
    // 4 is also the answer when no device is current; 3 is kept for a lock that another opener
    // holds.
    EXPECT_EQ(DevLock(), 4);
    EXPECT_EQ(Run6(0x00).SRB_Status, SS_ERR);
}

// Only builds the block and leaves the sending to the caller, which can then time the call and ask
// for the transferred count. The buffer is not copied here and has to outlive the command.
SRB_ExecSCSICmd Inquiry(BYTE* data, BYTE length) {
    SRB_ExecSCSICmd srb{};
    srb.SRB_Cmd = SC_EXEC_SCSI_CMD;
    srb.SRB_Flags = SRB_DIR_IN;
    srb.SRB_CDBLen = 6;
    srb.SRB_SenseLen = SENSE_LEN;
    srb.CDBByte[0] = 0x12;
    srb.CDBByte[4] = length;
    srb.SRB_BufLen = length;
    srb.SRB_BufPointer = data;
    return srb;
}

// A scanner that stops answering, in every request layout and lock mode:
// the command ends within the lock time-out in force as a failure below the
// target (no sense: the command status 0x104), nothing it did not deliver
// shows in the buffer, and the next command works. The stall's own bound
// is far beyond anything the test waits for.
TEST_F(Connection, CommandToAScannerThatStopsAnsweringEndsWithinTheLockTimeOut) {
    const struct {
        const char* name;
        BYTE requestMode;
        BYTE sessionMode;
        bool wow64;
        bool inSession;
    } cases[] = {
        {"packed", STI_REQUEST_MODE_PACKED, STI_SESSION_MODE_SESSION, false, false},
        {"packed in a session", STI_REQUEST_MODE_PACKED, STI_SESSION_MODE_SESSION, false, true},
        {"raw", STI_REQUEST_MODE_RAW, STI_SESSION_MODE_SESSION, false, false},
        {"WOW64", STI_REQUEST_MODE_PACKED, STI_SESSION_MODE_SESSION, true, false},
        {"lock per command", STI_REQUEST_MODE_PACKED, STI_SESSION_MODE_PER_COMMAND, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Set in every round, false included, because the choice is library-wide and the WOW64
        // round would otherwise pass it on to the next one.
        DevUseWow64Layout(c.wow64);
        sti::EmulatedDeviceOptions options;
        options.requestMode = c.requestMode;
        options.sessionMode = c.sessionMode;
        ASSERT_EQ(Attach(62, options), 0);
        // Set after the opening: the open device takes the new bound.
        DevSetLockTimeout(200);
        if (c.inSession) {
            ASSERT_EQ(DevLock(), 0);
        }
        scanner->Faults().Stall(std::chrono::minutes(2));

        BYTE data[36];
        // The fill is not zero, so the zeros expected later show that the library cleared the
        // buffer of a command that delivered nothing.
        std::memset(data, 0xAA, sizeof(data));
        DWORD transferred = 99;
        SRB_ExecSCSICmd srb = Inquiry(data, sizeof(data));
        const auto started = std::chrono::steady_clock::now();
        // A return of 0 does not mean that the command worked: the failure is found in the block,
        // which is already complete here without a DevWaitSrb.
        EXPECT_EQ(DevExecuteSrb(&srb, &transferred), 0);
        // Far above the 200 ms bound, to allow for a slow machine, yet below the stall's 2
        // minutes, so it was the time-out that ended the command and not the end of the stall.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(60));
        EXPECT_FALSE(scanner->Faults().IsStalling());
        EXPECT_EQ(srb.SRB_Status, SS_ERR);
        EXPECT_EQ(srb.SRB_TargStat, 0);
        EXPECT_EQ(transferred, 0u);
        for (BYTE b : data) ASSERT_EQ(b, 0);

        EXPECT_EQ(Run6(0x00).SRB_Status, SS_COMP);
        DevUnlock();
        // The time-out is library-wide too; without this, the next round would attach with 200 ms
        // still in force.
        DevSetLockTimeout(DEV_DEFAULT_LOCK_TIMEOUT_MS);
    }
}

// A command that waits for a scanner that does not answer holds the
// worker's turn: the shutdown waits for it (bounded), the command ends with
// a failure, and a new start finds the scanner again.
TEST_F(Connection, ShutdownAndRestartWhileACommandIsStalled) {
    DevSetLockTimeout(500);
    scanner->Faults().Stall(std::chrono::minutes(2));
    const auto started = std::chrono::steady_clock::now();
    // Declared before the thread that writes to it. Locals are destroyed in reverse order and a
    // jthread joins in its destructor, so the block is still alive even if an assertion leaves the
    // test early.
    SRB_ExecSCSICmd stalled{};
    std::jthread caller([&stalled] { stalled = Run6(0x00); });
    // Bounded: the stall takes the command at once.
    while (!scanner->Faults().IsStalling() &&
           std::chrono::steady_clock::now() - started < std::chrono::seconds(30))
        std::this_thread::yield();
    // Without a command that is really stalled, the shutdown could run first and the test would
    // prove nothing about waiting for it.
    ASSERT_TRUE(scanner->Faults().IsStalling());
    DevShutdown();
    // The join has to come before the block is read, since the other thread assigns it only after
    // its command has ended.
    caller.join();
    EXPECT_EQ(stalled.SRB_Status, SS_ERR);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(60));

    int available = 0;
    DevInit(&available, DEV_INIT_STI);
    ASSERT_EQ(available, DEV_AVAILABLE_STI);
    SetMakerFilters();
    DeviceRecord records[MAX_DEVICES];
    // The device is looked up again instead of reusing the fixture's record, which shows that the
    // restarted library finds the scanner by itself.
    ASSERT_EQ(Enumerate(records), 1);
    ASSERT_EQ(DevOpen(&records[0]), 0);
    EXPECT_EQ(Run6(0x00).SRB_Status, SS_COMP);
    EXPECT_EQ(DevLock(), 0);
}

// The worker's own start and end are posted to it: a service that never
// returns from its start keeps the worker, the start gives up within its
// bound, a request or an opening that needs the worker's turn meanwhile
// fails within the bound, the shutdown leaves the worker behind, and a new
// start works.
TEST_F(Connection, ServiceThatNeverReturnsEndsEveryRequestWithinTheBound) {
    // The short bound has to be in force before the service hangs: once the worker is stuck,
    // DevSetLockTimeout needs its turn as well and is refused with 4.
    DevSetLockTimeout(20);
    DevShutdown();
    // Set between the shutdown and the new start, because it is the start that has to run into the
    // hang.
    WireLog::Get().SetStartHangs(true);
    const auto started = std::chrono::steady_clock::now();
    int available = -1;
    DevInit(&available, DEV_INIT_STI);
    EXPECT_EQ(available, DEV_AVAILABLE_NONE);
    EXPECT_EQ(DevSetLockTimeout(20), 4);
    EXPECT_EQ(DevOpen(&record), 4);
    DevShutdown();
    // One bound over the start, both refused calls and the shutdown together, so none of them may
    // wait for the service to return.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));

    // The service comes back: the worker left behind finishes on its own.
    WireLog::Get().SetStartHangs(false);
    DevInit(&available, DEV_INIT_STI);
    EXPECT_EQ(available, DEV_AVAILABLE_STI);
    // Possible again now that a new worker runs. The 20 ms would otherwise also apply to the
    // opening and the commands below.
    DevSetLockTimeout(DEV_DEFAULT_LOCK_TIMEOUT_MS);
    SetMakerFilters();
    DeviceRecord records[MAX_DEVICES];
    ASSERT_EQ(Enumerate(records), 1);
    ASSERT_EQ(DevOpen(&records[0]), 0);
    EXPECT_EQ(Run6(0x00).SRB_Status, SS_COMP);
    EXPECT_EQ(DevLock(), 0);
}

TEST_F(Connection, RestartClearsTheCurrentDevice) {
    DevShutdown();
    int available = 0;
    DevInit(&available, DEV_INIT_STI);
    EXPECT_EQ(available, DEV_AVAILABLE_STI);
    SRB_ExecSCSICmd srb{};
    srb.SRB_CDBLen = 6;
    // A restart does not reopen what was current before; a caller has to go through DevOpen again
    // before it sends a command.
    EXPECT_EQ(DevExecuteSrb(&srb), SS_NO_DEVICE);
}

TEST_F(Connection, RequestTheLayoutsCannotCarryNeverReachesTheDriver) {
    // Two blocks that cannot be carried: one with a 12-byte command, one that wants 10 bytes of
    // data in but names no buffer. Both are completed with SS_ERR, so a caller's wait returns
    // instead of hanging.
    SRB_ExecSCSICmd srb{};
    srb.SRB_CDBLen = 12;
    DevExecuteSrb(&srb);
    EXPECT_EQ(DevWaitSrb(&srb), SS_ERR);
    SRB_ExecSCSICmd noBuffer{};
    noBuffer.SRB_CDBLen = 6;
    noBuffer.SRB_Flags = SRB_DIR_IN;
    noBuffer.SRB_BufLen = 10;
    DevExecuteSrb(&noBuffer);
    EXPECT_EQ(DevWaitSrb(&noBuffer), SS_ERR);
    // Relies on the fixture leaving the log empty after its own opening.
    EXPECT_TRUE(WireLog::Get().Commands().empty());
}

// Stands in for the factory that creates the still image service and fails without writing to the
// out pointer.
HRESULT FailingService(HINSTANCE, DWORD, IStillImage**, void*) { return E_FAIL; }

TEST(ConnectionWithoutService, NothingIsAvailableAndNothingCrashes) {
    // Has to be set before DevInit, the call that asks for the service.
    DevSetStiFactory(&FailingService);
    int available = -1;
    DevInit(&available, DEV_INIT_STI | DEV_INIT_ASPI);
    EXPECT_EQ(available, DEV_AVAILABLE_NONE);
    int count = -1;
    DeviceRecord records[MAX_DEVICES] = {};
    // Without a service the enumeration still succeeds and writes a count of 0 over the preset -1,
    // so a caller needs no special case.
    EXPECT_EQ(DevEnumerate(&count, records), 0);
    EXPECT_EQ(count, 0);
    // Filled in by hand, as no enumeration can supply a record here. The opening returns 4, not
    // the 2 of a scanner that fails to open.
    DeviceRecord record{};
    record.Kind = DEVICE_KIND_STI_USB;
    EXPECT_EQ(DevOpen(&record), 4);
    EXPECT_EQ(DevLock(), 4);
    DWORD kind = 7;
    EXPECT_EQ(DevGetOptionUnitKind(&kind), 0);
    EXPECT_EQ(kind, 0u);
    DevShutdown();
    // The factory setting outlives this test and would make the start in later ones fail.
    DevSetStiFactory(nullptr);
}

}  // namespace

}  // namespace connection_library_test
