/*
 * Tests the still-image service against emulated scanners: creating it, listing and opening
 * devices, locking them and asking the query escapes. The fixture creates the service and empties
 * the device registry around each test, so a test sees just the devices it registers itself. Those
 * registrations last as long as their scoped objects, and a test opens a device by the name such
 * an object reports. Faults set on an emulator that the test still holds change what the service
 * answers for a device already registered or open.
 */
#include "platform/sti/StillImage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "emulator/ScannerEmulator.h"
#include "platform/sti/EmulatedDevices.h"
#include "platform/sti/StiTestSupport.h"

namespace still_image_test {
namespace {

using namespace sti_test;

// Reads a fixed-width field up to its first zero or its full width, whichever comes first, since a
// full field has no terminator.
std::u16string Field(const WCHAR* field, std::size_t units) {
    std::u16string text;
    for (std::size_t i = 0; i < units && field[i] != 0; ++i) text.push_back(field[i]);
    return text;
}

class StillImageTest : public ::testing::Test {
protected:
    // The service first: it registers the configured devices once, which
    // the tests then remove.
    StillImagePtr sti = CreateService();
    // Members are initialised before this body runs, so the clearing comes after the service has
    // registered its devices. In the reverse order the configured devices would stay in the lists
    // that the tests count.
    StillImageTest() { sti::ClearEmulatedDevices(); }
    ~StillImageTest() override { sti::ClearEmulatedDevices(); }
};

TEST_F(StillImageTest, CreateInstanceChecksItsArguments) {
    // The invalid non-null pointer proves that a refused call writes null to the result rather
    // than leaving it alone.
    IStillImage* other = reinterpret_cast<IStillImage*>(0x1);
    EXPECT_EQ(StiCreateInstance(nullptr, 1, &other, nullptr), STIERR_OLD_VERSION);
    EXPECT_EQ(other, nullptr);
    EXPECT_EQ(StiCreateInstance(nullptr, STI_VERSION, nullptr, nullptr), E_POINTER);
    // A non-null outer object is refused even though the version and result pointer are good.
    int outer = 0;
    EXPECT_EQ(StiCreateInstance(nullptr, STI_VERSION, &other, &outer), E_INVALIDARG);
}

TEST_F(StillImageTest, NoDeviceGivesAnEmptyList) {
    // Both results start with wrong values, so the checks below pass only if the call writes them
    // on success too.
    DWORD count = 7;
    void* buffer = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(sti->GetDeviceList(StiDeviceTypeDefault, 0, &count, &buffer), S_OK);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(buffer, nullptr);
    EXPECT_EQ(sti->GetDeviceList(StiDeviceTypeDefault, 0, nullptr, &buffer), E_POINTER);
}

TEST_F(StillImageTest, ListsEmulatedDevicesInRegistrationOrder) {
    // Registered without options, this device takes the default texts, and its name has to be
    // asked for with `WideName`.
    sti::ScopedEmulatedDevice usb(emu::ScannerEmulator::ForModel(62));
    sti::EmulatedDeviceOptions options;
    options.internalName = "scanner-b";
    options.deviceDescription = "TQ 6820";
    sti::ScopedEmulatedDevice scsi(emu::ScannerEmulator::ForModel(1), options);

    const auto list = List(*sti);
    // The loop below indexes `expected` by the list's size, so a longer list has to stop the test
    // here.
    ASSERT_EQ(list.size(), 2u);
    const struct {
        std::u16string name, vendor, device;
        DWORD hardware;
    } expected[] = {
        {usb.WideName(), u"Morvessan", u"Morvessan Document Scanner", STI_HW_CONFIG_USB},
        {u"scanner-b", u"Morvessan", u"TQ 6820", STI_HW_CONFIG_SCSI},
    };
    for (std::size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list[i].dwSize, sizeof(STI_DEVICE_INFORMATION));
        EXPECT_EQ(list[i].DeviceType, StiDeviceTypeScanner);
        EXPECT_EQ(Field(list[i].szDeviceInternalName, STI_MAX_INTERNAL_NAME_LENGTH), expected[i].name);
        EXPECT_EQ(Field(list[i].szVendorDescription, STI_MAX_DESCRIPTION_LENGTH), expected[i].vendor);
        EXPECT_EQ(Field(list[i].szDeviceDescription, STI_MAX_DESCRIPTION_LENGTH), expected[i].device);
        EXPECT_EQ(list[i].dwHardwareConfiguration, expected[i].hardware);
    }
}

TEST_F(StillImageTest, TextThatFillsItsFieldHasNoTerminator) {
    sti::EmulatedDeviceOptions options;
    // The text must be at least as long as the field for this test to mean anything; the list is
    // expected to hold exactly the field's width of it.
    options.deviceDescription = std::string(200, 'D');
    options.internalName = std::string(STI_MAX_INTERNAL_NAME_LENGTH, 'n');
    sti::ScopedEmulatedDevice device(emu::ScannerEmulator::ForModel(62), options);
    const auto list = List(*sti);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(Field(list[0].szDeviceDescription, STI_MAX_DESCRIPTION_LENGTH),
              std::u16string(STI_MAX_DESCRIPTION_LENGTH, u'D'));
    // The name fills its field; CreateDevice reads no further than the field.
    WCHAR name[STI_MAX_INTERNAL_NAME_LENGTH + 4];
    // The four extra units stand where a terminator would be. If `CreateDevice` read past the
    // field, the name would no longer match and the open would fail.
    std::copy_n(list[0].szDeviceInternalName, STI_MAX_INTERNAL_NAME_LENGTH, name);
    std::fill_n(name + STI_MAX_INTERNAL_NAME_LENGTH, 4, u'x');
    IStiDevice* opened = nullptr;
    EXPECT_EQ(sti->CreateDevice(name, STI_DEVICE_CREATE_STATUS, &opened, nullptr), S_OK);
    DevicePtr owner(opened);
}

TEST_F(StillImageTest, CreateDeviceRefusals) {
    auto scanner = emu::ScannerEmulator::ForModel(62);
    sti::ScopedEmulatedDevice device(scanner);
    IStiDevice* opened = reinterpret_cast<IStiDevice*>(0x1);
    // An unknown emulated name is an invalid name, while a device path that cannot be opened
    // counts as offline. The stale pointer must be null after the refusal.
    EXPECT_EQ(sti->CreateDevice(u"emulated:999", 1, &opened, nullptr), STIERR_INVALID_DEVICE_NAME);
    EXPECT_EQ(opened, nullptr);
    EXPECT_EQ(sti->CreateDevice(u"/dev/sg999", 1, &opened, nullptr), STIERR_DEVICE_OFFLINE);
    EXPECT_EQ(sti->CreateDevice(nullptr, 1, &opened, nullptr), E_POINTER);
    EXPECT_EQ(sti->CreateDevice(device.WideName().c_str(), 1, nullptr, nullptr), E_POINTER);

    // From here the emulator acts as unplugged although it is still registered: opening by its
    // valid name fails as offline, and the list skips it. Clearing the faults brings it back
    // without a new registration.
    scanner->Faults().VanishAfter(0);
    EXPECT_EQ(sti->CreateDevice(device.WideName().c_str(), 1, &opened, nullptr), STIERR_DEVICE_OFFLINE);
    EXPECT_TRUE(List(*sti).empty()) << "a vanished device leaves the list";
    scanner->Faults().Clear();
    EXPECT_EQ(List(*sti).size(), 1u);
}

TEST_F(StillImageTest, DeviceLockIsExclusiveAndBounded) {
    // Declared before the two device objects, so they are released before the registration ends.
    sti::ScopedEmulatedDevice device(emu::ScannerEmulator::ForModel(62));
    DevicePtr a = Open(*sti, device.WideName());
    DevicePtr b = Open(*sti, device.WideName());

    ASSERT_EQ(a->LockDevice(0), S_OK);
    EXPECT_EQ(a->LockDevice(0), S_OK) << "the holder may lock again";
    EXPECT_EQ(b->LockDevice(0), STIERR_DEVICE_LOCKED);
    // With a short wait the answer is the same as with none, because `a` keeps the lock
    // throughout.
    EXPECT_EQ(b->LockDevice(5), STIERR_DEVICE_LOCKED);
    Bytes none;
    // Six zero bytes and no data make the smallest command here; it is the lock that decides the
    // outcome, as the same command through `a` succeeds.
    const Sent refused = Send(*b, Layout::Packed, {0, 0, 0, 0, 0, 0}, STI_DIRECTION_NONE, none);
    EXPECT_EQ(refused.hr, E_FAIL);
    EXPECT_EQ(refused.statusWord, STI_STATUS_BUSY) << "a command past another's lock is refused as busy";
    EXPECT_EQ(Send(*a, Layout::Packed, {0, 0, 0, 0, 0, 0}, STI_DIRECTION_NONE, none).hr, S_OK);

    // Unlocking without holding the lock is no error, but it must not take the lock from `a`,
    // whose own unlock still returns S_OK.
    EXPECT_EQ(b->UnLockDevice(), S_FALSE);
    EXPECT_EQ(a->UnLockDevice(), S_OK);
    EXPECT_EQ(b->LockDevice(0), S_OK);
    // Releasing a device object gives its lock back.
    b.reset();
    // `b` held the lock and did not unlock it, so this succeeds only if the release gave it up.
    EXPECT_EQ(a->LockDevice(0), S_OK);
}

TEST_F(StillImageTest, LockOfOfflineOrVanishedDevice) {
    auto scanner = emu::ScannerEmulator::ForModel(62);
    sti::ScopedEmulatedDevice device(scanner);
    DevicePtr a = Open(*sti, device.WideName());
    // Offline is a state that can be undone: the same open object locks again once it is cleared.
    // The device is unlocked before it vanishes, so the last refusal is not about a lock still
    // held.
    scanner->Faults().SetOffline(true);
    EXPECT_EQ(a->LockDevice(100), STIERR_DEVICE_OFFLINE);
    scanner->Faults().SetOffline(false);
    EXPECT_EQ(a->LockDevice(100), S_OK);
    EXPECT_EQ(a->UnLockDevice(), S_OK);
    scanner->Faults().VanishAfter(0);
    EXPECT_EQ(a->LockDevice(100), STIERR_DEVICE_OFFLINE);
}

// One device set-up with the answers expected from it. In the rows below, the last connection byte
// equals the USB speed, and the network row has 0 for both.
struct QueryCase {
    const char* name;
    int model;
    sti::EmulatedDeviceOptions options;
    BYTE connection[4];
    DWORD sessionMode;
    BYTE requestMode;
    BYTE usbSpeed;
    DWORD optionUnit;
};

TEST_F(StillImageTest, QueryEscapesInBothVariants) {
    sti::EmulatedDeviceOptions raw;
    raw.requestMode = STI_REQUEST_MODE_RAW;
    raw.sessionMode = STI_SESSION_MODE_PER_COMMAND;
    sti::EmulatedDeviceOptions lan;
    lan.network = true;
    lan.hardwareConfiguration = STI_HW_CONFIG_NETWORK;
    const QueryCase cases[] = {
        {"usb 3", 62, {}, {0, 0, 0, 3}, 2, STI_REQUEST_MODE_PACKED, 3, 0},
        {"raw per command", 13, raw, {0, 0, 0, 1}, 1, STI_REQUEST_MODE_RAW, 1, 0},
        {"network", 57, lan, {3, 0, 0, 0}, 2, STI_REQUEST_MODE_PACKED, 0, 0},
        {"option unit", 44, {}, {0, 0, 0, 1}, 2, STI_REQUEST_MODE_PACKED, 1, 2},
    };
    for (const QueryCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Both objects live for one pass, so each case starts with the previous device closed and
        // unregistered.
        sti::ScopedEmulatedDevice device(emu::ScannerEmulator::ForModel(c.model), c.options);
        DevicePtr dev = Open(*sti, device.WideName());

        // Native: the answer's address as input, size 0, no output.
        BYTE connection[4] = {9, 9, 9, 9};
        EXPECT_EQ(dev->Escape(STI_ESCAPE_CONNECTION, connection, 0, nullptr, 0, nullptr), S_OK);
        EXPECT_EQ(0, std::memcmp(connection, c.connection, 4));
        DWORD session = 1234;
        EXPECT_EQ(dev->Escape(STI_ESCAPE_SESSION_MODE, &session, 0, nullptr, 0, nullptr), S_OK);
        EXPECT_EQ(session, c.sessionMode);
        DWORD option = 1234;
        EXPECT_EQ(dev->Escape(STI_ESCAPE_OPTION_UNIT, &option, 0, nullptr, 0, nullptr), S_OK);
        EXPECT_EQ(option, c.optionUnit);

        // WOW64: the answer as output with its size; session mode with size 1.
        BYTE out[4] = {9, 9, 9, 9};
        DWORD returned = 0;
        EXPECT_EQ(dev->Escape(STI_ESCAPE_CONNECTION, nullptr, 0, out, 4, &returned), S_OK);
        EXPECT_EQ(returned, 4u);
        EXPECT_EQ(0, std::memcmp(out, c.connection, 4));
        // The second byte is a guard: the answer is a DWORD in the native variant, and writing it
        // whole here would overrun the size of 1.
        BYTE sessionByte[2] = {9, 9};
        EXPECT_EQ(dev->Escape(STI_ESCAPE_SESSION_MODE, nullptr, 0, sessionByte, 1, &returned), S_OK);
        EXPECT_EQ(returned, 1u);
        EXPECT_EQ(sessionByte[0], c.sessionMode);
        EXPECT_EQ(sessionByte[1], 9) << "nothing beyond the size given";

        // One-byte answers in both variants.
        BYTE mode = STI_REQUEST_MODE_PACKED;
        EXPECT_EQ(dev->Escape(STI_ESCAPE_REQUEST_MODE, nullptr, 0, &mode, 1, nullptr), S_OK);
        EXPECT_EQ(mode, c.requestMode);
        BYTE speed = 0xFF;
        EXPECT_EQ(dev->Escape(STI_ESCAPE_USB_SPEED, nullptr, 0, &speed, 1, &returned), S_OK);
        EXPECT_EQ(speed, c.usbSpeed);
        // With neither input nor output there is nowhere to put the answer, so the call must
        // refuse.
        EXPECT_EQ(dev->Escape(STI_ESCAPE_REQUEST_MODE, nullptr, 0, nullptr, 0, nullptr), E_INVALIDARG);
    }
}

}  // namespace

}  // namespace still_image_test
