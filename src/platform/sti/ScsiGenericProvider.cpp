#include "platform/sti/ScsiGenericProvider.h"

#include <fcntl.h>
#include <scsi/sg.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>
#include <utility>

#include "platform/sti/DriverDescriptions.h"
#include "platform/sti/StiText.h"

namespace sti::scsi_generic {

namespace {

constexpr unsigned kInquiryTimeoutMs = 5000;
// A command's bound when its caller gave none: long enough for a flash
// write. A device that exceeds its bound has the command aborted by the
// SCSI layer, and the command fails in the transport.
constexpr unsigned kCommandTimeoutMs = 120000;
constexpr auto kLockRetry = std::chrono::milliseconds(10);
constexpr BYTE kPeripheralScanner = 6;

// A file descriptor closed with its owner.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : m_fd(fd) {}
    Fd(Fd&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    Fd& operator=(Fd&& other) noexcept {
        if (this != &other) {
            Close();
            m_fd = std::exchange(other.m_fd, -1);
        }
        return *this;
    }
    ~Fd() { Close(); }
    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    void Close() {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd = -1;
};

struct SgResult {
    bool answered = false;
    BYTE status = 0;
    std::size_t transferred = 0;
    BYTE sense[32] = {};
    std::size_t senseLength = 0;
};

SgResult SgExecute(int fd, std::span<const BYTE> cdb, Direction direction, std::span<BYTE> data,
                   unsigned timeoutMs) {
    SgResult result;
    BYTE cdbCopy[16] = {};
    const std::size_t cdbLength = std::min(cdb.size(), sizeof(cdbCopy));
    std::memcpy(cdbCopy, cdb.data(), cdbLength);
    sg_io_hdr_t hdr{};
    hdr.interface_id = 'S';
    hdr.dxfer_direction = direction == Direction::In    ? SG_DXFER_FROM_DEV
                          : direction == Direction::Out ? SG_DXFER_TO_DEV
                                                        : SG_DXFER_NONE;
    if (data.empty()) hdr.dxfer_direction = SG_DXFER_NONE;
    hdr.cmd_len = static_cast<unsigned char>(cdbLength);
    hdr.cmdp = cdbCopy;
    hdr.dxfer_len = static_cast<unsigned>(data.size());
    hdr.dxferp = data.empty() ? nullptr : data.data();
    hdr.mx_sb_len = sizeof(result.sense);
    hdr.sbp = result.sense;
    hdr.timeout = timeoutMs;
    if (::ioctl(fd, SG_IO, &hdr) < 0) return result;
    // A host adapter or driver failure (a command that ran out of its time,
    // a reset, the device gone) is a transport failure, whatever the status
    // byte says.
    if (hdr.host_status != 0 || (hdr.driver_status & 0x07) != 0) return result;
    result.answered = true;
    result.status = static_cast<BYTE>(hdr.status & 0xFE);
    const long resid = std::clamp<long>(hdr.resid, 0, static_cast<long>(data.size()));
    result.transferred = data.size() - static_cast<std::size_t>(resid);
    result.senseLength = std::min<std::size_t>(hdr.sb_len_wr, sizeof(result.sense));
    return result;
}

bool IsSgName(const std::string& name) {
    if (name.size() < 3 || name.compare(0, 2, "sg") != 0) return false;
    return std::all_of(name.begin() + 2, name.end(), [](unsigned char c) { return std::isdigit(c); });
}

class SgTarget final : public ScsiTarget {
public:
    explicit SgTarget(std::string path) : m_path(std::move(path)) {}

    TargetResult Execute(std::span<const BYTE> cdb, Direction direction, std::span<BYTE> data,
                         DWORD timeoutMs) override {
        TargetResult result;
        Fd temporary;
        int fd = m_exclusive.get();
        if (fd < 0) {
            temporary = Fd(::open(m_path.c_str(), O_RDWR | O_NONBLOCK));
            if (!temporary.valid()) {
                // Held exclusively by another program: the device is busy.
                if (errno == EBUSY) {
                    result.answered = true;
                    result.status = 0x08;
                }
                return result;
            }
            fd = temporary.get();
        }
        const SgResult sg = SgExecute(fd, cdb, direction, data,
                                      timeoutMs == STI_DEFAULT_COMMAND_TIMEOUT ? kCommandTimeoutMs
                                                                               : std::max<DWORD>(timeoutMs, 1));
        result.answered = sg.answered;
        result.status = sg.status;
        result.transferred = sg.transferred;
        result.senseLength = sg.senseLength;
        std::memcpy(result.sense, sg.sense, sizeof(result.sense));
        return result;
    }

    HRESULT Lock(DWORD timeoutMs) override {
        if (m_exclusive.valid()) return S_OK;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            Fd fd(::open(m_path.c_str(), O_RDWR | O_NONBLOCK | O_EXCL));
            if (fd.valid()) {
                m_exclusive = std::move(fd);
                return S_OK;
            }
            if (errno != EBUSY) return STIERR_DEVICE_OFFLINE;
            if (std::chrono::steady_clock::now() >= deadline) return STIERR_DEVICE_LOCKED;
            std::this_thread::sleep_for(kLockRetry);
        }
    }
    void Unlock() override { m_exclusive.Close(); }
    // The exclusive open itself keeps others out; the driver's own check
    // happens when the command opens the device.
    bool LockedByOther() const override { return false; }

    DriverAnswers Answers() const override {
        DriverAnswers answers;
        answers.requestMode = STI_REQUEST_MODE_PACKED;
        answers.sessionMode = STI_SESSION_MODE_SESSION;
        return answers;
    }

private:
    std::string m_path;
    Fd m_exclusive;
};

}  // namespace

bool IsDeviceName(const std::string& internalName, const std::string& folder) {
    const std::filesystem::path path(internalName);
    return path.parent_path() == std::filesystem::path(folder) && IsSgName(path.filename().string());
}

void AppendListEntries(std::vector<STI_DEVICE_INFORMATION>& entries, const std::string& folder) {
    namespace fs = std::filesystem;
    std::vector<std::pair<unsigned long, fs::path>> candidates;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (IsSgName(name) && name.size() < 10)
            candidates.emplace_back(std::stoul(name.substr(2)), it->path());
    }
    std::sort(candidates.begin(), candidates.end());
    for (const auto& [number, path] : candidates) {
        Fd fd(::open(path.c_str(), O_RDWR | O_NONBLOCK));
        if (!fd.valid()) continue;
        BYTE inquiry[96] = {};
        const BYTE cdb[6] = {0x12, 0, 0, 0, sizeof(inquiry), 0};
        const SgResult sg = SgExecute(fd.get(), cdb, Direction::In, inquiry, kInquiryTimeoutMs);
        if (!sg.answered || sg.status != 0 || sg.transferred < 36) continue;
        // Peripheral qualifier 0 (connected) and type scanner.
        if (inquiry[0] != kPeripheralScanner) continue;
        const Descriptions d = sti::DescribeInquiry(inquiry, sg.transferred);
        STI_DEVICE_INFORMATION info{};
        info.dwSize = sizeof(info);
        info.DeviceType = StiDeviceTypeScanner;
        CopyToField(info.szDeviceInternalName, STI_MAX_INTERNAL_NAME_LENGTH,
                    Utf8ToUtf16(path.string()));
        info.dwHardwareConfiguration = STI_HW_CONFIG_SCSI;
        CopyToField(info.szVendorDescription, STI_MAX_DESCRIPTION_LENGTH, Utf8ToUtf16(d.vendor));
        CopyToField(info.szDeviceDescription, STI_MAX_DESCRIPTION_LENGTH, Utf8ToUtf16(d.device));
        entries.push_back(info);
    }
}

std::unique_ptr<ScsiTarget> Open(const std::string& internalName, HRESULT& hr) {
    Fd probe(::open(internalName.c_str(), O_RDWR | O_NONBLOCK));
    if (!probe.valid() && errno != EBUSY) {
        hr = STIERR_DEVICE_OFFLINE;
        return nullptr;
    }
    hr = S_OK;
    return std::make_unique<SgTarget>(internalName);
}

}  // namespace sti::scsi_generic
