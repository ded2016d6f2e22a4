/*
 * Keeps a process-wide list of emulated scanners and opens them as SCSI targets. Registering fills
 * in the options' defaults and builds the list entry; Open looks a device up by name and makes a
 * target that connects to the emulator as an initiator of its own. One mutex guards the list, but
 * a target's commands run without it. Targets share ownership of the emulator and the device lock,
 * so they outlast the removal of their entry.
 */
#include "platform/sti/EmulatedDevices.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <optional>

#include "emulator/ScannerEmulator.h"
#include "platform/sti/DriverDescriptions.h"
#include "platform/sti/EmulatedProvider.h"
#include "platform/sti/SharedDeviceLock.h"
#include "platform/sti/StiText.h"

namespace sti {

namespace {

struct Registered {
    std::string name;
    std::shared_ptr<emu::ScannerEmulator> scanner;
    EmulatedDeviceOptions options;  // with every default filled in
    // One lock per registration, handed to every target opened from it, so that those targets
    // exclude one another.
    std::shared_ptr<SharedDeviceLock> lock;
    // The device list entry, in the list's wide form: built once, as
    // every enumeration lists the device.
    STI_DEVICE_INFORMATION listEntry{};
};

STI_DEVICE_INFORMATION ListEntryOf(const std::string& name, const EmulatedDeviceOptions& options) {
    STI_DEVICE_INFORMATION info{};
    info.dwSize = sizeof(info);
    info.DeviceType = StiDeviceTypeScanner;
    CopyToField(info.szDeviceInternalName, STI_MAX_INTERNAL_NAME_LENGTH, Utf8ToUtf16(name));
    info.dwHardwareConfiguration = options.hardwareConfiguration;
    CopyToField(info.szVendorDescription, STI_MAX_DESCRIPTION_LENGTH,
                Utf8ToUtf16(options.vendorDescription));
    CopyToField(info.szDeviceDescription, STI_MAX_DESCRIPTION_LENGTH,
                Utf8ToUtf16(options.deviceDescription));
    return info;
}

struct Registry {
    std::mutex mutex;
    std::vector<Registered> devices;
    // Neither unregistering nor clearing sets this back, so a number used in a default name is not
    // given out again.
    unsigned counter = 0;
};

// Built on the first call, which C++ makes thread-safe, so registering works even during static
// initialisation elsewhere.
Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

// Works on its own copy and replaces only empty or zero values. The order matters: the network
// flag and the hardware configuration must be settled before the USB speed, which depends on both.
// A USB profile with the network option set, for example, gets the USB configuration but keeps a
// speed of 0.
EmulatedDeviceOptions WithDefaults(const emu::ModelProfile& profile, EmulatedDeviceOptions o) {
    BYTE inquiry[96];
    profile.BuildInquiry(inquiry);
    const Descriptions described = DescribeInquiry(inquiry, sizeof(inquiry));
    if (o.vendorDescription.empty()) o.vendorDescription = described.vendor;
    if (o.deviceDescription.empty()) o.deviceDescription = described.device;
    if (profile.attachment == emu::Attachment::Network) o.network = true;
    if (o.hardwareConfiguration == 0) {
        switch (profile.attachment) {
            case emu::Attachment::Scsi: o.hardwareConfiguration = STI_HW_CONFIG_SCSI; break;
            case emu::Attachment::Usb: o.hardwareConfiguration = STI_HW_CONFIG_USB; break;
            case emu::Attachment::Network: o.hardwareConfiguration = STI_HW_CONFIG_NETWORK; break;
        }
    }
    if (o.requestMode == 0) o.requestMode = STI_REQUEST_MODE_PACKED;
    if (o.sessionMode == 0) o.sessionMode = STI_SESSION_MODE_SESSION;
    if (o.usbSpeed == 0 && o.hardwareConfiguration == STI_HW_CONFIG_USB && !o.network)
        o.usbSpeed = profile.usbSpeed;
    return o;
}

// What the driver answers of a device's options.
DriverAnswers AnswersOf(const EmulatedDeviceOptions& options) {
    DriverAnswers answers;
    answers.requestMode = options.requestMode;
    answers.sessionMode = options.sessionMode;
    answers.connection[0] = options.network ? STI_CONNECTION_NETWORK : 0;
    answers.connection[2] = options.scsiTargetId;
    // A network device reports 0 here even when a USB speed was given explicitly; the separate
    // usbSpeed answer below still carries that value.
    answers.connection[3] = options.network ? 0 : options.usbSpeed;
    answers.usbSpeed = options.usbSpeed;
    return answers;
}

// One device object's connection to an emulator: one initiator.
class EmulatedTarget final : public ScsiTarget {
public:
    // The initiator is connected through the member, not the parameter, which has been moved from
    // by then. This relies on m_scanner being declared before m_initiator, as members are
    // initialised in order of declaration.
    EmulatedTarget(std::shared_ptr<emu::ScannerEmulator> scanner,
                   std::shared_ptr<SharedDeviceLock> lock, const EmulatedDeviceOptions& options)
        : m_scanner(std::move(scanner)),
          m_lock(std::move(lock)),
          m_answers(AnswersOf(options)),
          m_initiator(m_scanner->Connect()) {}

