#include "device/connection/StiTransport.h"

#include <algorithm>
#include <cstring>

#include <atomic>

#include "device/connection/ConnectionTesting.h"
#include "device/connection/SRB_ExecSCSICmd.h"

namespace {

std::atomic<StiCreateInstanceFn> g_stiFactory{nullptr};

// The device description of the one product line whose driver must answer
// the request-mode query before it can be enumerated.
constexpr char kRequestModeProduct[] = "RO-ZEduvu";

// Converts a device list text (UTF-16, a field of `units` code units that
// may lack a terminator) into at most `maxBytes` single-byte characters plus
// a terminator. Characters outside ASCII become '?', so a text is never cut
// inside a character.
void WideToAnsi(const WCHAR* text, size_t units, char* out, size_t maxBytes) {
    size_t n = 0;
    for (size_t i = 0; i < units && text[i] != 0 && n < maxBytes; ++i)
        out[n++] = text[i] < 0x80 ? static_cast<char>(text[i]) : '?';
    out[n] = '\0';
}

DWORD DirectionOf(BYTE flags, DWORD dataLength) {
    if (flags & SRB_DIR_IN) return dataLength != 0 ? STI_DIRECTION_IN : STI_DIRECTION_NONE;
    if ((flags & SRB_DIR_OUT) && dataLength != 0) return STI_DIRECTION_OUT;
    return STI_DIRECTION_NONE;
}

// Sense bytes the device did not deliver read as zero: a reply shorter than
// asked, or one whose additional length (byte 7) does not reach a field,
// never leaves stale or invented bytes behind.
void ClearUndeliveredSense(BYTE* sense, size_t asked, size_t delivered) {
    size_t valid = std::min(asked, delivered);
    if (valid >= 8) valid = std::min<size_t>(valid, 8 + size_t{sense[7]});
    if (valid < asked) std::memset(sense + valid, 0, asked - valid);
}

}  // namespace

void DevSetStiFactory(StiCreateInstanceFn factory) { g_stiFactory.store(factory); }

StiTransport::~StiTransport() { Shutdown(); }

int StiTransport::Start() {
    if (m_sti != nullptr) Shutdown();
    m_buttons.Stop();
    // The still-image service is the stand-in library linked into the
    // program: there is no service library to load from the system folder.
    IStillImage* sti = nullptr;
    const StiCreateInstanceFn create = g_stiFactory.load() ? g_stiFactory.load() : &StiCreateInstance;
    if (FAILED(create(nullptr, STI_VERSION, &sti, nullptr)) || sti == nullptr) return 0;
    m_sti = sti;
    // This platform never runs a 32-bit process on a 64-bit system.
    m_wow64 = false;
    return 1;
}

void StiTransport::Shutdown() {
    m_buttons.End();
    Unlock();
    ReleaseDevice();
    m_sessionLocked = false;
    if (m_sti != nullptr) {
        m_sti->Release();
        m_sti = nullptr;
    }
}

void StiTransport::ReleaseDevice() {
    if (m_device != nullptr) {
        m_device->Release();
        m_device = nullptr;
    }
}

void StiTransport::SetLockTimeout(DWORD milliseconds) {
    m_lockTimeoutMs = milliseconds;
    if (m_device != nullptr) BoundCommands(m_device);
}

void StiTransport::BoundCommands(IStiDevice* device) const {
    // A driver that cannot take a bound keeps its own.
    device->SetCommandTimeout(m_lockTimeoutMs);
}

