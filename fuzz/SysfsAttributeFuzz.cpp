// The kernel's device tree as the USB driver section reads it: the input's
// texts, separated by 0xFF bytes, become the attributes and names of one USB
// host controller and one USB device (class, label, product, manufacturer,
// module version, driver name, device name). The section must stay a title
// and entries of well-formed lines, whatever the texts hold.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "PropertyFailed.h"
#include "ScratchFolder.h"
#include "diagnostics/ScannerInfoReport.h"
#include "diagnostics/UsbDeviceFacts.h"

namespace fs = std::filesystem;

namespace {

// A file or link name: no separators and no zero bytes, at most 200 bytes;
// "." and ".." would name other folders.
std::string NameOf(std::string_view text, const char* fallback) {
    // The cut to 200 bytes comes first, so a long text still makes one path component that fits
    // the usual limit of 255 bytes for a file name.
    std::string name(text.substr(0, 200));
    for (char& c : name)
        if (c == '/' || c == '\0') c = '_';
    // An empty name would drop out of the path and put the links in the parent folder instead of a
    // folder of their own.
    if (name.empty() || name == "." || name == "..") return fallback;
    return name;
}

// Errors are dropped on purpose of the signature: a link that cannot be made is simply absent from
// the tree the section reads.
void Link(const fs::path& link, const fs::path& target) {
    std::error_code ec;
    fs::create_directories(link.parent_path(), ec);
    fs::create_symlink(target, link, ec);
}

// Checks the text as a whole first, then line by line. It expects bare line feeds, so the caller
// takes the carriage returns out beforehand; one left in would count as a control character.
bool WellFormed(const std::string& text) {
    const std::string title = "<< USB Driver Information >>\n\n";
    if (text.compare(0, title.size(), title) != 0) return false;
    // The title ends in a blank line itself, so a section with no entries passes.
    if (text.size() < 2 || text.compare(text.size() - 2, 2, "\n\n") != 0) return false;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        if (end == std::string::npos) return false;
        const std::string_view line(text.data() + start, end - start);
        for (char c : line)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
        // Six characters at least, so that the two marks cannot share a space: "<< >>" has five
        // and is no title.
        const bool isTitle = line.size() >= 6 && line.substr(0, 3) == "<< " && line.substr(line.size() - 3) == " >>";
        if (!line.empty() && !isTitle && line.find(", ") == std::string_view::npos) return false;
        // The 64 bytes leave room for what an entry line holds besides one attribute of the
        // greatest length.
        if (line.size() > kMaxSysfsAttributeBytes + 64) return false;
        start = end + 1;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const ScratchFolder scratch;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string_view> texts;
    // For "A", 0xFF, "B" this gives two texts, and the resize below adds five empty ones. Whatever
    // follows a seventh separator is ignored.
    for (size_t start = 0; texts.size() < 7;) {
        const size_t end = input.find('\xFF', start);
        texts.push_back(input.substr(std::min(start, input.size()),
                                     end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    texts.resize(7);
    const std::string driver = NameOf(texts[5], "drv");
    const std::string device = NameOf(texts[6], "1-1");

    const fs::path root = scratch.Path() / "sys";
    std::error_code ec;
    // The scratch folder is shared by all runs, so the last input's tree has to go: its device
    // would still be listed, and a link that exists cannot be made again.
    fs::remove_all(root, ec);
    const std::string pci = "sys/bus/pci/devices/0000:00:14.0/";
    const std::string usb = "sys/bus/usb/devices/" + device + "/";
    scratch.Write(pci + "class", texts[0]);
    scratch.Write(pci + "label", texts[1]);
    scratch.Write(usb + "product", texts[2]);
    scratch.Write(usb + "manufacturer", texts[3]);
    scratch.Write("sys/module/mod/version", texts[4]);
    // This link's parent is the driver's folder, which the two links below point to. From a device
    // the path runs through driver and module to the version file.
    Link(root / "bus/pci/drivers" / driver / "module", root / "module/mod");
    Link(root / "bus/pci/devices/0000:00:14.0/driver", root / "bus/pci/drivers" / driver);
    Link(root / "bus/usb/devices" / device / "driver", root / "bus/pci/drivers" / driver);

    ScannerInfoReport report;
    report.m_pcSources.sysfs = root.string();
    const std::string out = (scratch.Path() / "report.txt").string();
    ReportFile file;
    if (!file.Open(out)) PropertyFailed("the report file could not be made");
    if (!report.WriteUsbDriverSection(file)) PropertyFailed("the USB section failed");
    file.Close();

    std::string text;
    std::error_code sizeError;
    // On an error file_size gives the largest value of its type, so a missing report fails here
    // too.
    if (fs::file_size(out, sizeError) > 1u << 20) PropertyFailed("the section grew beyond its bounds");
    {
        FILE* stream = std::fopen(out.c_str(), "rb");
        if (!stream) PropertyFailed("the report file could not be read");
        char chunk[4096];
        for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, stream)) > 0;) text.append(chunk, got);
        std::fclose(stream);
    }
    std::string lines;
    for (char c : text)
        if (c != '\r') lines += c;
    if (!WellFormed(lines)) PropertyFailed("the section has a malformed line");
    return 0;
}
