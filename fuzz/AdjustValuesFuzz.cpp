// The adjustment-value page as a scanner replies it, read into the record
// through the whole command road (the driver stand-in over a target of this
// file). Input: the model code (1 + byte % 85), the scanner's flags (bit 0
// the extended-adjustment flag, bit 1 the paper-end flag), the reply's
// target status (0xFF: no answer; 2 CHECK CONDITION, then 18 sense bytes),
// then the page bytes that come (at most what the read asks).
//
// A read that fails leaves the record as it was. A read that succeeds gives
// values the scanner can hold again: writing the record back is never
// refused, and a scanner that keeps what was written reads back the same
// record.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "CommandLayerReset.h"
#include "PropertyFailed.h"
#include "QuietMessages.h"
#include "ScannerService.h"
#include "ScratchFolder.h"
#include "device/commands/AdjustPaperProgress.h"
#include "device/commands/CmdExecute.h"
#include "device/commands/CommandConventions.h"
#include "device/commands/DeviceSession.h"
#include "device/commands/DeviceSessionTesting.h"
#include "device/commands/ReportCommandResult.h"
#include "device/connection/ConnectionLibrary.h"
#include "imaging/CAdjustValues.h"
#include "platform/ProgramFolder.h"

namespace {

constexpr BYTE kNoAnswer = 0xFF;
constexpr std::size_t kSenseLength = 18;

// What the scanner holds and how it answers the first page read.
struct Scanner {
    BYTE firstStatus = 0;
    std::vector<BYTE> firstSense;
    std::vector<BYTE> firstPage;
    bool firstRead = true;
    BYTE page[24] = {};  // what the last write brought
};

class FuzzTarget final : public sti::ScsiTarget {
public:
    explicit FuzzTarget(std::shared_ptr<Scanner> scanner) : m_scanner(std::move(scanner)) {}

