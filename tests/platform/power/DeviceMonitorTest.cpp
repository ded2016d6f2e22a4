// Devices coming and going: which announcements are a device-node change,
// delivered by the message loop from an injected source, and the device
// manager's own monitor opened and closed where there is one.
#include <fcntl.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/power/DeviceMonitor.h"
#include "platform/power/UdevEventSource.h"
#include "support/PumpUntil.h"
#include "support/ScriptedDeviceEvents.h"

namespace device_monitor_test {
namespace {

using std::chrono::milliseconds;

// Whether this folder exists decides which of the two UdevEventSource tests below runs; the other
// skips itself.
constexpr char kUdevRunFolder[] = "/run/udev";

TEST(DeviceMonitor, OnlyAnAddOrRemoveOfAUsbDeviceOrAScsiGenericNodeIsAChange) {
    struct Case {
        DeviceEvent event;
        // Handler calls expected for this one event, 0 or 1, since the count is reset before each
        // push.
        int changes;
    };
    const std::vector<Case> cases = {
        {{"add", "usb", "usb_device"}, 1},      {{"remove", "usb", "usb_device"}, 1},
        {{"add", "scsi_generic", ""}, 1},       {{"remove", "scsi_generic", ""}, 1},
        {{"add", "usb", "usb_interface"}, 0},   {{"change", "usb", "usb_device"}, 0},
        {{"bind", "usb", "usb_device"}, 0},     {{"unbind", "usb", "usb_device"}, 0},
        {{"change", "scsi_generic", ""}, 0},    {{"add", "scsi", "scsi_device"}, 0},
        {{"add", "block", "disk"}, 0},          {{"remove", "net", ""}, 0},
    };
    auto owned = std::make_unique<ScriptedDeviceEvents>();
    // The monitor takes ownership below, so this reference is the test's only way to the source
    // and holds only while the monitor lives.
    ScriptedDeviceEvents& source = *owned;
    int changes = 0;
    DeviceMonitor monitor([&] { ++changes; }, std::move(owned));
    ASSERT_TRUE(monitor.Watching());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event.action + " " + c.event.subsystem + " " + c.event.devtype);
        // The rule is checked on its own as well as through the loop: for an added usb_interface
        // it must give false, matching 0 == 1, and the handler must then stay uncalled.
        EXPECT_EQ(IsDeviceNodeChange(c.event), c.changes == 1);
        changes = 0;
        source.Push(c.event);
        // A case expecting 0 has no call to wait for, so the wait is for the queue to be emptied.
        ASSERT_TRUE(PumpUntil([&] { return source.Waiting() == 0; }));
        EXPECT_EQ(changes, c.changes);
    }
}

TEST(DeviceMonitor, EveryWaitingAnnouncementIsReadAndABatchIsOneChange) {
    auto owned = std::make_unique<ScriptedDeviceEvents>();
    ScriptedDeviceEvents& source = *owned;
    int changes = 0;
    DeviceMonitor monitor([&] { ++changes; }, std::move(owned));
    struct Batch {
        const char* name;
        std::vector<DeviceEvent> events;
        // The counter is not reset between batches: 1 after the first, still 1 after the second, 2
        // after the third.
        int changesAfter;  // counted from the first batch on
    };
    const std::vector<Batch> batches = {
        {"a scanner plugged in: the device, its interface, its generic node",
         {{"add", "usb", "usb_device"}, {"add", "usb", "usb_interface"}, {"add", "scsi_generic", ""}}, 1},
        {"only what does not count waits: no change, nothing left behind", {{"add", "usb", "usb_interface"}}, 1},
        // The change counts though it is not the batch's last word.
        {"unplugged: the device, then its interface",
         {{"remove", "usb", "usb_device"}, {"remove", "usb", "usb_interface"}}, 2},
    };
    for (const Batch& b : batches) {
        SCOPED_TRACE(b.name);
        // The whole batch is queued before the loop runs again; pumping between pushes could
        // deliver it in pieces, each counted as its own change.
        for (const DeviceEvent& event : b.events) source.Push(event);
        ASSERT_TRUE(PumpUntil([&] { return source.Waiting() == 0; }));
        // Leaves time for a surplus call to show up, which a check made right after the queue
        // empties could miss.
        PumpFor(milliseconds(50));
        EXPECT_EQ(changes, b.changesAfter);
    }
}

TEST(DeviceMonitor, WithoutASourceNothingIsWatched) {
    int changes = 0;
    DeviceMonitor monitor([&] { ++changes; }, nullptr);
    EXPECT_FALSE(monitor.Watching());
    PumpFor(milliseconds(20));
    EXPECT_EQ(changes, 0);
}

TEST(UdevEventSource, TheDeviceManagersMonitorOpensAndCloses) {
    if (!std::filesystem::exists(kUdevRunFolder))
        GTEST_SKIP() << "no device manager on this machine (no " << kUdevRunFolder << ")";
    std::unique_ptr<IDeviceEventSource> source = OpenUdevEventSource();
    ASSERT_NE(source, nullptr);
    EXPECT_GE(source->Descriptor(), 0);
    // Reading what waits never blocks the message loop.
    EXPECT_NE(fcntl(source->Descriptor(), F_GETFL) & O_NONBLOCK, 0);
    // The source is moved away here, so its descriptor has to be examined before this. The handler
    // counts nothing, as real devices may come or go meanwhile.
    DeviceMonitor monitor([] {}, std::move(source));
    EXPECT_TRUE(monitor.Watching());
    PumpFor(milliseconds(50));
}

TEST(UdevEventSource, WithoutTheDeviceManagerThereIsNoSourceAndNothingIsSaid) {
    if (std::filesystem::exists(kUdevRunFolder))
        GTEST_SKIP() << "the device manager runs on this machine (" << kUdevRunFolder << " exists)";
    // Capture starts before the call so that anything written to stderr while opening fails is
    // caught.
    testing::internal::CaptureStderr();
    EXPECT_EQ(OpenUdevEventSource(), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
}  // namespace device_monitor_test
