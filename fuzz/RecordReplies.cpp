// Records the seeds of the targets whose input is a scanner (ReplyScript.h):
// for each model code given, an emulated scanner of that model (new, as the
// emulator configuration makes one) goes a target's road, and every reply it
// gives is written in the target's layout to <folder>/model<code>.replies
// (model<code>-<byte>.replies for a road with a first byte), after the
// byte the target reads first, if it has one. The roads:
//   scanner        scanner_replies (ScannerRoad); the state file the new
//                  scanner was given goes beside the replies as
//                  model<code>.state, a seed of the emulator-state target
//   scan:<byte>    scan_read, the scan the byte chooses (ScanChoice.h)
//   pages:<byte>   dialog_pages, with those flags
//
// With --pixel-size <pixels>x<lines> the scanner's first pixel-size reply
// (READ(10) data type 0x80) says that size instead of its own, the rest of
// the reply zero: a garbled reply, recorded as the scan takes it.
//
//   fuzz_record_replies [--road <road>] [--pixel-size <pixels>x<lines>] <folder> <model code>...
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "DialogPages.h"
#include "ReplyScript.h"
#include "ScanChoice.h"
#include "ScannerRoad.h"
#include "ScannerService.h"
#include "ScratchFolder.h"
#include "device/model/CScannerInfo.h"
#include "emulator/ModelProfile.h"
#include "emulator/ProfileEmulator.h"
#include "emulator/ScannerEmulator.h"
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
    void PutByte(BYTE byte) {
        std::lock_guard lock(m_mutex);
        m_bytes += static_cast<char>(byte);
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

// A road to record: the byte its target reads before the replies (none:
// -1), what runs with the scanner, and whether the state file is a seed too.
struct Road {
    int firstByte = -1;
    std::function<void(ScannerRoad&)> run;
    bool keepState = false;
};

bool ParseRoad(const std::string& name, Road& road) {
    const auto byteAfter = [&name](const char* prefix, int& byte) {
        const std::size_t n = std::strlen(prefix);
        if (name.compare(0, n, prefix) != 0 || name.size() == n) return false;
        char* end = nullptr;
        const long value = std::strtol(name.c_str() + n, &end, 0);
        if (*end != '\0' || value < 0 || value > 255) return false;
        byte = static_cast<int>(value);
        return true;
    };
    if (name == "scanner") {
        road.run = [](ScannerRoad& r) { r.Run(); };
        road.keepState = true;
        return true;
    }
    if (byteAfter("scan:", road.firstByte)) {
        const ScanChoice choice = ScanChoice::FromByte(static_cast<BYTE>(road.firstByte));
        road.run = [choice](ScannerRoad& r) {
            r.RunOpened([&choice](CScannerInfo& info) {
                if (info.valid == 1) choice.Scan(info);
            });
        };
        return true;
    }
    if (byteAfter("pages:", road.firstByte)) {
        const BYTE flags = static_cast<BYTE>(road.firstByte);
        road.run = [flags](ScannerRoad& r) {
            r.RunOpened([flags](CScannerInfo& info) {
                if (info.valid == 1) ReadDialogPages(info, flags);
            });
        };
        return true;
    }
    return false;
}

// The pixel-size reply --pixel-size gives: pixels and lines big-endian in
// bytes 0-7 of the 16 the scanner sends. Empty when not given or not read.
std::vector<std::uint8_t> ParsePixelSize(const char* text) {
    char* end = nullptr;
    const unsigned long long pixels = std::strtoull(text, &end, 0);
    if (*end != 'x') return {};
    const unsigned long long lines = std::strtoull(end + 1, &end, 0);
    if (*end != '\0' || pixels > UINT32_MAX || lines > UINT32_MAX) return {};
    std::vector<std::uint8_t> reply(16, 0);
    for (int i = 0; i < 4; ++i) {
        reply[i] = static_cast<std::uint8_t>(pixels >> (24 - 8 * i));
        reply[4 + i] = static_cast<std::uint8_t>(lines >> (24 - 8 * i));
    }
    return reply;
}

bool Record(ScannerRoad& road, const Road& what, const std::vector<std::uint8_t>& pixelSize,
            const ScratchFolder& scratch, int modelCode, const std::filesystem::path& out) {
    const emu::ModelProfile* profile = emu::ModelProfile::FindByModelCode(modelCode);
    if (!profile) return false;
    sti::ClearEmulatedDevices();
    const std::string state = (scratch.Path() / ("model" + std::to_string(modelCode) + ".state")).string();
    const std::shared_ptr<emu::ScannerEmulator> scanner = emu::MakeProfileEmulator(*profile, state);
    constexpr std::uint8_t kRead10 = 0x28;
    if (!pixelSize.empty()) scanner->Faults().ReplaceReplyOnPage(kRead10, 0x80, pixelSize, 1);
    const std::string name = sti::RegisterEmulatedDevice(scanner);

    std::vector<STI_DEVICE_INFORMATION> entries;
    sti::emulated::AppendListEntries(entries);
    HRESULT hr = S_OK;
    const std::unique_ptr<sti::ScsiTarget> probe = sti::emulated::Open(name, hr);
    if (entries.size() != 1 || !probe) return false;
    DeviceLook look;
    look.hardwareConfiguration = entries[0].dwHardwareConfiguration;
    look.answers = probe->Answers();

    const auto recording = std::make_shared<Recording>();
    if (what.firstByte >= 0) recording->PutByte(static_cast<BYTE>(what.firstByte));
    recording->PutLook(look);
    scanner_service::Install(look.hardwareConfiguration, [name, recording]() -> std::unique_ptr<sti::ScsiTarget> {
        HRESULT result = S_OK;
        std::unique_ptr<sti::ScsiTarget> inner = sti::emulated::Open(name, result);
        if (!inner) return nullptr;
        return std::make_unique<RecordingTarget>(std::move(inner), recording);
    });
    what.run(road);
    scanner_service::Remove();
    sti::ClearEmulatedDevices();

    std::string seed = "model" + std::to_string(modelCode);
    if (what.firstByte >= 0) seed += "-" + std::to_string(what.firstByte);
    std::ofstream file(out / (seed + ".replies"), std::ios::binary | std::ios::trunc);
    const std::string bytes = recording->Bytes();
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    std::printf("model %d: %zu bytes\n", modelCode, bytes.size());
    if (!what.keepState) return static_cast<bool>(file);
    std::error_code ec;
    std::filesystem::copy_file(state, out / ("model" + std::to_string(modelCode) + ".state"),
                               std::filesystem::copy_options::overwrite_existing, ec);
    return static_cast<bool>(file) && !ec;
}

}  // namespace