HRESULT StiTransport::Escape(DWORD direction, const BYTE* cdb, BYTE cdbLength, BYTE* data,
                             DWORD dataLength, bool dataOutFlag, bool dataInFlag,
                             DWORD& statusWord, DWORD& returned) {
    returned = 0;
    if (m_wow64) {
        const std::vector<BYTE> input = sti_wow64::BuildInput(direction, cdb, cdbLength,
                                                              dataLength, data, dataOutFlag);
        std::vector<BYTE> output(sti_wow64::OutputSize(dataLength, dataInFlag), 0);
        DWORD actual = 0;
        const HRESULT hr = m_device->Escape(STI_ESCAPE_EXECUTE, const_cast<BYTE*>(input.data()),
                                            static_cast<DWORD>(input.size()), output.data(),
                                            static_cast<DWORD>(output.size()), &actual);
        statusWord = sti_le::Get32(output.data() + sti_wow64::kOutStatus);
        if (direction == STI_DIRECTION_IN) {
            std::memcpy(data, output.data() + sti_wow64::kOutData, dataLength);
            returned = actual > sti_wow64::kOutData
                           ? std::min(actual - sti_wow64::kOutData, dataLength)
                           : 0;
        }
        return hr;
    }
    if (m_requestMode == STI_REQUEST_MODE_PACKED) {
        StiPackedRequest request{};
        request.direction = direction;
        std::memcpy(request.cdb, cdb, std::min<size_t>(cdbLength, STI_MAX_CDB_LENGTH));
        request.cdbLength = cdbLength;
        request.dataLength = direction == STI_DIRECTION_NONE ? 0 : dataLength;
        request.data = request.dataLength != 0 ? data : nullptr;
        request.status = &statusWord;
        // The driver writes how many bytes moved. One that leaves the count
        // alone is taken at its word: all of them when it succeeded, none
        // when it failed.
        constexpr DWORD kNotReported = 0xFFFFFFFF;
        DWORD moved = kNotReported;
        request.transferred = &moved;
        statusWord = 0;
        const HRESULT hr =
            m_device->Escape(STI_ESCAPE_EXECUTE, &request, sizeof(request), nullptr, 0, nullptr);
        if (direction == STI_DIRECTION_IN) {
            if (moved == kNotReported) moved = SUCCEEDED(hr) ? dataLength : 0;
            returned = std::min(moved, dataLength);
        }
        return hr;
    }
    // Raw CDB escapes: the driver takes the CDB as input and the data buffer
    // as output in both directions; its completion counts as status 1. They
    // carry no status word: the driver tells busy by STIERR_DEVICE_LOCKED,
    // which reads as the status word of a busy packed request.
    DWORD actual = 0;
    const DWORD escape = direction == STI_DIRECTION_OUT ? STI_ESCAPE_RAW_WRITE : STI_ESCAPE_RAW_READ;
    const DWORD length = direction == STI_DIRECTION_NONE ? 0 : dataLength;
    const HRESULT hr = m_device->Escape(escape, const_cast<BYTE*>(cdb), cdbLength,
                                        length != 0 ? data : nullptr, length, &actual);
    if (hr == STIERR_DEVICE_LOCKED) {
        statusWord = STI_STATUS_BUSY;
        return E_FAIL;
    }
    statusWord = STI_STATUS_COMPLETED;
    returned = std::min(actual, length);
    return hr;
}

bool StiTransport::RequestSense(StiExecution& exec) {
    const BYTE length = std::min<BYTE>(exec.senseLength, sizeof(exec.sense));
    BYTE cdb[10] = {0x03, 0, 0, 0, length, 0, 0, 0, 0, 0};
    DWORD statusWord = 0;
    DWORD returned = 0;
    const HRESULT hr = Escape(STI_DIRECTION_IN, cdb, 6, exec.sense, length, false, true,
                              statusWord, returned);
    if (FAILED(hr) || (statusWord & ~DWORD{0xC0}) != STI_STATUS_COMPLETED) {
        std::memset(exec.sense, 0, sizeof(exec.sense));
        return false;
    }
    ClearUndeliveredSense(exec.sense, length, returned);
    return true;
}

void StiTransport::Execute(StiExecution& exec) {
    exec.targetStatus = 0;
    exec.transferred = 0;
    exec.offline = false;
    const DWORD direction = DirectionOf(exec.flags, exec.dataLength);
    Carry(exec, direction);
    // Bytes the device did not deliver read as zero, never as stale data;
    // those it did deliver are kept, also with a CHECK CONDITION.
    if (direction == STI_DIRECTION_IN && exec.transferred < exec.dataLength)
        std::memset(exec.data + exec.transferred, 0, exec.dataLength - exec.transferred);
}

void StiTransport::Carry(StiExecution& exec, DWORD direction) {
    if (m_sti == nullptr || m_device == nullptr) {
        exec.status = SS_ERR;
        exec.offline = true;
        return;
    }
    if (!m_sessionLocked) {
        const HRESULT hr = m_device->LockDevice(m_lockTimeoutMs);
        if (FAILED(hr)) {
            exec.offline = hr == STIERR_DEVICE_OFFLINE;
            exec.status = exec.offline ? SS_ERR : SS_IN_USE;
            return;
        }
    }
    DWORD statusWord = 0;
    DWORD returned = 0;
    const HRESULT hr =
        Escape(direction, exec.cdb, exec.cdbLength, exec.data, exec.dataLength,
               (exec.flags & SRB_DIR_OUT) != 0, (exec.flags & SRB_DIR_IN) != 0, statusWord, returned);
    if (direction == STI_DIRECTION_IN) exec.transferred = std::min(returned, exec.dataLength);
    if (FAILED(hr)) {
        std::memset(exec.sense, 0, sizeof(exec.sense));
        if (hr == E_FAIL && statusWord == STI_STATUS_BUSY) {
            exec.status = SS_IN_USE;
        } else {
            exec.status = SS_ERR;
            exec.offline = hr == STIERR_DEVICE_OFFLINE;
            if (!exec.noSense && RequestSense(exec)) exec.targetStatus = STATUS_CHKCOND;
        }
    } else {
        exec.status = static_cast<BYTE>(statusWord & 0xFF);
    }
    if (!m_sessionLocked) m_device->UnLockDevice();
}

