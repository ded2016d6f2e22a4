// The PC sections of the report: date, processor, operating system, drives
// and memory, and the file-version reader of the sections that list files.
#include <algorithm>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "diagnostics/ScannerInfoReport.h"
#include "foundation/DialogHelpers.h"
#include "platform/ProgramFolder.h"

#ifndef HF_PROGRAM_VERSION
#define HF_PROGRAM_VERSION "1.0.0"
#endif

namespace {

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    char buffer[512];
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n < 0) return {};
    return std::string(buffer, std::min<size_t>(static_cast<size_t>(n), sizeof buffer - 1));
}

// A mount point as the root of its drive's lines: it ends with the
// separator, and the keys follow it directly ("/home/Total, ").
std::string DriveRoot(const std::string& mountPoint) {
    std::string root;
    for (char c : mountPoint) root += (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) ? ' ' : c;
    if (root.empty() || root.back() != '/') root += '/';
    return root;
}

}  // namespace

BOOL ScannerInfoReport::WriteDateSection(ReportFile& file) {
    if (m_writeDate) return file.WriteFromStream(m_writeDate);
    return file.WriteFromStream([](FILE* stream) { return ::WriteDateSection(stream); });
}

BOOL ScannerInfoReport::WriteCpuSection(ReportFile& file) {
    const std::optional<CpuFacts> cpu = ReadCpuFacts(m_pcSources.cpuinfo);
    if (!cpu) return TRUE;  // no processor list: no CPU section
    std::string text = cpu->identifier;
    if (cpu->mhz) text += Format(" %dMHz", *cpu->mhz);
    text += Format("\nnumber of processors [%d]", cpu->processorCount);
    return file.Write("<< CPU >>\n" + text + "\n\n");
}

BOOL ScannerInfoReport::WriteOsSection(ReportFile& file) {
    const OsFacts os = ReadOsFacts(m_pcSources);
    // The hardware name stands where the 64-bit edition is named elsewhere.
    std::string name = os.name;
    if (!os.machine.empty()) name += (name.empty() ? "" : " ") + os.machine;

    std::string text = "<< OS >>\nName, " + name + "\n";
    if (os.kernelMajor) text += Format("MajorVersion, %d\n", *os.kernelMajor);
    if (os.kernelMinor) text += Format("MinorVersion, %d\n", *os.kernelMinor);
    if (os.kernelPatch) text += Format("BuildNumber, %d\n", *os.kernelPatch & 0xFFFF);
    // The release text names the kernel's update level in full.
    if (!os.kernelRelease.empty()) text += "CSDVersion, " + os.kernelRelease + "\n";
    // No service-pack numbers here: nothing on this system has them. Their
    // place is the empty line of a system that gives none.
    text += "\n";
    if (!file.Write(text)) return FALSE;
    return file.Printf("Primary Lang ID 0x%02x\nSub Lang ID 0x%02x\n\n", os.systemLangId & 0x3FF,
                       os.systemLangId >> 10);
}

BOOL ScannerInfoReport::WriteDriveSection(ReportFile& file) {
    if (!file.Write("<< Drive >>\n")) return FALSE;
    std::string text;
    for (const DriveFacts& drive : ReadDriveFacts(m_pcSources.mountinfo, m_pcSources.space)) {
        const std::string root = DriveRoot(drive.mountPoint);
        if (drive.ok)
            text += root + Format("Total, %" PRIu64 " bytes\n", drive.totalBytes) + root +
                    Format("Free, %" PRIu64 " bytes\n", drive.freeBytes);
        else
            text += root + "GetDiskFreeSpaceEx Error " + drive.error + "\n";
    }
    return file.Write(text + "\n");
}

BOOL ScannerInfoReport::WriteMemorySection(ReportFile& file) {
    const std::optional<MemoryFacts> memory = ReadMemoryFacts(m_pcSources.meminfo);
    if (!memory) return TRUE;  // no memory counters: no Memory section
    std::string text = "<< Memory >>\n";
    if (memory->availableBytes) {
        // The load: the share of physical memory in use, in whole percent
        // (labelled "bytes" as the report always has).
        const std::uint64_t available = std::min(*memory->availableBytes, memory->totalBytes);
        const std::uint64_t used = memory->totalBytes - available;
        const unsigned load = static_cast<unsigned>(
            (static_cast<long double>(used) * 100 + memory->totalBytes / 2) / memory->totalBytes);
        text += Format("Memory use, %u bytes\n", load);
    }
    text += Format("Total physical memory, %" PRIu64 " bytes\n", memory->totalBytes);
    if (memory->availableBytes)
        text += Format("Available physical memory, %" PRIu64 " bytes\n", *memory->availableBytes);
    if (memory->swapTotalBytes) text += Format("Total page file, %" PRIu64 " bytes\n", *memory->swapTotalBytes);
    if (memory->swapFreeBytes) text += Format("Available page file, %" PRIu64 " bytes\n", *memory->swapFreeBytes);
    // The process's virtual address space has no counterpart here.
    return file.Write(text + "\n");
}

int ScannerInfoReport::GetFileVersionString(const std::string& path, std::string& version) {
    const std::string program = GetProgramFilePath();
    std::error_code ec;
    if (!path.empty() && !program.empty() && std::filesystem::equivalent(path, program, ec) && !ec) {
        version = HF_PROGRAM_VERSION;
        return 1;
    }
    version = " does not exist";
    return 0;
}
