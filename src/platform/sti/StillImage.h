#pragma once
// The still-image service: the list of attached imaging devices and, per
// device, the driver's escape interface and its device lock. The program
// reaches its scanner only through these two interfaces. Devices come from
// two providers: emulated scanners (see EmulatedDevices.h) and SCSI-attached
// scanners reached through the Linux SCSI generic driver.
//
// Objects are reference counted: every pointer handed out carries one
// reference, which its holder gives back with Release().
#include <cstddef>
#include <cstdint>

#include "platform/WinTypes.h"
#include "platform/sti/StiEscape.h"

using HRESULT = std::int32_t;
using WCHAR = char16_t;
using LPDWORD = DWORD*;
using HINSTANCE = void*;

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
// The device is offline (absent, switched off, or gone); answered by
// LockDevice and CreateDevice.
constexpr HRESULT STIERR_DEVICE_OFFLINE = static_cast<HRESULT>(0x80210005u);
// Another device object holds the device lock and did not release it within
// the time-out.
constexpr HRESULT STIERR_DEVICE_LOCKED = static_cast<HRESULT>(0x8021000Du);
// No device of that internal name.
constexpr HRESULT STIERR_INVALID_DEVICE_NAME = static_cast<HRESULT>(0x80210006u);
// StiCreateInstance with a version the service does not provide.
constexpr HRESULT STIERR_OLD_VERSION = static_cast<HRESULT>(0x80210001u);

inline bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
inline bool FAILED(HRESULT hr) { return hr < 0; }

constexpr DWORD STI_VERSION = 2;

// IStiDevice::SetCommandTimeout: no bound of the caller's, the driver's own.
constexpr DWORD STI_DEFAULT_COMMAND_TIMEOUT = 0xFFFFFFFF;

// Device types of a list entry.
constexpr DWORD StiDeviceTypeDefault = 0;  // GetDeviceList: every type
constexpr DWORD StiDeviceTypeScanner = 1;

// Hardware configuration of a list entry: how the device is attached.
constexpr DWORD STI_HW_CONFIG_UNKNOWN = 0x01;
constexpr DWORD STI_HW_CONFIG_SCSI = 0x02;
constexpr DWORD STI_HW_CONFIG_USB = 0x04;
constexpr DWORD STI_HW_CONFIG_NETWORK = 0x40;

// CreateDevice modes.
constexpr DWORD STI_DEVICE_CREATE_STATUS = 1;  // status access: escapes and the lock

// Sizes of the text fields of a list entry, in UTF-16 code units.
constexpr std::size_t STI_MAX_INTERNAL_NAME_LENGTH = 128;  // 256 bytes
constexpr std::size_t STI_MAX_DESCRIPTION_LENGTH = 128;

// One entry of the device list. The text fields are UTF-16 and fixed-size:
// a text that fills its field has no terminating zero, so readers must
// stop at the field's end.
struct STI_DEVICE_INFORMATION {
    DWORD dwSize;                   // sizeof(STI_DEVICE_INFORMATION)
    DWORD DeviceType;               // StiDeviceTypeScanner
    WCHAR szDeviceInternalName[STI_MAX_INTERNAL_NAME_LENGTH];  // the name CreateDevice takes
    DWORD dwHardwareConfiguration;  // STI_HW_CONFIG_*
    WCHAR szVendorDescription[STI_MAX_DESCRIPTION_LENGTH];     // e.g. u"Morvessan"
    WCHAR szDeviceDescription[STI_MAX_DESCRIPTION_LENGTH];     // e.g. u"Morvessan Document Scanner"
};

// One opened device: the scanner's still-image driver.
class IStiDevice {
public:
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

    // Takes the device lock, waiting at most dwTimeOut ms for another holder.
    // S_OK (also when this object holds it already); STIERR_DEVICE_LOCKED on
    // time-out; STIERR_DEVICE_OFFLINE when the device is offline or gone.
    virtual HRESULT LockDevice(DWORD dwTimeOut) = 0;
    // Releases the lock when this object holds it; S_OK, S_FALSE when not held.
    virtual HRESULT UnLockDevice() = 0;