HRESULT StiTransport::LockForQuery(bool& locked) {
    locked = false;
    // Inside a session the lock is held already; taking and dropping it
    // around a query would end the session behind its owner's back.
    if (m_sessionLocked) return S_OK;
    const HRESULT hr = m_device->LockDevice(m_lockTimeoutMs);
    locked = SUCCEEDED(hr);
    return hr;
}

int StiTransport::Query(DWORD escape, BYTE* answer, DWORD answerSize, bool answerAsOutput) {
    if (m_sti == nullptr || m_device == nullptr) return 4;
    bool locked = false;
    const HRESULT lockResult = LockForQuery(locked);
    if (FAILED(lockResult)) return lockResult == STIERR_DEVICE_OFFLINE ? 4 : 3;
    DWORD returned = 0;
    HRESULT hr;
    if (answerAsOutput || m_wow64)
        hr = m_device->Escape(escape, nullptr, 0, answer, answerSize, &returned);
    else
        hr = m_device->Escape(escape, answer, 0, nullptr, 0, nullptr);
    if (locked) m_device->UnLockDevice();
    return FAILED(hr) ? 4 : 0;
}

int StiTransport::QueryRequestMode() {
    BYTE answer = STI_REQUEST_MODE_PACKED;
    const int code = Query(STI_ESCAPE_REQUEST_MODE, &answer, 1, true);
    if (code != 0) return code;
    m_requestMode = (answer & 1) ? STI_REQUEST_MODE_RAW : STI_REQUEST_MODE_PACKED;
    return 0;
}

int StiTransport::QuerySessionMode() {
    BYTE answer[4];
    sti_le::Put32(answer, 1);
    const int code = Query(STI_ESCAPE_SESSION_MODE, answer, m_wow64 ? 1 : 4, false);
    // A driver that cannot say is taken to lock per command.
    m_sessionMode = code == 0 ? answer[0] : STI_SESSION_MODE_PER_COMMAND;
    return code;
}

int StiTransport::QueryConnection(BYTE answer[4]) {
    std::memset(answer, 0, 4);
    return Query(STI_ESCAPE_CONNECTION, answer, 4, false);
}

int StiTransport::QueryUsbSpeed(BYTE* speed) {
    *speed = 0;
    if (!m_wow64) {
        BYTE answer[4];
        const int code = QueryConnection(answer);
        if (code == 0) *speed = answer[3];
        return code;
    }
    const int mode = QueryRequestMode();
    if (mode != 0) return mode;
    if (m_requestMode == STI_REQUEST_MODE_PACKED) {
        BYTE answer[4];
        const int code = QueryConnection(answer);
        if (code == 0) *speed = answer[3];
        return code;
    }
    return Query(STI_ESCAPE_USB_SPEED, speed, 1, true);
}

int StiTransport::QueryOptionUnit(DWORD* value) {
    BYTE answer[4] = {};
    const int code = Query(STI_ESCAPE_OPTION_UNIT, answer, 4, false);
    if (code == 0 && value != nullptr) *value = sti_le::Get32(answer);
    return code;
}

int StiTransport::Open(const DeviceRecord& record) {
    if (m_sti == nullptr) return 4;
    m_buttons.Stop();
    Unlock();
    ReleaseDevice();
    m_sessionLocked = false;
    IStiDevice* device = nullptr;
    if (FAILED(m_sti->CreateDevice(reinterpret_cast<const WCHAR*>(record.InternalName),
                                   STI_DEVICE_CREATE_STATUS, &device, nullptr)) ||
        device == nullptr)
        return 2;
    m_device = device;
    BoundCommands(m_device);
    m_requestMode = STI_REQUEST_MODE_PACKED;
    const int code = QueryRequestMode();
    if (code != 0) return code;
    QuerySessionMode();
    return 0;
}

int StiTransport::Lock() {
    if (m_sti == nullptr || m_device == nullptr) return 4;
    if (m_sessionMode != STI_SESSION_MODE_SESSION) return 0;
    if (m_sessionLocked) return 0;
    const HRESULT hr = m_device->LockDevice(m_lockTimeoutMs);
    if (SUCCEEDED(hr)) {
        m_sessionLocked = true;
        return 0;
    }
    return hr == STIERR_DEVICE_OFFLINE ? 4 : 3;
}

void StiTransport::Unlock() {
    if (m_sessionMode != STI_SESSION_MODE_SESSION || m_device == nullptr) return;
    if (m_sessionLocked) {
        m_device->UnLockDevice();
        m_sessionLocked = false;
    }
}

int StiTransport::RestartEventThread(const DeviceRecord& record) {
    m_buttons.Stop();
    if (m_sessionMode != STI_SESSION_MODE_SESSION) return 0;
    if (m_device == nullptr) return 4;
    return m_buttons.Start(record.InternalName) ? 0 : 4;
}

