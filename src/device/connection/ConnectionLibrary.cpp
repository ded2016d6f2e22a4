#include "device/connection/ConnectionLibrary.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

#include "device/connection/ConnectionTesting.h"
#include "device/connection/DeviceWorker.h"

namespace {

// The library's global state, valid between DevInit and DevShutdown. It is
// never destroyed: a worker left behind by a device that never answered
// must not find its owner gone at program exit.
struct ConnectionState {
    DeviceWorker worker;
    DeviceRecord openDevice{};
    const DeviceRecord* current = nullptr;
    DWORD lastError = 0;
    std::vector<StiFilterRow> stiFilter;
    std::vector<InquiryFilterRow> scsiFilter;
    std::vector<CompiledInquiryFilterRow> scsiCompiled;  // scsiFilter, as matched
    bool aspiLoaded = false;
    bool stiStarted = false;
    DWORD lockTimeoutMs = DEV_DEFAULT_LOCK_TIMEOUT_MS;
};

ConnectionState& State() {
    static ConnectionState* state = new ConnectionState;
    return *state;
}

// How long a caller waits for the worker to become idle and for a request's
// code: the driver's lock wait and an answer, each within the lock time-out.
std::chrono::milliseconds RequestBound() {
    return std::chrono::milliseconds(2ull * State().lockTimeoutMs + 1000);
}

// An enumeration talks to every listed device: give it more room.
std::chrono::milliseconds EnumerationBound() {
    return std::max(std::chrono::milliseconds(60000),
                    std::chrono::milliseconds(4ull * State().lockTimeoutMs));
}

bool IsSti(const DeviceRecord* record) {
    return record != nullptr && record->Kind != DEVICE_KIND_ASPI;
}

int Post(BYTE opcode, const DeviceRequestArgs& args, int failureCode,
         std::chrono::milliseconds bound = RequestBound()) {
    DeviceRequestResults results;
    if (!State().worker.Call(opcode, args, results, bound)) {
        if (State().worker.StartError() != 0) State().lastError = State().worker.StartError();
        return failureCode;
    }
    return results.code;
}

void DefaultFilters(ConnectionState& s) {
    InquiryFilterRow scsi{};
    std::strcpy(scsi.Product, "TQ");
    StiFilterRow sti{};
    std::strcpy(sti.DeviceDescription, "TQ");
    s.scsiFilter.assign(1, scsi);
    s.scsiCompiled.assign(1, CompileInquiryFilterRow(scsi));
    s.stiFilter.assign(1, sti);
}

}  // namespace

int DevInit(int* availability, int flags) {
    ConnectionState& s = State();
    if (flags & DEV_INIT_STI) {
        s.stiStarted = Post(DEV_OP_START, {}, 0) == 1;
        if (s.stiStarted) {
            DeviceRequestArgs args;
            args.lockTimeoutMs = s.lockTimeoutMs;
            Post(DEV_OP_SET_LOCK_TIMEOUT, args, 0);
        }
    }
    // No ASPI layer exists on this platform: the flag stays clear.
    if (flags & DEV_INIT_ASPI) s.aspiLoaded = false;
    if (availability != nullptr)
        *availability = (s.aspiLoaded ? DEV_AVAILABLE_ASPI : 0) | (s.stiStarted ? DEV_AVAILABLE_STI : 0);
    DefaultFilters(s);
    s.openDevice = DeviceRecord{};
    s.current = nullptr;
    return 0;
}

namespace {

// Copies the rows into the list in force (a missing row reads as an empty
// one, which matches everything). A list equal to the one in force is left as
// it is, `changed` false: every opening sets the lists again, and the
// inquiry list is compiled only when it changes.
template <class Row>
int SetFilter(std::vector<Row>& list, int count, const Row* const* rows, bool& changed) {
    changed = false;
    if (count > MAX_FILTER_ROWS) return 1;
    if (list.size() == static_cast<size_t>(std::max(count, 0))) {
        static constexpr Row kEmpty{};
        size_t i = 0;
        while (i < list.size() &&
               std::memcmp(&list[i], rows[i] != nullptr ? rows[i] : &kEmpty, sizeof(Row)) == 0)
            ++i;
        if (i == list.size()) return 0;
    }
    changed = true;
    list.resize(static_cast<size_t>(std::max(count, 0)));
    for (size_t i = 0; i < list.size(); ++i) list[i] = rows[i] != nullptr ? *rows[i] : Row{};
    return 0;
}

}  // namespace

int DevSetStiFilter(int count, const StiFilterRow* const* rows) {
    bool changed = false;
    return SetFilter(State().stiFilter, count, rows, changed);
}

int DevSetInquiryFilter(int count, const InquiryFilterRow* const* rows) {
    ConnectionState& s = State();
    bool changed = false;
    if (const int code = SetFilter(s.scsiFilter, count, rows, changed)) return code;
    if (!changed) return 0;
    s.scsiCompiled.resize(s.scsiFilter.size());
    for (size_t i = 0; i < s.scsiFilter.size(); ++i) s.scsiCompiled[i] = CompileInquiryFilterRow(s.scsiFilter[i]);
    return 0;
}

