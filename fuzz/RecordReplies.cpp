// Records the seeds of the scanner-replies target: for each model code
// given, an emulated scanner of that model (new, as the emulator
// configuration makes one) goes the road of the target (ScannerRoad), and
// every reply it gives is written in the target's layout (ReplyScript.h)
// to <folder>/model<code>.replies; the state file the new scanner was given
// goes beside it as model<code>.state, a seed of the emulator-state target.
//
//   fuzz_record_replies <folder> <model code>...
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ReplyScript.h"
#include "ScannerRoad.h"
#include "ScannerService.h"
#include "ScratchFolder.h"
#include "emulator/ModelProfile.h"
#include "emulator/ProfileEmulator.h"
#include "platform/sti/EmulatedDevices.h"
#include "platform/sti/EmulatedProvider.h"

namespace {

// The replies of one emulated scanner, in the order they came.
class Recording {
public:
    void Put(BYTE status, sti::Direction direction, std::span<const BYTE> dataIn) {
        std::lock_guard lock(m_mutex);
        ReplyScript::PutReply(m_bytes, status, direction, dataIn);
    }
    void PutLook(const DeviceLook& look) {
        std::lock_guard lock(m_mutex);
        ReplyScript::PutLook(m_bytes, look);
    }
    std::string Bytes() const {
        std::lock_guard lock(m_mutex);
        return m_bytes;
    }

private:
    mutable std::mutex m_mutex;
    std::string m_bytes;
};

// The emulated device's target, its replies recorded.
class RecordingTarget final : public sti::ScsiTarget {
public:
    RecordingTarget(std::unique_ptr<sti::ScsiTarget> inner, std::shared_ptr<Recording> recording)
        : m_inner(std::move(inner)), m_recording(std::move(recording)) {}

    sti::TargetResult Execute(std::span<const BYTE> cdb, sti::Direction direction, std::span<BYTE> data,
                              DWORD timeoutMs) override {
        const sti::TargetResult result = m_inner->Execute(cdb, direction, data, timeoutMs);
        if (!result.answered) {
            m_recording->Put(ReplyScript::kNoAnswer, direction, {});
            return result;
        }
        m_recording->Put(result.status, direction, data.first(std::min(result.transferred, data.size())));
        if (result.status == sti::kStatusCheckCondition) {
            // The REQUEST SENSE the host adapter sent with it.
            if (result.senseLength == 0) m_recording->Put(ReplyScript::kNoAnswer, sti::Direction::In, {});
            else m_recording->Put(sti::kStatusGood, sti::Direction::In,
                                  std::span<const BYTE>(result.sense, result.senseLength));
        }
        return result;
    }
    HRESULT Lock(DWORD timeoutMs) override { return m_inner->Lock(timeoutMs); }
    void Unlock() override { m_inner->Unlock(); }
    bool LockedByOther() const override { return m_inner->LockedByOther(); }
    sti::DriverAnswers Answers() const override { return m_inner->Answers(); }

private:
    std::unique_ptr<sti::ScsiTarget> m_inner;
    std::shared_ptr<Recording> m_recording;
};

bool Record(ScannerRoad& road, const ScratchFolder& scratch, int modelCode, const std::filesystem::path& out) {
    const emu::ModelProfile* profile = emu::ModelProfile::FindByModelCode(modelCode);
    if (!profile) return false;
    sti::ClearEmulatedDevices();
    const std::string state = (scratch.Path() / ("model" + std::to_string(modelCode) + ".state")).string();
    const std::string name = sti::RegisterEmulatedDevice(emu::MakeProfileEmulator(*profile, state));

    std::vector<STI_DEVICE_INFORMATION> entries;
    sti::emulated::AppendListEntries(entries);
    HRESULT hr = S_OK;
    const std::unique_ptr<sti::ScsiTarget> probe = sti::emulated::Open(name, hr);
    if (entries.size() != 1 || !probe) return false;
    DeviceLook look;
    look.hardwareConfiguration = entries[0].dwHardwareConfiguration;
    look.answers = probe->Answers();

    const auto recording = std::make_shared<Recording>();
    recording->PutLook(look);
    scanner_service::Install(look.hardwareConfiguration, [name, recording]() -> std::unique_ptr<sti::ScsiTarget> {
        HRESULT result = S_OK;
        std::unique_ptr<sti::ScsiTarget> inner = sti::emulated::Open(name, result);
        if (!inner) return nullptr;
        return std::make_unique<RecordingTarget>(std::move(inner), recording);
    });
    road.Run();
    scanner_service::Remove();
    sti::ClearEmulatedDevices();

    std::ofstream file(out / ("model" + std::to_string(modelCode) + ".replies"), std::ios::binary | std::ios::trunc);
    const std::string bytes = recording->Bytes();
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    std::printf("model %d: %zu bytes\n", modelCode, bytes.size());
    std::error_code ec;
    std::filesystem::copy_file(state, out / ("model" + std::to_string(modelCode) + ".state"),
                               std::filesystem::copy_options::overwrite_existing, ec);
    return static_cast<bool>(file) && !ec;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <folder> <model code>...\n", argv[0]);
        return 2;
    }
    const std::filesystem::path out(argv[1]);
    std::filesystem::create_directories(out);
    ScannerRoad road;
    const ScratchFolder scratch;
    int status = 0;
    for (int i = 2; i < argc; ++i) {
        if (!Record(road, scratch, std::atoi(argv[i]), out)) {
            std::fprintf(stderr, "model %s: not recorded\n", argv[i]);
            status = 1;
        }
    }
    return status;
}