int StiTransport::Enumerate(std::span<const StiFilterRow> stiRows,
                            std::span<const CompiledInquiryFilterRow> scsiRows,
                            std::vector<DeviceRecord>& records) {
    records.clear();
    if (m_sti == nullptr) return 0;
    DWORD count = 0;
    void* buffer = nullptr;
    if (FAILED(m_sti->GetDeviceList(StiDeviceTypeDefault, 0, &count, &buffer))) return 0;
    const auto* entries = static_cast<const STI_DEVICE_INFORMATION*>(buffer);

    // The device being tried; the transport's open device is kept aside.
    IStiDevice* const openDevice = m_device;
    const BYTE openRequestMode = m_requestMode;
    const bool openSessionLocked = m_sessionLocked;
    m_sessionLocked = false;

    for (DWORD i = 0; i < count && entries != nullptr &&
                      records.size() < static_cast<size_t>(MAX_DEVICES_PER_TRANSPORT);
         ++i) {
        const STI_DEVICE_INFORMATION& entry = entries[i];
        char vendor[33];
        char product[65];
        WideToAnsi(entry.szVendorDescription, STI_MAX_DESCRIPTION_LENGTH, vendor, 32);
        WideToAnsi(entry.szDeviceDescription, STI_MAX_DESCRIPTION_LENGTH, product, 64);
        // A name that fills its field has no terminator: keep the first 128
        // bytes and let the rest of the record's field terminate it.
        WCHAR name[STI_MAX_INTERNAL_NAME_LENGTH + 1] = {};
        std::memcpy(name, entry.szDeviceInternalName, DEVICE_NAME_COPY_LEN);

        for (const StiFilterRow& row : stiRows) {
            if (records.size() >= static_cast<size_t>(MAX_DEVICES_PER_TRANSPORT)) break;
            if (!MatchStiFilterRow(row, vendor, product)) continue;
            IStiDevice* device = nullptr;
            if (FAILED(m_sti->CreateDevice(name, STI_DEVICE_CREATE_STATUS, &device, nullptr)) ||
                device == nullptr)
                continue;
            m_device = device;
            BoundCommands(m_device);
            m_requestMode = STI_REQUEST_MODE_PACKED;

            DeviceRecord record{};
            bool keep = true;
            if (AgreeOverShorter(row.DeviceDescription, kRequestModeProduct,
                                 sizeof(row.DeviceDescription) - 1))
                keep = QueryRequestMode() == 0;
            // The enumeration's own commands always use the packed request.
            m_requestMode = STI_REQUEST_MODE_PACKED;
            BYTE connection[4] = {};
            if (keep) keep = QueryConnection(connection) == 0;
            const bool network = connection[0] == STI_CONNECTION_NETWORK;
            if (keep) {
                StiExecution tur;
                tur.flags = SRB_DIR_OUT;
                tur.cdbLength = 6;
                tur.noSense = true;
                Execute(tur);
                if (tur.status == SS_IN_USE || (tur.status != SS_COMP && !network)) keep = false;
            }
            if (keep) {
                StiExecution inquiry;
                inquiry.data = record.InquiryData;
                inquiry.flags = SRB_DIR_IN;
                inquiry.cdb[0] = 0x12;
                inquiry.cdb[4] = static_cast<BYTE>(DEVICE_INQUIRY_LEN);
                inquiry.cdbLength = 6;
                inquiry.dataLength = DEVICE_INQUIRY_LEN;
                inquiry.noSense = true;
                Execute(inquiry);
                keep = inquiry.status == SS_COMP;
            }
            if (keep)
                keep = MatchAnyCompiledInquiryFilterRow(scsiRows, record.InquiryData, DEVICE_INQUIRY_LEN);
            if (keep) {
                record.Kind = entry.dwHardwareConfiguration == STI_HW_CONFIG_SCSI
                                  ? DEVICE_KIND_STI_SCSI
                                  : DEVICE_KIND_STI_USB;
                std::memcpy(record.InternalName, name, DEVICE_NAME_COPY_LEN);
                if (record.Kind == DEVICE_KIND_STI_USB) {
                    BYTE speed = 0;
                    keep = QueryUsbSpeed(&speed) == 0;
                    record.UsbSpeed = (speed >= 1 && speed <= 3) ? speed : 0;
                }
                if (network) {
                    record.Kind = DEVICE_KIND_STI_NET;
                    record.UsbSpeed = 0;
                }
            }
            if (keep) records.push_back(record);
            device->Release();
            m_device = nullptr;
        }
    }
    LocalFree(buffer);
    m_device = openDevice;
    m_requestMode = openRequestMode;
    m_sessionLocked = openSessionLocked;
    return 1;
}