    sti::TargetResult Execute(std::span<const BYTE> cdb, sti::Direction, std::span<BYTE> data, DWORD) override {
        sti::TargetResult result;
        result.answered = true;
        if (cdb.empty()) return result;
        Scanner& s = *m_scanner;
        if (cdb[0] == 0x12) {  // INQUIRY: the maker's vendor name, as the filters want
            std::vector<BYTE> inquiry(96, ' ');
            inquiry[0] = 0x06;
            inquiry[4] = 91;
            std::memcpy(inquiry.data() + 8, "QORVANTE", 8);
            return Reply(result, data, inquiry);
        }
        const bool vendor = cdb.size() >= 3 && (cdb[0] == 0xE0 || cdb[0] == 0xE1);
        if (vendor && cdb[0] == 0xE0 && cdb[2] == 0x30) {
            if (!s.firstRead) return Reply(result, data, {s.page, s.page + sizeof(s.page)});
            s.firstRead = false;
            if (s.firstStatus == kNoAnswer) return sti::TargetResult{};
            result.status = s.firstStatus;
            if (s.firstStatus == sti::kStatusCheckCondition) {
                result.senseLength = s.firstSense.size();
                // An empty sense has no bytes, and no pointer either.
                if (!s.firstSense.empty()) std::memcpy(result.sense, s.firstSense.data(), s.firstSense.size());
                return result;
            }
            return Reply(result, data, s.firstPage);
        }
        if (vendor && cdb[0] == 0xE0 && cdb[2] == 0x33) {
            // The sensor-level page of models 45 and 46 holds, at bytes
            // 36-43, what their adjustment page holds at bytes 16-23.
            std::vector<BYTE> levels(54, 0);
            for (std::size_t i = 0; i < 8 && 16 + i < s.firstPage.size(); ++i) levels[36 + i] = s.firstPage[16 + i];
            return Reply(result, data, levels);
        }
        if (vendor && cdb[0] == 0xE1 && cdb[2] == 0x31) {
            std::memset(s.page, 0, sizeof(s.page));
            std::memcpy(s.page, data.data(), std::min(data.size(), sizeof(s.page)));
            result.transferred = data.size();
            return result;
        }
        result.transferred = data.size();
        return result;
    }
    HRESULT Lock(DWORD) override { return S_OK; }
    void Unlock() override {}
    bool LockedByOther() const override { return false; }
    sti::DriverAnswers Answers() const override { return {}; }

private:
    static sti::TargetResult Reply(sti::TargetResult result, std::span<BYTE> data, const std::vector<BYTE>& bytes) {
        result.transferred = std::min(data.size(), bytes.size());
        if (result.transferred != 0) std::memcpy(data.data(), bytes.data(), result.transferred);
        return result;
    }
    std::shared_ptr<Scanner> m_scanner;
};

void NoPause(DWORD) {}

void SetUpOnce() {
    static const ScratchFolder scratch;
    static QuietMessages quiet;
    static const bool done = [] {
        scratch.BecomeHome();
        SetProgramFolderForTesting((scratch.Path() / "program").string());
        SetSessionPauseForTest(&NoPause);
        SetCommandPauseForTest(&NoPause);
        return true;
    }();
    (void)done;
}

void SetMakerFilters() {
    StiFilterRow sti{};
    std::strcpy(sti.VendorDescription, "Morvessan");
    std::strcpy(sti.DeviceDescription, "Morvessan Document Scanner");
    const StiFilterRow* stiRows[] = {&sti};
    DevSetStiFilter(1, stiRows);
    InquiryFilterRow scsi{};
    std::strcpy(scsi.Vendor, "QORVANTE");
    const InquiryFilterRow* scsiRows[] = {&scsi};
    DevSetInquiryFilter(1, scsiRows);
}

void Fill(CAdjustValues& record) {
    for (double& value : record.values) value = 99.5;  // no page can give it
    for (BYTE& option : record.options) option = 0xA5;
}

bool Same(const ADJUST_VALUE_SET& a, const ADJUST_VALUE_SET& b) {
    return std::memcmp(a.values, b.values, sizeof(a.values)) == 0 &&
           std::memcmp(a.options, b.options, sizeof(a.options)) == 0;
}

void Check(CScannerInfo& info) {
    CAdjustValues record(&info);
    Fill(record);
    const CAdjustValues before = record;
    if (!record.Read()) {
        if (!Same(record, before)) PropertyFailed("a failed read changed the record");
        return;
    }
    for (double value : record.values) {
        if (value == 99.5) continue;
        if (!(value >= -12.8 - 1e-9 && value <= 12.7 + 1e-9)) PropertyFailed("a value read lies outside a byte's tenths");
    }
    if (!record.Write()) PropertyFailed("writing back what was read was refused");
    CAdjustValues again(&info);
    Fill(again);
    if (!again.Read()) PropertyFailed("the page written could not be read");
    if (!Same(again, record)) PropertyFailed("the page written reads back as another record");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    SetUpOnce();
    auto scanner = std::make_shared<Scanner>();
    scanner->firstStatus = data[2];
    std::span<const uint8_t> rest(data + 3, size - 3);
    if (scanner->firstStatus == sti::kStatusCheckCondition) {
        const std::size_t n = std::min(rest.size(), kSenseLength);
        scanner->firstSense.assign(rest.begin(), rest.begin() + n);
        rest = rest.subspan(n);
    }
    scanner->firstPage.assign(rest.begin(), rest.end());

    ResetCommandLayer();
    scanner_service::Install(STI_HW_CONFIG_USB, [scanner] { return std::make_unique<FuzzTarget>(scanner); });
    int availability = 0;
    DevInit(&availability, DEV_INIT_STI);
    SetMakerFilters();
    DeviceRecord records[MAX_DEVICES] = {};
    int count = 0;
    DevEnumerate(&count, records);
    if (count != 1 || DevOpen(&records[0]) != 0) PropertyFailed("the scanner could not be opened");

    CScannerInfo info;
    info.modelCode = static_cast<BYTE>(1 + data[0] % 85);
    info.doubleFeedFrequencyFlag = data[1] & 1;
    info.model13Option = (data[1] >> 1) & 1;
    Check(info);

    DevShutdown();
    scanner_service::Remove();
    ResetCommandLayer();
    return 0;
}
