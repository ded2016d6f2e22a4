#include "platform/sti/ScsiGenericProvider.h"

#include <dirent.h>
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
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <utility>

#include "platform/FolderWatch.h"
#include "platform/UniqueFd.h"
#include "platform/sti/ScsiGenericReplies.h"

namespace sti::scsi_generic {

namespace {

constexpr unsigned kInquiryTimeoutMs = 5000;
// A command's bound when its caller gave none: long enough for a flash
// write. A device that exceeds its bound has the command aborted by the
// SCSI layer, and the command fails in the transport.
constexpr unsigned kCommandTimeoutMs = 120000;
constexpr auto kLockRetry = std::chrono::milliseconds(10);

TargetResult SgExecute(int fd, std::span<const BYTE> cdb, Direction direction, std::span<BYTE> data,
                       unsigned timeoutMs) {
    BYTE cdbCopy[16] = {};
    const std::size_t cdbLength = std::min(cdb.size(), sizeof(cdbCopy));
    std::memcpy(cdbCopy, cdb.data(), cdbLength);
    BYTE sense[sizeof(TargetResult::sense)] = {};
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
    hdr.mx_sb_len = sizeof(sense);
    hdr.sbp = sense;
    hdr.timeout = timeoutMs;
    if (::ioctl(fd, SG_IO, &hdr) < 0) {
        // A node whose device was unplugged answers "no such device".
        TargetResult gone;
        gone.gone = errno == ENODEV || errno == ENXIO;
        return gone;
    }
    return DecodeCompletion(hdr);
}

bool IsSgName(const std::string& name) {
    if (name.size() < 3 || name.compare(0, 2, "sg") != 0) return false;
    return std::all_of(name.begin() + 2, name.end(), [](unsigned char c) { return std::isdigit(c); });
}

// One sg<N> node of the folder: its number and path.
using SgNode = std::pair<unsigned long, std::string>;

std::vector<SgNode> ReadSgNodes(const std::string& folder) {
    std::vector<SgNode> nodes;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return nodes;
    const std::string prefix = folder.ends_with('/') ? folder : folder + "/";
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name(entry->d_name);
        if (name.size() < 10 && IsSgName(std::string(name)))
            nodes.emplace_back(std::stoul(std::string(name.substr(2))), prefix + std::string(name));
    }
    ::closedir(dir);
    std::sort(nodes.begin(), nodes.end());
    return nodes;
}

// The sg<N> nodes of a folder in number order. Reading a folder of device
// nodes (a hundred entries and more) costs far more than the rest of an
// enumeration, while nodes come and go only when a device is attached or
// removed: the names are read again only when the folder's watch counted a
// change since they were read. A folder that is not watched (it could not be,
// or the watch was lost with the folder) is watched afresh and read.
std::vector<SgNode> SgNodes(const std::string& folder) {
    struct Listing {
        std::mutex mutex;
        std::string folder;
        std::unique_ptr<FolderWatch> watch;
        std::optional<std::uint64_t> generation;
        std::vector<SgNode> nodes;
    };
    static Listing listing;
    std::lock_guard lock(listing.mutex);
    // Taken before the folder is read: a change during the reading makes the
    // next call read it again.
    std::optional<std::uint64_t> generation;
    if (listing.watch && listing.folder == folder) generation = listing.watch->Generation();
    if (!generation) {
        listing.watch.reset();
        listing.folder = folder;
        listing.generation.reset();
        listing.watch = std::make_unique<FolderWatch>(folder);
        generation = listing.watch->Generation();
    }
    if (generation && generation == listing.generation) return listing.nodes;
    listing.nodes = ReadSgNodes(folder);
    listing.generation = generation;
    return listing.nodes;
}

class SgTarget final : public ScsiTarget {
public:
    explicit SgTarget(std::string path) : m_path(std::move(path)) {}

    TargetResult Execute(std::span<const BYTE> cdb, Direction direction, std::span<BYTE> data,
                         DWORD timeoutMs) override {
        TargetResult result;
        UniqueFd temporary;
        int fd = m_exclusive.get();
        if (fd < 0) {
            temporary = UniqueFd(::open(m_path.c_str(), O_RDWR | O_NONBLOCK));
            if (!temporary.valid()) {
                // Held exclusively by another program: the device is busy.
                if (errno == EBUSY) {
                    result.answered = true;
                    result.status = kStatusBusy;
                }
                return result;
            }
            fd = temporary.get();
        }
        return SgExecute(fd, cdb, direction, data,
                         timeoutMs == STI_DEFAULT_COMMAND_TIMEOUT ? kCommandTimeoutMs
                                                                  : std::max<DWORD>(timeoutMs, 1));
    }

    HRESULT Lock(DWORD timeoutMs) override {
        if (m_exclusive.valid()) return S_OK;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            UniqueFd fd(::open(m_path.c_str(), O_RDWR | O_NONBLOCK | O_EXCL));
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
    UniqueFd m_exclusive;
};

}  // namespace

bool IsDeviceName(const std::string& internalName, const std::string& folder) {
    const std::filesystem::path path(internalName);
    return path.parent_path() == std::filesystem::path(folder) && IsSgName(path.filename().string());
}

void AppendListEntries(std::vector<STI_DEVICE_INFORMATION>& entries, const std::string& folder) {
    const std::vector<SgNode> candidates = SgNodes(folder);
    for (const auto& [number, path] : candidates) {
        UniqueFd fd(::open(path.c_str(), O_RDWR | O_NONBLOCK));
        if (!fd.valid()) continue;
        BYTE inquiry[96] = {};
        const BYTE cdb[6] = {0x12, 0, 0, 0, sizeof(inquiry), 0};
        const TargetResult sg = SgExecute(fd.get(), cdb, Direction::In, inquiry, kInquiryTimeoutMs);
        if (auto entry = ListEntry(path, sg, inquiry)) entries.push_back(*entry);
    }
}

std::unique_ptr<ScsiTarget> Open(const std::string& internalName, HRESULT& hr) {
    UniqueFd probe(::open(internalName.c_str(), O_RDWR | O_NONBLOCK));
    if (!probe.valid() && errno != EBUSY) {
        hr = STIERR_DEVICE_OFFLINE;
        return nullptr;
    }
    hr = S_OK;
    return std::make_unique<SgTarget>(internalName);
}

}  // namespace sti::scsi_generic