int DevEnumerate(int* count, DeviceRecord* records) {
    ConnectionState& s = State();
    std::vector<DeviceRecord> found;
    if (s.stiStarted) {
        DeviceRequestArgs args;
        args.stiRows = s.stiFilter;
        args.scsiRows = s.scsiCompiled;
        DeviceRequestResults results;
        if (s.worker.Call(DEV_OP_ENUMERATE, args, results, EnumerationBound()))
            found = std::move(results.records);
        if (found.size() > static_cast<size_t>(MAX_DEVICES_PER_TRANSPORT))
            found.resize(MAX_DEVICES_PER_TRANSPORT);
    }
    // The ASPI bus would be merged here, skipping records whose inquiry data
    // equal an STI record's; there is no ASPI layer on this platform.
    const int n = static_cast<int>(std::min<size_t>(found.size(), MAX_DEVICES));
    if (records != nullptr) std::copy_n(found.begin(), n, records);
    if (count != nullptr) *count = records != nullptr ? n : 0;
    return 0;
}

int DevOpen(const DeviceRecord* record) {
    ConnectionState& s = State();
    if (record == nullptr) {
        if (IsSti(s.current)) Post(DEV_OP_UNLOCK, {}, 0);
        return 1;
    }
    s.lastError = 0;
    // An ASPI record cannot be opened: there is no ASPI layer here.
    if (record->Kind == DEVICE_KIND_ASPI) {
        s.current = nullptr;
        return 2;
    }
    DeviceRequestArgs args;
    args.record = *record;
    // The opening, its TEST UNIT READY and the button-event start follow
    // one another in one turn of the worker.
    DeviceWorker::Turn turn = s.worker.Hold(RequestBound());
    if (!turn) {
        if (s.worker.StartError() != 0) s.lastError = s.worker.StartError();
        Post(DEV_OP_UNLOCK, {}, 0);
        s.current = nullptr;
        return 4;
    }
    DeviceRequestResults results;
    turn.Call(DEV_OP_OPEN, args, results);
    if (const int code = results.code; code != 0) {
        turn.Call(DEV_OP_UNLOCK, {}, results);
        s.current = nullptr;
        return code;
    }
    s.openDevice = *record;
    s.current = &s.openDevice;

    SRB_ExecSCSICmd tur{};
    tur.SRB_Cmd = SC_EXEC_SCSI_CMD;
    tur.SRB_CDBLen = 6;
    tur.SRB_Status = SS_PENDING;
    turn.Execute(&tur, nullptr);
    if (tur.SRB_Status == SS_COMP || tur.SRB_TargStat == STATUS_CHKCOND) {
        turn.Call(DEV_OP_START_EVENT_THREAD, args, results);
        return 0;
    }
    turn.Call(DEV_OP_UNLOCK, {}, results);
    s.current = nullptr;
    return 2;
}

int DevExecuteSrb(SRB_ExecSCSICmd* srb, DWORD* transferred) {
    ConnectionState& s = State();
    if (transferred != nullptr) *transferred = 0;
    if (s.current == nullptr) {
        srb->SRB_HaStat = HASTAT_SEL_TO;
        srb->SRB_Status = SS_NO_DEVICE;
        return SS_NO_DEVICE;
    }
    srb->SRB_Status = SS_PENDING;
    s.worker.Execute(srb, transferred, RequestBound());
    return 0;
}

BYTE DevWaitSrb(SRB_ExecSCSICmd* srb) { return srb->SRB_Status; }

int DevLock() {
    ConnectionState& s = State();
    if (s.current == nullptr) return 4;
    return Post(DEV_OP_LOCK, {}, 4);
}

int DevUnlock() {
    ConnectionState& s = State();
    if (!IsSti(s.current)) return 0;
    return Post(DEV_OP_UNLOCK, {}, 0);
}

int DevSetLockTimeout(DWORD milliseconds) {
    ConnectionState& s = State();
    s.lockTimeoutMs = milliseconds;
    if (!s.worker.HasThread()) return 0;
    DeviceRequestArgs args;
    args.lockTimeoutMs = milliseconds;
    return Post(DEV_OP_SET_LOCK_TIMEOUT, args, 4);
}

DWORD DevGetLockTimeout() { return State().lockTimeoutMs; }

int DevStartEventThread() {
    ConnectionState& s = State();
    if (s.current == nullptr) return 2;
    DeviceRequestArgs args;
    args.record = *s.current;
    return Post(DEV_OP_START_EVENT_THREAD, args, 4);
}

int DevGetOptionUnitKind(DWORD* value) {
    ConnectionState& s = State();
    if (value != nullptr) *value = 0;
    if (!IsSti(s.current)) return 0;
    DeviceRequestResults results;
    if (!s.worker.Call(DEV_OP_OPTION_UNIT, {}, results, RequestBound())) return 4;
    if (results.code == 0 && value != nullptr) *value = results.value;
    return results.code;
}

int DevShutdown() {
    ConnectionState& s = State();
    s.worker.Shutdown(RequestBound());
    s.aspiLoaded = false;
    s.stiStarted = false;
    return 0;
}

DWORD DevGetLastError() { return State().lastError; }

void DevUseWow64Layout(bool wow64) { State().worker.UseWow64Layout(wow64); }

