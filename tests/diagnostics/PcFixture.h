#pragma once
// A made-up PC for the report's PC sections: its processor list, memory
// counters, kernel identification, release and locale files and mount table
// as files in a temporary folder, and the sizes of its file systems; and the
// report's date block at a fixed time.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ctime>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "diagnostics/PcFacts.h"
#include "foundation/DialogHelpers.h"
#include "support/TempDir.h"

// The date block of the shared writer for Monday, March 4, 2024, 14:05:09.
inline BOOL FixedReportDate(FILE* stream) {
    std::tm time{};
    time.tm_year = 2024 - 1900;
    time.tm_mon = 2;
    time.tm_mday = 4;
    time.tm_wday = 1;
    time.tm_hour = 14;
    time.tm_min = 5;
    time.tm_sec = 9;
    return WriteDateSection(stream, time);
}

inline const char* const kFixtureCpuinfo =
    "processor\t: 0\n"
    "vendor_id\t: GenuineIntel\n"
    "cpu family\t: 6\n"
    "model\t\t: 158\n"
    "model name\t: Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz\n"
    "stepping\t: 10\n"
    "cpu MHz\t\t: 3192.613\n"
    "cache size\t: 12288 KB\n"
    "\n"
    "processor\t: 1\n"
    "vendor_id\t: GenuineIntel\n"
    "model name\t: Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz\n"
    "cpu MHz\t\t: 800.000\n"
    "\n";

inline const char* const kFixtureMeminfo =
    "MemTotal:       16303428 kB\n"
    "MemFree:         1210540 kB\n"
    "MemAvailable:   10187616 kB\n"
    "Buffers:          412000 kB\n"
    "SwapTotal:       2097148 kB\n"
    "SwapFree:        2000000 kB\n"
    "HugePages_Total:       0\n"
    "Hugepagesize:       2048 kB\n";

inline const char* const kFixtureOsRelease =
    "# the distribution's own file\n"
    "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n"
    "NAME=\"Debian GNU/Linux\"\n"
    "VERSION=\"12 (bookworm)\"\n"
    "ID=debian\n";

// id parent major:minor root mount-point options [optional] - type source super-options
inline const char* const kFixtureMountinfo =
    "22 28 0:21 / /proc rw,relatime - proc proc rw\n"
    "24 28 0:6 / /dev rw,relatime - devtmpfs devtmpfs rw\n"
    "28 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
    "29 28 8:2 / /home rw,relatime shared:2 - ext4 /dev/sda2 rw\n"
    "30 28 8:3 / /boot/efi rw,relatime - vfat /dev/sda3 rw\n"
    "31 28 0:26 / /run rw - tmpfs tmpfs rw\n"
    "32 28 0:40 / /mnt/share rw - nfs4 server:/export rw\n"
    "33 28 11:0 / /media/cdrom ro - iso9660 /dev/sr0 ro\n"
    // the same file system as "/" once more, bound over a file
    "34 28 8:1 /var/lib/container/hosts /etc/hosts rw - ext4 /dev/sda1 rw\n"
    // a disk of sub-volumes: the one nearest to its top stands for it
    "35 28 0:50 /@data/projects /srv/projects rw - btrfs /dev/sdb1 rw\n"
    "36 28 0:50 /@data /srv/data rw - btrfs /dev/sdb1 rw\n"
    // a blank in the mount point, as the table writes it
    "37 28 8:17 / /mnt/backup\\040disk rw - ext4 /dev/sdc1 rw\n"
    // a disk whose size cannot be read
    "38 28 8:33 / /mnt/broken rw - xfs /dev/sdd1 rw\n"
    "39 28 0:60 / /var/lib/docker/overlay2/abc/merged rw - overlay overlay rw\n";

inline SpaceAnswer FixtureSpace(const std::string& mountPoint) {
    static const std::map<std::string, SpaceAnswer> kAnswers = {
        {"/", {true, true, 250059350016ull, 112233445566ull, ""}},
        {"/home", {true, true, 1000202039296ull, 900000000000ull, ""}},
        {"/boot/efi", {true, true, 535805952ull, 529342464ull, ""}},
        {"/srv/data", {true, true, 4000787030016ull, 1ull, ""}},
        {"/mnt/backup disk", {true, true, 0ull, 0ull, ""}},
        {"/mnt/broken", {true, false, 0, 0, "Input/output error"}},
    };
    const auto it = kAnswers.find(mountPoint);
    if (it != kAnswers.end()) return it->second;
    return SpaceAnswer{true, false, 0, 0, "No such file or directory"};
}

// A made-up device tree: USB host controllers among other PCI devices, and
// USB devices with their interfaces, bound drivers and modules.
inline void SysfsLink(const TempDir& dir, const std::string& link, const std::string& target) {
    std::filesystem::create_directories((dir.path() / link).parent_path());
    std::filesystem::create_symlink(dir.path() / target, dir.path() / link);
}

