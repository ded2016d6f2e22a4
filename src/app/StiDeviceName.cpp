/*
 * Builds the target-id text from the scanner record and, for an STI scanner whose id is still 0,
 * opens the device through the still-image interface to ask its driver. A nonzero answer stored in
 * the record spares later calls that query.
 */
#include "app/StiDeviceName.h"

#include "app/Environment.h"
#include "platform/sti/StillImage.h"

namespace {

constexpr BYTE kAspiScsi = 1;
constexpr BYTE kStiScsi = 2;
constexpr DWORD kDriverLockTimeoutMs = 30000;

std::string IdText(BYTE targetId) { return " (ID:" + std::to_string(targetId) + ")"; }

// Releases a still-image object on every path.
template <class T>
struct Released {
    T* object = nullptr;
    ~Released() {
        if (object) object->Release();
    }
};

// The driver's connection query on a device object of its own: byte 2 of
// the answer, or -1 when any step fails.
int AskTargetId(const CScannerInfo& scanner) {
    // Declared before the device, so it is destroyed after it: the device is released first.
    Released<IStillImage> sti;
    if (FAILED(StiCreateInstance(nullptr, STI_VERSION, &sti.object, nullptr)) || !sti.object) return -1;
    Released<IStiDevice> device;
    const auto* name = reinterpret_cast<const WCHAR*>(scanner.deviceRecord.InternalName);
    if (FAILED(sti.object->CreateDevice(name, STI_DEVICE_CREATE_STATUS, &device.object, nullptr)) || !device.object)
        return -1;
    if (FAILED(device.object->LockDevice(kDriverLockTimeoutMs))) return -1;
    BYTE answer[4] = {};
    const HRESULT hr = device.object->Escape(STI_ESCAPE_CONNECTION, answer, 0, nullptr, 0, nullptr);
    // Unlocked before the result is examined, so a failed query does not leave the device locked.
    device.object->UnLockDevice();
    // A byte is 0 to 255, so -1 cannot be mistaken for an id.
    return SUCCEEDED(hr) ? answer[2] : -1;
}

}  // namespace

std::string GetStiDeviceName(CScannerInfo& scanner) {
    if (!scanner.valid) return {};
    // Here an id of 0 is shown as it stands, " (ID:0)".
    if (scanner.connectionKind == kAspiScsi) return IdText(scanner.targetId);
    if (scanner.connectionKind != kStiScsi || !IsNtVersion5OrLater()) return {};
    if (scanner.targetId != 0) return IdText(scanner.targetId);
    const int asked = AskTargetId(scanner);
    if (asked < 0) return {};
    // An answer of 0 also gives " (ID:0)", but the next call asks again.
    scanner.targetId = static_cast<BYTE>(asked);
    return IdText(scanner.targetId);
}