    ~EmulatedTarget() override {
        // The lock knows its holder by this object's address, so it is given up while that address
        // is still valid.
        m_lock->Unlock(this);
        m_scanner->Disconnect(m_initiator);
    }

    TargetResult Execute(std::span<const BYTE> cdb, Direction direction, std::span<BYTE> data,
                         DWORD timeoutMs) override {
        const emu::DataDirection dir = direction == Direction::In    ? emu::DataDirection::In
                                       : direction == Direction::Out ? emu::DataDirection::Out
                                                                     : emu::DataDirection::None;
        // A scanner that does not answer (a stall) is given up at the
        // caller's bound, as a host adapter aborts a command that times out.
        std::optional<emu::FaultInjector::CommandTimeout> bound;
        // With the default timeout no bound is set. Otherwise the bound lives until the function
        // returns, so it also covers the sense request below.
        if (timeoutMs != STI_DEFAULT_COMMAND_TIMEOUT)
            bound.emplace(m_scanner->Faults(), std::chrono::milliseconds(timeoutMs));
        const emu::CommandOutcome outcome = m_scanner->Execute(m_initiator, cdb, dir, data);
        TargetResult result;
        if (outcome.transport != emu::Transport::Completed) {
            // Gone, or offline: not a command that went unanswered in time.
            result.gone = outcome.transport == emu::Transport::Vanished || m_scanner->IsOffline();
            return result;
        }
        result.answered = true;
        result.status = outcome.status;
        // Clamped to the buffer, so a caller can rely on the count when reading the data back.
        result.transferred = std::min(outcome.transferred, data.size());
        // The same initiator must ask, since sense data is kept for the one whose command failed.
        // The fifth byte of the command is the number of bytes allowed back. If this request
        // fails, the result still carries the CHECK CONDITION status, only without a sense length.
        if (outcome.status == emu::kStatusCheckCondition) {
            // Fetch the sense bytes at once, as a SCSI host adapter does.
            const BYTE requestSense[6] = {emu::kOpRequestSense, 0, 0, 0, emu::kSenseDataLength, 0};
            const emu::CommandOutcome sense = m_scanner->Execute(
                m_initiator, requestSense, emu::DataDirection::In,
                std::span<BYTE>(result.sense, emu::kSenseDataLength));
            if (sense.transport == emu::Transport::Completed && sense.status == emu::kStatusGood)
                result.senseLength = std::min(sense.transferred, emu::kSenseDataLength);
        }
        return result;
    }

    HRESULT Lock(DWORD timeoutMs) override {
        // Tested before the lock is tried, so a missing device is reported as offline and not as
        // locked, and without spending the timeout.
        if (m_scanner->IsVanished() || m_scanner->IsOffline()) return STIERR_DEVICE_OFFLINE;
        return m_lock->Lock(this, std::chrono::milliseconds(timeoutMs)) ? S_OK
                                                                        : STIERR_DEVICE_LOCKED;
    }
    void Unlock() override { m_lock->Unlock(this); }
    bool LockedByOther() const override { return m_lock->HeldByOther(this); }

