#pragma once
// What the report's PC sections say about this computer, read from the
// system's own description files: the processor from the processor list,
// the operating system from the kernel's identification and the
// distribution's release file, the drives from the mount table with each
// file system's size, the memory from the kernel's memory counters.
//
// Each reader takes the places it reads from, so that tests hand it files of
// their own; PcSources holds the real ones. A fact the sources do not give
// stays empty and its line is left out of the report: nothing is guessed.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "diagnostics/UsbDeviceFacts.h"
#include "platform/WinTypes.h"

struct CpuFacts {
    std::string identifier;       // the processor's name; empty when none is named
    std::optional<int> mhz;       // the first processor's clock, rounded
    int processorCount = 0;       // logical processors listed
};

struct OsFacts {
    std::string name;             // the distribution's name (or the kernel's kind)
    std::string machine;          // the hardware name, such as "x86_64"
    std::string kernelRelease;    // such as "6.1.0-18-amd64"
    std::optional<int> kernelMajor, kernelMinor, kernelPatch;
    LANGID systemLangId = 0;      // the system's configured language
};

struct DriveFacts {
    std::string mountPoint;       // where the file system is mounted
    bool ok = false;              // its size could be read
    std::uint64_t totalBytes = 0;
    std::uint64_t freeBytes = 0;  // free blocks, not only those open to this user
    std::string error;            // the system's text when !ok
};

struct MemoryFacts {
    std::uint64_t totalBytes = 0;                 // physical memory
    std::optional<std::uint64_t> availableBytes;  // memory available to new work
    std::optional<std::uint64_t> swapTotalBytes;  // the page file
    std::optional<std::uint64_t> swapFreeBytes;
};

// The size of the file system holding a folder. `isFolder` false means the
// mount point is no folder (a single file mounted over another), which is
// not a drive.
struct SpaceAnswer {
    bool isFolder = true;
    bool ok = false;
    std::uint64_t totalBytes = 0;
    std::uint64_t freeBytes = 0;
    std::string error;
};
using SpaceQuery = std::function<SpaceAnswer(const std::string& mountPoint)>;

// The system's own answer for a mounted folder.
SpaceAnswer QueryFileSystemSpace(const std::string& mountPoint);

struct PcSources {
    std::string cpuinfo = "/proc/cpuinfo";
    std::string meminfo = "/proc/meminfo";
    std::string mountinfo = "/proc/self/mountinfo";
    // The kernel's identification: files "ostype", "osrelease" and "arch".
    std::string kernelFolder = "/proc/sys/kernel";
    // The distribution's release file: the first one that can be read.
    std::vector<std::string> osRelease = {"/etc/os-release", "/usr/lib/os-release"};
    // The system's locale settings: the first one that sets LANG.
    std::vector<std::string> localeFiles = {"/etc/locale.conf", "/etc/default/locale"};
    SpaceQuery space;  // empty: QueryFileSystemSpace
    // The kernel's device tree: the USB host controllers and devices.
    std::string sysfs = "/sys";
    // The imaging devices; empty: the still-image service's list
    // (ReadImagingDevices). Nothing means the list could not be had.
    std::function<std::optional<std::vector<ImagingDeviceFacts>>()> imagingDevices;
};

// Nothing when the processor list cannot be read or lists nothing.
std::optional<CpuFacts> ReadCpuFacts(const std::string& cpuinfoPath);
OsFacts ReadOsFacts(const PcSources& sources);
// The local disk file systems, each once, sorted by mount point.
std::vector<DriveFacts> ReadDriveFacts(const std::string& mountinfoPath, const SpaceQuery& space);
// Nothing when the memory counters cannot be read or lack the total.
std::optional<MemoryFacts> ReadMemoryFacts(const std::string& meminfoPath);

// The value of one KEY=value line of a release or locale file, with the
// shell's quoting undone: "..." (backslash escapes \" \\ \$ \`), '...', or a
// bare word. An unclosed quote runs to the end of the line.
std::string UnquoteShellValue(const std::string& raw);
