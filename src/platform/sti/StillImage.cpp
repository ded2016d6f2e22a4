/*
 * Implements the service that lists scanners and opens them by name, drawing on the emulated and
 * SCSI generic providers. StiCreateInstance loads the emulated configuration before it hands out
 * the service object. A caller then takes an internal name from GetDeviceList and passes it to
 * CreateDevice, which wraps the provider's target in a StiDevice.
 */
#include "platform/sti/StillImage.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/sti/EmulatedProvider.h"
#include "platform/sti/ScsiGenericProvider.h"
#include "platform/sti/StiDevice.h"
#include "platform/sti/StiText.h"

namespace {

class StillImage final : public IStillImage {
public:
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override {
        // The count is kept in a local because m_refs no longer exists after the delete.
        const ULONG left = --m_refs;
        if (left == 0) delete this;
        return left;
    }

    HRESULT GetDeviceList(DWORD dwType, DWORD dwFlags, DWORD* pdwItemsReturned,
                          LPVOID* ppBuffer) override {
        if (pdwItemsReturned == nullptr || ppBuffer == nullptr) return E_POINTER;
        *pdwItemsReturned = 0;
        *ppBuffer = nullptr;
        if (dwType != StiDeviceTypeDefault && dwType != StiDeviceTypeScanner) return E_INVALIDARG;
        std::vector<STI_DEVICE_INFORMATION> entries;
        sti::emulated::AppendListEntries(entries);
        sti::scsi_generic::AppendListEntries(entries);
        // An empty list is a success, with the count 0 and the buffer null set above.
        if (entries.empty()) return S_OK;
        const std::size_t bytes = entries.size() * sizeof(STI_DEVICE_INFORMATION);
        // Allocated with malloc because LocalFree releases it with free; the vector's own storage
        // ends with this call. The outputs are filled in only after the copy, so a failed
        // allocation leaves them at 0 and null.
        void* buffer = std::malloc(bytes);
        if (buffer == nullptr) return E_OUTOFMEMORY;
        std::memcpy(buffer, entries.data(), bytes);
        *ppBuffer = buffer;
        *pdwItemsReturned = static_cast<DWORD>(entries.size());
        return S_OK;
    }

    HRESULT CreateDevice(const WCHAR* pwszDeviceName, DWORD dwMode, IStiDevice** ppDevice,
                         void* punkOuter) override {
        if (ppDevice == nullptr) return E_POINTER;
        *ppDevice = nullptr;
        if (pwszDeviceName == nullptr) return E_POINTER;
        if (punkOuter != nullptr) return E_INVALIDARG;
        const std::string name =
            sti::Utf16ToUtf8(sti::ReadBoundedWide(pwszDeviceName, STI_MAX_INTERNAL_NAME_LENGTH));
        // An emulated device answers to its name; any other name may be a
        // SCSI generic node (one look at the emulated list, not two).
        HRESULT hr = STIERR_INVALID_DEVICE_NAME;
        std::unique_ptr<sti::ScsiTarget> target = sti::emulated::Open(name, hr);
        // The SCSI generic provider is asked only when the emulated one does not know the name;
        // any other emulated failure goes back to the caller as it is.
        if (!target && hr == STIERR_INVALID_DEVICE_NAME && sti::scsi_generic::IsDeviceName(name))
            target = sti::scsi_generic::Open(name, hr);
        if (!target) return hr;
        *ppDevice = new sti::StiDevice(std::move(target));
        return S_OK;
    }

private:
    // Private, so the object can't live on the stack or be deleted from outside; it ends through
    // Release.
    ~StillImage() override = default;
    std::atomic<ULONG> m_refs{1};
};

}  // namespace

HRESULT StiCreateInstance(HINSTANCE, DWORD dwVer, IStillImage** ppSti, void* punkOuter) {
    if (ppSti == nullptr) return E_POINTER;
    *ppSti = nullptr;
    if (punkOuter != nullptr) return E_INVALIDARG;
    // Checked before the configuration is loaded, so a refused version registers no devices.
    if (dwVer != STI_VERSION) return STIERR_OLD_VERSION;
    sti::emulated::LoadConfigurationOnce();
    *ppSti = new StillImage;
    return S_OK;
}

void* LocalFree(void* hMem) {
    std::free(hMem);
    return nullptr;
}