    DriverAnswers Answers() const override {
        DriverAnswers answers = m_answers;
        // Comes from the emulator's profile, as the options that the other answers were worked out
        // from do not hold it.
        answers.optionUnitKind = m_scanner->Profile().optionUnitKind;
        return answers;
    }

private:
    std::shared_ptr<emu::ScannerEmulator> m_scanner;
    std::shared_ptr<SharedDeviceLock> m_lock;
    // What the driver answers of the device's options, worked out once.
    DriverAnswers m_answers;
    emu::ScannerEmulator::Initiator m_initiator;
};

}  // namespace

std::string RegisterEmulatedDevice(std::shared_ptr<emu::ScannerEmulator> scanner,
                                   const EmulatedDeviceOptions& options) {
    if (!scanner) return {};
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    Registered entry;
    entry.options = WithDefaults(scanner->Profile(), options);
    // Counts named registrations too: after a first device with a name of its own, an unnamed
    // second one becomes "emulated:2".
    ++registry.counter;
    entry.name = options.internalName.empty() ? "emulated:" + std::to_string(registry.counter)
                                              : options.internalName;
    entry.options.internalName = entry.name;
    entry.listEntry = ListEntryOf(entry.name, entry.options);
    // Copied for the return value, because the entry is moved into the list below.
    const std::string name = entry.name;
    entry.scanner = std::move(scanner);
    entry.lock = std::make_shared<SharedDeviceLock>();
    auto it = std::find_if(registry.devices.begin(), registry.devices.end(),
                           [&](const Registered& r) { return r.name == entry.name; });
    // A replaced device keeps its place in the list. Targets opened before go on with the old
    // emulator and the old lock, so they do not compete with targets opened afterwards.
    if (it != registry.devices.end())
        *it = std::move(entry);
    else
        registry.devices.push_back(std::move(entry));
    return name;
}

bool UnregisterEmulatedDevice(const std::string& internalName) {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    const auto before = registry.devices.size();
    std::erase_if(registry.devices, [&](const Registered& r) { return r.name == internalName; });
    return registry.devices.size() != before;
}

void ClearEmulatedDevices() {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    registry.devices.clear();
}

ScopedEmulatedDevice::ScopedEmulatedDevice(std::shared_ptr<emu::ScannerEmulator> scanner,
                                           const EmulatedDeviceOptions& options)
    : m_name(RegisterEmulatedDevice(std::move(scanner), options)) {}

ScopedEmulatedDevice::~ScopedEmulatedDevice() {
    // The name is empty when a null emulator was passed, and then nothing was registered.
    if (!m_name.empty()) UnregisterEmulatedDevice(m_name);
}

std::u16string ScopedEmulatedDevice::WideName() const { return Utf8ToUtf16(m_name); }

namespace emulated {

void AppendListEntries(std::vector<STI_DEVICE_INFORMATION>& entries) {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    for (const Registered& device : registry.devices) {
        // Only a vanished scanner is left out; one that is merely offline stays listed.
        if (device.scanner->IsVanished()) continue;
        entries.push_back(device.listEntry);
    }
}

// Sets hr on every path: a vanished device is told apart from an unknown name. An offline device
// still opens, and its target reports the state when it is locked or sent a command.
std::unique_ptr<ScsiTarget> Open(const std::string& internalName, HRESULT& hr) {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    for (const Registered& device : registry.devices) {
        if (device.name != internalName) continue;
        if (device.scanner->IsVanished()) {
            hr = STIERR_DEVICE_OFFLINE;
            return nullptr;
        }
        hr = S_OK;
        return std::make_unique<EmulatedTarget>(device.scanner, device.lock, device.options);
    }
    hr = STIERR_INVALID_DEVICE_NAME;
    return nullptr;
}

// Looks at the name alone, so a vanished scanner still counts until it is unregistered.
bool IsRegistered(const std::string& internalName) {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    return std::any_of(registry.devices.begin(), registry.devices.end(),
                       [&](const Registered& r) { return r.name == internalName; });
}

}  // namespace emulated

}  // namespace sti
