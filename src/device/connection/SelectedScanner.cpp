/*
 * Keeps one device record under a per-user registry key as six separate values, two raw byte
 * arrays and four bytes widened to DWORDs. Saving and loading must agree on each name and size,
 * because loading takes a value of another size as missing. Changing an array's length in the
 * record therefore makes choices saved earlier fail to load.
 */
#include "device/connection/SelectedScanner.h"

#include <cstring>
#include <string>
#include <vector>

#include "platform/Registry.h"

namespace {

const std::string kScannerKey = std::string("Software\\Morvessan\\") + "Harrowfeld" + "\\Scanner";

// A value of exactly `size` bytes; a value of another size is taken as
// missing and leaves `data` as it was.
bool QueryExact(const RegKey& key, const char* name, void* data, DWORD size) {
    // Reading goes through a scratch buffer, so a short value cannot leave the caller's field half
    // overwritten.
    std::vector<BYTE> buffer(size);
    DWORD got = size;
    if (key.QueryValue(name, nullptr, buffer.data(), &got) != ERROR_SUCCESS || got != size) return false;
    std::memcpy(data, buffer.data(), size);
    return true;
}

bool QueryByteOfDword(const RegKey& key, const char* name, BYTE& value) {
    DWORD v = 0;
    if (!QueryExact(key, name, &v, sizeof v)) return false;
    // Only the low byte is kept: a stored 0x0103 reads as 3, without an error.
    value = static_cast<BYTE>(v & 0xFF);
    return true;
}

}  // namespace

BOOL LoadSelectedScanner(DeviceRecord& record) {
    std::memset(&record, 0, sizeof record);
    RegKey key;
    if (key.Open(HKEY_CURRENT_USER, kScannerKey, KEY_READ) != ERROR_SUCCESS) return FALSE;
    // The && chain stops at the first failure, so later fields stay zero from the memset.
    const bool all = QueryExact(key, "Inquiry", record.InquiryData, sizeof record.InquiryData) &&
                     QueryByteOfDword(key, "kind", record.Kind) &&
                     QueryByteOfDword(key, "hostID", record.HostAdapterId) &&
                     QueryByteOfDword(key, "TargetID", record.TargetId) &&
                     QueryByteOfDword(key, "UsbSpeed", record.UsbSpeed) &&
                     QueryExact(key, "InternalName", record.InternalName, sizeof record.InternalName);
    return all ? TRUE : FALSE;
}

BOOL SaveSelectedScanner(const DeviceRecord& record) {
    RegKey key;
    if (key.Create(HKEY_CURRENT_USER, kScannerKey, KEY_WRITE | KEY_READ) != ERROR_SUCCESS) return FALSE;
    // A failed write ends the chain, and values already written stay in the key.
    const bool all =
        key.SetValue("Inquiry", REG_BINARY, record.InquiryData, sizeof record.InquiryData) == ERROR_SUCCESS &&
        key.SetDWORDValue("kind", record.Kind) == ERROR_SUCCESS &&
        key.SetDWORDValue("hostID", record.HostAdapterId) == ERROR_SUCCESS &&
        key.SetDWORDValue("TargetID", record.TargetId) == ERROR_SUCCESS &&
        key.SetDWORDValue("UsbSpeed", record.UsbSpeed) == ERROR_SUCCESS &&
        key.SetValue("InternalName", REG_BINARY, record.InternalName, sizeof record.InternalName) ==
            ERROR_SUCCESS;
    return all ? TRUE : FALSE;
}
