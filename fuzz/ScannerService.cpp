/*
 * Plays a still-image service with a single scanner, whose device objects sit on targets from the
 * caller's maker. Install fills one shared record and then gives CreateService to the connection
 * library; GetDeviceList and CreateDevice read that record under its mutex when they are called. A
 * Service therefore keeps nothing but its reference count, and one made earlier follows a later
 * Install. Remove takes the factory back and drops the maker, with whatever the maker had
 * captured.
 */
#include "ScannerService.h"

#include <atomic>
#include <cstdlib>
#include <mutex>

#include "device/connection/ConnectionTesting.h"
#include "platform/sti/StiDevice.h"
#include "platform/sti/StiText.h"

namespace scanner_service {

namespace {

// The device list hands out this name and CreateDevice accepts no other, so both have to use the
// same constant.
constexpr char kDeviceName[] = "fuzz:1";

struct Installed {
    std::mutex mutex;
    DWORD hardwareConfiguration = STI_HW_CONFIG_USB;
    TargetMaker make;
};

Installed& Current() {
    static Installed installed;
    return installed;
}

class Service final : public IStillImage {
public:
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override {
        // The count starts at 1 for the reference CreateService hands out. The result of the
        // decrement is kept in a local because the object may be gone once the count has dropped.
        const ULONG left = --m_refs;
        if (left == 0) delete this;
        return left;
    }

    HRESULT GetDeviceList(DWORD, DWORD, DWORD* count, LPVOID* buffer) override {
        if (!count || !buffer) return E_POINTER;
        // The entry passes to the caller through *buffer, and memory from calloc has to go back
        // through free. Fields not set below stay zero.
        auto* entry = static_cast<STI_DEVICE_INFORMATION*>(std::calloc(1, sizeof(STI_DEVICE_INFORMATION)));
        if (!entry) return E_OUTOFMEMORY;
        entry->dwSize = sizeof(STI_DEVICE_INFORMATION);
        entry->DeviceType = StiDeviceTypeScanner;
        sti::CopyToField(entry->szDeviceInternalName, STI_MAX_INTERNAL_NAME_LENGTH, sti::Utf8ToUtf16(kDeviceName));
        sti::CopyToField(entry->szVendorDescription, STI_MAX_DESCRIPTION_LENGTH, sti::Utf8ToUtf16("Morvessan"));
        sti::CopyToField(entry->szDeviceDescription, STI_MAX_DESCRIPTION_LENGTH,
                         sti::Utf8ToUtf16("Morvessan Document Scanner"));
        {
            std::lock_guard lock(Current().mutex);
            entry->dwHardwareConfiguration = Current().hardwareConfiguration;
        }
        *count = 1;
        *buffer = entry;
        return S_OK;
    }

    HRESULT CreateDevice(const WCHAR* name, DWORD, IStiDevice** device, void*) override {
        if (!device || !name) return E_POINTER;
        *device = nullptr;
        if (sti::Utf16ToUtf8(sti::ReadBoundedWide(name, STI_MAX_INTERNAL_NAME_LENGTH)) != kDeviceName)
            return STIERR_INVALID_DEVICE_NAME;
        std::unique_ptr<sti::ScsiTarget> target;
        {
            std::lock_guard lock(Current().mutex);
            // The maker runs with the mutex held, so it must not call Install or Remove:
            // std::mutex cannot be locked twice by one thread. With no maker, as after Remove, the
            // target stays null and the device is offline.
            if (Current().make) target = Current().make();
        }
        if (!target) return STIERR_DEVICE_OFFLINE;
        *device = new sti::StiDevice(std::move(target));
        return S_OK;
    }

private:
    // Private, so that the object can end only through Release.
    ~Service() override = default;
    std::atomic<ULONG> m_refs{1};
};

HRESULT CreateService(HINSTANCE, DWORD version, IStillImage** sti, void* outer) {
    if (!sti) return E_POINTER;
    *sti = nullptr;
    if (outer) return E_INVALIDARG;
    if (version != STI_VERSION) return STIERR_OLD_VERSION;
    *sti = new Service;
    return S_OK;
}

}  // namespace

void Install(DWORD hardwareConfiguration, TargetMaker make) {
    {
        std::lock_guard lock(Current().mutex);
        Current().hardwareConfiguration = hardwareConfiguration;
        Current().make = std::move(make);
    }
    // Set last, so that a service made through the factory finds the record already filled.
    DevSetStiFactory(&CreateService);
}

void Remove() {
    DevSetStiFactory(nullptr);
    std::lock_guard lock(Current().mutex);
    Current().make = nullptr;
}

}  // namespace scanner_service