inline std::string WriteFixtureSysfs(const TempDir& dir, const std::string& root = "sys") {
    const std::string pci = root + "/bus/pci/devices/";
    const std::string usb = root + "/bus/usb/devices/";
    const std::string drivers = root + "/bus/pci/drivers/";
    dir.Write(root + "/module/ehci_pci/version", "3.1\n");
    dir.Write(root + "/module/usbcore/parameters/autosuspend", "2\n");
    SysfsLink(dir, drivers + "xhci_hcd/module", root + "/module/xhci_pci");
    SysfsLink(dir, drivers + "ehci-pci/module", root + "/module/ehci_pci");
    SysfsLink(dir, root + "/bus/usb/drivers/usb/module", root + "/module/usbcore");
    std::filesystem::create_directories(dir.path() / root / "bus/usb/drivers/usbfs");

    dir.Write(pci + "0000:00:02.0/class", "0x030000\n");  // the display, no USB
    dir.Write(pci + "0000:00:14.0/class", "0x0c0330\n");
    SysfsLink(dir, pci + "0000:00:14.0/driver", drivers + "xhci_hcd");
    dir.Write(pci + "0000:00:1a.0/class", "0x0c0320\n");
    dir.Write(pci + "0000:00:1a.0/label", " Onboard USB 2.0\n");
    SysfsLink(dir, pci + "0000:00:1a.0/driver", drivers + "ehci-pci");

    dir.Write(usb + "usb1/product", "xHCI Host Controller\n");
    dir.Write(usb + "usb1/manufacturer", "Linux 6.1.0-18-amd64 xhci-hcd\n");
    SysfsLink(dir, usb + "usb1/driver", root + "/bus/usb/drivers/usb");
    dir.Write(usb + "1-0:1.0/bInterfaceClass", "09\n");
    dir.Write(usb + "1-2/product", "Document Scanner\n");  // no driver bound
    dir.Write(usb + "1-2/manufacturer", "Morvessan\n");
    dir.Write(usb + "1-3/manufacturer", "Acme\n");
    SysfsLink(dir, usb + "1-3/driver", root + "/bus/usb/drivers/usbfs");
    return (dir.path() / root).string();
}

// The USB section of the made-up device tree.
inline const char* const kFixtureUsbSection =
    "<< USB Driver Information >>\n\n"
    "<< xhci_hcd >>\nService, xhci_hcd\nDeviceKeyName, 0000:00:14.0\n\n"
    "<< Onboard USB 2.0 >>\nService, ehci-pci\nFile Name, ehci_pci\nVersion, 3.1\nDeviceKeyName, 0000:00:1a.0\n\n"
    "<< Document Scanner >>\nDeviceKeyName, 1-2\n\n"
    "<< Acme >>\nService, usbfs\nDeviceKeyName, 1-3\n\n"
    "<< xHCI Host Controller >>\nService, usb\nDeviceKeyName, usb1\n\n";

// Writes the files and gives the sources that read them.
inline PcSources MakeFixtureSources(const TempDir& dir, const std::string& cpuinfo = kFixtureCpuinfo,
                                    const std::string& meminfo = kFixtureMeminfo,
                                    const std::string& osRelease = kFixtureOsRelease,
                                    const std::string& mountinfo = kFixtureMountinfo) {
    PcSources s;
    s.cpuinfo = dir.Write("proc/cpuinfo", cpuinfo).string();
    s.meminfo = dir.Write("proc/meminfo", meminfo).string();
    s.mountinfo = dir.Write("proc/self/mountinfo", mountinfo).string();
    dir.Write("proc/sys/kernel/ostype", "Linux\n");
    dir.Write("proc/sys/kernel/osrelease", "6.1.0-18-amd64\n");
    dir.Write("proc/sys/kernel/arch", "x86_64\n");
    s.kernelFolder = (dir.path() / "proc/sys/kernel").string();
    s.osRelease = {dir.Write("etc/os-release", osRelease).string(), (dir.path() / "usr/lib/os-release").string()};
    s.localeFiles = {(dir.path() / "etc/locale.conf").string(),
                     dir.Write("etc/default/locale", "#  File generated by update-locale\nLANG=\"de_DE.UTF-8\"\n").string()};
    s.space = FixtureSpace;
    s.sysfs = WriteFixtureSysfs(dir);
    return s;
}

inline std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Expected text as it stands on disk: every line ends with CR LF.
inline std::string WithCrLf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

inline std::string Golden(const std::string& name) { return ReadBytes(std::string(HF_DIAG_GOLDEN_DIR "/").append(name)); }

// With HF_UPDATE_GOLDEN=1 the expected file is rewritten from what the
// program wrote (its CR LF line ends as "\n").
inline void UpdateGoldenIfAsked(const std::string& name, const std::string& fileBytes) {
    const char* update = std::getenv("HF_UPDATE_GOLDEN");
    if (!update || *update != '1') return;
    std::string text;
    for (char c : fileBytes)
        if (c != '\r') text += c;
    std::ofstream(std::string(HF_DIAG_GOLDEN_DIR) + "/" + name, std::ios::binary) << text;
}
