#include "platform/sti/ScsiGenericProvider.h"
#include "platform/sti/DriverDescriptions.h"

#include <gtest/gtest.h>

#include <cstring>

#include "support/TempDir.h"

namespace {

TEST(ScsiGenericTest, FilesThatAreNoScsiDevicesAreNotListed) {
    TempDir dir;
    dir.Write("sg0", "not a device");
    dir.Write("sg12", "");
    dir.Write("sda", "");
    std::vector<STI_DEVICE_INFORMATION> entries;
    sti::scsi_generic::AppendListEntries(entries, dir.str());
    EXPECT_TRUE(entries.empty());
    sti::scsi_generic::AppendListEntries(entries, (dir.path() / "absent").string());
    EXPECT_TRUE(entries.empty());
}

TEST(ScsiGenericTest, DeviceNames) {
    const struct {
        const char* name;
        bool ours;
    } cases[] = {{"/dev/sg0", true}, {"/dev/sg15", true}, {"/dev/sg", false}, {"/dev/sga", false},
                 {"/dev/sda", false}, {"/tmp/sg0", false}, {"emulated:1", false}};
    for (const auto& c : cases) EXPECT_EQ(sti::scsi_generic::IsDeviceName(c.name), c.ours) << c.name;
}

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
        BYTE inquiry[96] = {6};
        std::memcpy(inquiry + 8, c.vendor, 8);
        std::memcpy(inquiry + 16, c.product, 16);
        const auto d = sti::DescribeInquiry(inquiry, sizeof(inquiry));
        EXPECT_EQ(d.vendor, c.vendorDescription);
        EXPECT_EQ(d.device, c.deviceDescription);
    }
    EXPECT_TRUE(sti::DescribeInquiry(nullptr, 96).vendor.empty());
    EXPECT_TRUE(sti::DescribeInquiry(reinterpret_cast<const BYTE*>("short"), 5).vendor.empty());
}

}  // namespace