    // The driver's escape functions (StiEscape.h). Results:
    //  - S_OK: the request completed with target status GOOD (for escape 1
    //    the status word reads STI_STATUS_COMPLETED); *pdwActualData (when
    //    given) holds the bytes written to the output buffer;
    //  - E_FAIL with status word STI_STATUS_BUSY: in use by another program
    //    (a reservation of another initiator, a busy target, or another
    //    device object holding the lock); the raw escapes (0x1001, 0x1002),
    //    which carry no status word, answer STIERR_DEVICE_LOCKED instead;
    //  - E_FAIL with status word STI_STATUS_ERROR: CHECK CONDITION (a
    //    REQUEST SENSE sent next returns its sense bytes) or a transport
    //    failure (the REQUEST SENSE sent next fails as well);
    //  - E_INVALIDARG: a malformed request (unknown direction, CDB longer
    //    than 10 bytes, input or output smaller than the request says); no
    //    command reaches the device;
    //  - E_NOTIMPL: an unknown escape function.
    // Lengths are never trusted: nothing is read or written beyond the sizes
    // given, and a read never reports more bytes than it was given room for.
    virtual HRESULT Escape(DWORD EscapeFunction, LPVOID lpInData, DWORD cbInDataSize,
                           LPVOID pOutData, DWORD dwOutDataSize, LPDWORD pdwActualData) = 0;

    // Bounds every later request escape (1, 0x1001, 0x1002) of this object:
    // a device that does not answer within dwTimeOut ms (at least 1) ends
    // the request as a transport failure (E_FAIL, status word
    // STI_STATUS_ERROR, and the REQUEST SENSE that follows fails too).
    // STI_DEFAULT_COMMAND_TIMEOUT, the initial value, leaves the bound to
    // the driver (the SCSI generic driver's own command time-out; an
    // emulated device's fault bound). Not part of the Windows interface:
    // there the driver knows its own bound; E_NOTIMPL from a driver that
    // cannot take one.
    virtual HRESULT SetCommandTimeout(DWORD dwTimeOut) {
        (void)dwTimeOut;
        return E_NOTIMPL;
    }

protected:
    virtual ~IStiDevice() = default;
};

// The still-image service instance.
class IStillImage {
public:
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

    // Lists the attached devices (dwType StiDeviceTypeDefault or
    // StiDeviceTypeScanner, dwFlags 0). *ppBuffer receives an array of
    // *pdwItemsReturned entries, to be freed with LocalFree; with no device
    // the count is 0 and the buffer null. The order is: emulated devices in
    // the order of their registration, then SCSI generic devices by number.
    virtual HRESULT GetDeviceList(DWORD dwType, DWORD dwFlags, DWORD* pdwItemsReturned,
                                  LPVOID* ppBuffer) = 0;
    // Opens the device of that internal name (read at most
    // STI_MAX_INTERNAL_NAME_LENGTH units, up to the first zero).
    // STIERR_INVALID_DEVICE_NAME when no such device is listed;
    // STIERR_DEVICE_OFFLINE when it cannot be opened.
    virtual HRESULT CreateDevice(const WCHAR* pwszDeviceName, DWORD dwMode,
                                 IStiDevice** ppDevice, void* punkOuter) = 0;

protected:
    virtual ~IStillImage() = default;
};

// Creates a service instance. dwVer must be STI_VERSION; hinst and punkOuter
// are not used (punkOuter must be null). The emulated devices of the
// configuration file are registered on the first call (EmulatedDevices.h).
HRESULT StiCreateInstance(HINSTANCE hinst, DWORD dwVer, IStillImage** ppSti, void* punkOuter);

// Frees a buffer handed out by GetDeviceList; null is allowed. Returns null.
void* LocalFree(void* hMem);
