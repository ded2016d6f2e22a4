/*
 * Checks the Linux SCSI generic side of the driver without any hardware. The functions under test
 * take plain data, such as a directory, a name, INQUIRY bytes or a completed sg_io_hdr_t, so each
 * test builds that data itself and compares the result. They follow the way a scanner is found and
 * used: device names are recognised, an INQUIRY reply is turned into a list entry with its
 * descriptions, and a finished command is decoded into a TargetResult. Most cases sit in tables
 * whose first column names the case in a failure message.
 */
#include "platform/sti/ScsiGenericProvider.h"
#include "platform/sti/DriverDescriptions.h"
#include "platform/sti/ScsiGenericReplies.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/TempDir.h"

namespace scsi_generic_test {
namespace {

// The temporary directory takes the place of the device directory. Two files have fitting names
// but are ordinary files, and sda does not have the name of a generic device, so nothing may be
// listed.
TEST(ScsiGenericTest, FilesThatAreNoScsiDevicesAreNotListed) {
    TempDir dir;
    dir.Write("sg0", "not a device");
    dir.Write("sg12", "");
    dir.Write("sda", "");
    std::vector<STI_DEVICE_INFORMATION> entries;
    sti::scsi_generic::AppendListEntries(entries, dir.str());
    EXPECT_TRUE(entries.empty());
    // A directory that does not exist adds no entries either, and the call still returns normally.
    sti::scsi_generic::AppendListEntries(entries, (dir.path() / "absent").string());
    EXPECT_TRUE(entries.empty());
}

// A name belongs to this provider when it is "/dev/sg" followed by a number. The bare prefix, a
// letter in place of the number and another directory are refused, as are the names of emulated
// devices.
TEST(ScsiGenericTest, DeviceNames) {
    const struct {
        const char* name;
        bool ours;
    } cases[] = {{"/dev/sg0", true}, {"/dev/sg15", true}, {"/dev/sg", false}, {"/dev/sga", false},
                 {"/dev/sda", false}, {"/tmp/sg0", false}, {"emulated:1", false}};
    for (const auto& c : cases) EXPECT_EQ(sti::scsi_generic::IsDeviceName(c.name), c.ours) << c.name;
}

// The vendor stands in bytes 8 to 15 of the reply and the product in bytes 16 to 31, both padded
// with blanks that must not show up in the descriptions. Known vendors are given a common name; an
// unknown one keeps its own text, less the control character after "Scan 9".
TEST(ScsiGenericTest, DescriptionsFromInquiry) {
    const struct {
        const char* vendor;
        const char* product;
        const char* vendorDescription;
        const char* deviceDescription;
    } cases[] = {
        {"QORVANTE", "TQ 8250         ", "Morvessan", "TQ 8250"},
        {"QORVANTE", "QV-8150         ", "Morvessan", "Morvessan Document Scanner"},
        {"R.T.Z.  ", "RZ-22           ", "Morvessan", "Morvessan Document Scanner"},
        {"OTHERCO ", "Scan 9\x01        ", "OTHERCO", "Scan 9"},
    };
    for (const auto& c : cases) {
        // Sets byte 0 to 6, the device type of a scanner, and the other bytes to zero.
        BYTE inquiry[96] = {6};
        std::memcpy(inquiry + 8, c.vendor, 8);
        std::memcpy(inquiry + 16, c.product, 16);
        const auto d = sti::DescribeInquiry(inquiry, sizeof(inquiry));
        EXPECT_EQ(d.vendor, c.vendorDescription);
        EXPECT_EQ(d.device, c.deviceDescription);
    }
    // A null reply and one of 5 bytes, too short to hold a vendor, give empty descriptions instead
    // of being read.
    EXPECT_TRUE(sti::DescribeInquiry(nullptr, 96).vendor.empty());
    EXPECT_TRUE(sti::DescribeInquiry(reinterpret_cast<const BYTE*>("short"), 5).vendor.empty());
}

// A completed SG_IO header whose every length comes from the device: the
// decoding never reports more than the buffers this side gave.
TEST(ScsiGenericTest, CompletionLengthsAndFailuresAreDecodedWithinBounds) {
    const struct {
        const char* name;
        int direction;
        unsigned dataLength;
        int resid;
        unsigned char status;
        unsigned short hostStatus;
        unsigned short driverStatus;
        unsigned char senseWritten;
        unsigned char senseRoom;
        bool answered;
        bool gone;  // the device is not there: not a command that failed
        // The requested length less the residue, held between 0 and that length: 96 - 76 gives 20,
        // a residue of 500 gives 0, and one of -40 gives 96. Without a data phase it is 0 whatever
        // the residue says.
        std::size_t transferred;
        // The smaller of the length written and the room given: 255 with room for 32 counts as 32,
        // and with room for 14 as 14.
        std::size_t senseLength;
        unsigned char reported;  // the status as the driver passes it on
    } cases[] = {
        {"good, short reply", SG_DXFER_FROM_DEV, 96, 76, 0x00, 0, 0, 0, 32, true, false, 20, 0, 0x00},
        {"residue above the length", SG_DXFER_FROM_DEV, 96, 500, 0x00, 0, 0, 0, 32, true, false, 0, 0, 0x00},
        {"negative residue", SG_DXFER_FROM_DEV, 96, -40, 0x00, 0, 0, 0, 32, true, false, 96, 0, 0x00},
        {"no data, residue claimed", SG_DXFER_NONE, 96, 12, 0x00, 0, 0, 0, 32, true, false, 0, 0, 0x00},
        {"sense length 255", SG_DXFER_FROM_DEV, 96, 96, 0x02, 0, 0x08, 255, 32, true, false, 0, 32, 0x02},
        {"sense length above a small room", SG_DXFER_NONE, 0, 0, 0x02, 0, 0x08, 255, 14, true, false, 0, 14, 0x02},
        {"check condition with sense", SG_DXFER_TO_DEV, 64, 0, 0x02, 0, 0x08, 18, 32, true, false, 64, 18, 0x02},
        {"status byte's reserved bit", SG_DXFER_NONE, 0, 0, 0x03, 0, 0, 0, 32, true, false, 0, 0, 0x02},
        {"host adapter: no connection", SG_DXFER_FROM_DEV, 96, 0, 0x00, 0x01, 0, 0, 32, false, true, 0, 0, 0x00},
        {"host adapter: bad target", SG_DXFER_NONE, 0, 0, 0x00, 0x04, 0, 0, 32, false, true, 0, 0, 0x00},
        {"host adapter: bus reset", SG_DXFER_FROM_DEV, 96, 0, 0x00, 0x08, 0, 0, 32, false, false, 0, 0, 0x00},
        {"host time-out", SG_DXFER_FROM_DEV, 96, 0, 0x00, 0x03, 0, 0, 32, false, false, 0, 0, 0x00},
        {"driver time-out", SG_DXFER_FROM_DEV, 96, 0, 0x00, 0, 0x06, 0, 32, false, false, 0, 0, 0x00},
        {"driver error beside a sense", SG_DXFER_NONE, 0, 0, 0x02, 0, 0x0C, 18, 32, false, false, 0, 0, 0x02},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BYTE sense[64];
        // Each byte gets a different value, so a sense copied from the wrong offset would be
        // noticed.
        for (std::size_t i = 0; i < sizeof(sense); ++i) sense[i] = static_cast<BYTE>(0x70 + i);
        sg_io_hdr_t hdr{};
        hdr.dxfer_direction = c.direction;
        hdr.dxfer_len = c.dataLength;
        hdr.resid = c.resid;
        hdr.status = c.status;
        // Host codes 0x01 and 0x04 mean that the device is gone; 0x03 and 0x08 are failures of a
        // device that may still be there.
        hdr.host_status = c.hostStatus;
        // Driver code 0x08 only says that sense data came along, so the command still counts as
        // answered. Codes 0x06 and 0x0C do not, even beside a sense.
        hdr.driver_status = c.driverStatus;
        hdr.sb_len_wr = c.senseWritten;
        hdr.mx_sb_len = c.senseRoom;
        hdr.sbp = sense;
        const sti::TargetResult r = sti::scsi_generic::DecodeCompletion(hdr);
        EXPECT_EQ(r.answered, c.answered);
        EXPECT_EQ(r.gone, c.gone);
        EXPECT_EQ(r.transferred, c.transferred);
        EXPECT_EQ(r.senseLength, c.senseLength);
        // Without an answer the status and sense carry no meaning, so they are not compared.
        if (!c.answered) continue;
        EXPECT_EQ(r.status, c.reported);
        // The result is zero beyond the sense length, so nothing the device did not send is passed
        // on.
        for (std::size_t i = 0; i < sizeof(r.sense); ++i)
            ASSERT_EQ(r.sense[i], i < c.senseLength ? sense[i] : 0) << i;
    }
}

// Only a connected scanner that answered INQUIRY in full is listed.
TEST(ScsiGenericTest, ListingTakesOnlyConnectedScanners) {
    // The low five bits of byte 0 are the device type and the upper three say whether a unit is
    // connected. 0x26 is therefore type 6, a scanner, but with qualifier 1, and is left out; 0x7F
    // stands for no unit at all.
    const struct {
        const char* name;
        BYTE byte0;
        bool answered;
        BYTE status;
        std::size_t transferred;
        bool listed;
    } cases[] = {
        {"scanner", 0x06, true, 0x00, 96, true},
        {"scanner, standard 36 bytes", 0x06, true, 0x00, 36, true},
        {"direct access", 0x00, true, 0x00, 96, false},
        {"processor", 0x03, true, 0x00, 96, false},
        {"scanner not connected", 0x26, true, 0x00, 96, false},
        {"no logical unit", 0x7F, true, 0x00, 96, false},
        {"20-byte reply", 0x06, true, 0x00, 20, false},
        {"check condition", 0x06, true, 0x02, 96, false},
        {"no answer", 0x06, false, 0x00, 96, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BYTE reply[96] = {c.byte0};
        // Eight bytes of vendor and sixteen of product, copied without a terminating zero as a
        // device would send them.
        std::memcpy(reply + 8, "OTHERCO Scan 9          ", 24);
        sti::TargetResult result;
        result.answered = c.answered;
        result.status = c.status;
        result.transferred = c.transferred;
        const auto entry = sti::scsi_generic::ListEntry("/dev/sg3", result, reply);
        // An assertion, since the entry is dereferenced below when the case expects one.
        ASSERT_EQ(entry.has_value(), c.listed);
        if (!entry) continue;
        EXPECT_EQ(entry->dwHardwareConfiguration, STI_HW_CONFIG_SCSI);
        EXPECT_EQ(std::u16string(entry->szDeviceInternalName), u"/dev/sg3");
        EXPECT_EQ(std::u16string(entry->szVendorDescription), u"OTHERCO");
        EXPECT_EQ(std::u16string(entry->szDeviceDescription), u"Scan 9");
    }
}

}  // namespace

}  // namespace scsi_generic_test