int main(int argc, char** argv) {
    int first = 1;
    std::string roadName = "scanner";
    if (argc > 2 && std::strcmp(argv[1], "--road") == 0) {
        roadName = argv[2];
        first = 3;
    }
    std::vector<std::uint8_t> pixelSize;
    bool pixelSizeValid = true;
    if (argc > first + 1 && std::strcmp(argv[first], "--pixel-size") == 0) {
        pixelSize = ParsePixelSize(argv[first + 1]);
        pixelSizeValid = !pixelSize.empty();
        first += 2;
    }
    Road what;
    if (argc < first + 2 || !pixelSizeValid || !ParseRoad(roadName, what)) {
        std::fprintf(stderr,
                     "usage: %s [--road scanner|scan:<byte>|pages:<byte>] [--pixel-size <pixels>x<lines>] "
                     "<folder> <model code>...\n",
                     argv[0]);
        return 2;
    }
    const std::filesystem::path out(argv[first]);
    std::filesystem::create_directories(out);
    ScannerRoad road;
    const ScratchFolder scratch;
    int status = 0;
    for (int i = first + 1; i < argc; ++i) {
        if (!Record(road, what, pixelSize, scratch, std::atoi(argv[i]), out)) {
            std::fprintf(stderr, "model %s: not recorded\n", argv[i]);
            status = 1;
        }
    }
    return status;
}
