/*
 * Checks the text GetStiDeviceName returns for a scanner and the target id it leaves in the
 * CScannerInfo passed to it. The fixture attaches one emulated SCSI device, and the cases vary the
 * connection kind, the target id and whether the record still names that device.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "EmulatedScannerFixture.h"
#include "app/StiDeviceName.h"

namespace sti_device_name_test {
namespace {

// A SCSI-attached emulated scanner whose driver answers the connection query
// with a target id that no case starts with.
constexpr BYTE kDriverTargetId = 6;

class StiDeviceName : public EmulatedScannerFixture {
protected:
    void SetUp() override {
        EmulatedScannerFixture::SetUp();
        sti::EmulatedDeviceOptions options;
        options.hardwareConfiguration = STI_HW_CONFIG_SCSI;
        options.scsiTargetId = kDriverTargetId;
        ASSERT_EQ(Attach(62, options), 0);
    }
    CScannerInfo Scanner(BYTE kind, BYTE target, bool known = true) const {
        CScannerInfo info;
        info.valid = 1;
        info.modelCode = 62;
        info.connectionKind = kind;
        info.targetId = target;
        info.deviceRecord = record;
        // With the name blanked the driver lookup has no device to find: kind 2 with id 0 then
        // yields no text, while kind 1 still yields " (ID:0)".
        if (!known) std::memset(info.deviceRecord.InternalName, 0, sizeof info.deviceRecord.InternalName);
        return info;
    }
};

TEST_F(StiDeviceName, OnlySCSIScannersGetTheirTargetId) {
    struct Case {
        const char* name;
        CScannerInfo info;
        std::string text;
        BYTE targetAfter;
    };
    // Same kind and id as the first case, so only the cleared valid flag can account for the empty
    // text.
    CScannerInfo invalid = Scanner(1, 3);
    invalid.valid = 0;
    const std::vector<Case> cases = {
        {"ASPI", Scanner(1, 3), " (ID:3)", 3},
        {"ASPI target 0", Scanner(1, 0, false), " (ID:0)", 0},
        {"STI SCSI, id known: the driver is not asked", Scanner(2, 5), " (ID:5)", 5},
        {"STI SCSI, id 0: the driver answers", Scanner(2, 0), " (ID:6)", kDriverTargetId},
        {"STI SCSI, id 0, no such device", Scanner(2, 0, false), "", 0},
        {"USB 2.0", Scanner(3, 4), "", 4},
        {"USB 3.0", Scanner(5, 0), "", 0},
        {"network", Scanner(6, 0), "", 0},
        {"not connected", invalid, "", 3},
    };
    // Copied because the call can write the id back: kind 2 goes from 0 to 6.
    for (Case c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GetStiDeviceName(c.info), c.text);
        EXPECT_EQ(c.info.targetId, c.targetAfter);
    }
}

}  // namespace

}  // namespace sti_device_name_test
