// The USB driver and imaging device sections: the device tree read from a
// made-up sysfs folder, odd attribute files read to their bound, and the
// imaging devices as the still-image service lists them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <regex>
#include <vector>

#include "diagnostics/PcFixture.h"
#include "diagnostics/ScannerInfoReport.h"
#include "diagnostics/UsbDeviceFacts.h"
#include "emulator/ProfileEmulator.h"
#include "platform/sti/EmulatedDevices.h"

namespace usb_sections_test {
namespace {

using Section = BOOL (ScannerInfoReport::*)(ReportFile&);
using DeviceList = std::optional<std::vector<ImagingDeviceFacts>>;

// Runs one section writer into a file; its answer and the text (line ends "\n").
std::pair<BOOL, std::string> WriteOne(ScannerInfoReport& report, const TempDir& dir, Section section) {
    // The name is the same on each call, and a test may call twice with one `dir`: the text read
    // back must then be that of the latest call alone. MissingTreeGivesTheTitleOnly would
    // otherwise see its title twice.
    const std::string path = (dir.path() / "out.txt").string();
    ReportFile file;
    EXPECT_TRUE(file.Open(path));
    const BOOL answer = (report.*section)(file);
    // Closed before the file is read back, so that nothing written is still held in a buffer.
    EXPECT_TRUE(file.Close());
    std::string text;
    // Each CR is dropped wherever it stands, so the tests built on this helper compare words and
    // line order but do not prove that lines end in CR LF.
    for (char c : ReadBytes(path))
        if (c != '\r') text += c;
    return {answer, text};
}

}  // namespace

TEST(UsbDriverSection, MadeUpDeviceTreeGivesControllersThenDevices) {
    TempDir dir;
    ScannerInfoReport report;
    report.m_pcSources.sysfs = WriteFixtureSysfs(dir);
    // Set to FALSE first, so that the check at the end shows the section itself turning the flag
    // on, not a value left from construction.
    report.m_bNtRegistry = FALSE;
    const auto [answer, text] = WriteOne(report, dir, &ScannerInfoReport::WriteUsbDriverSection);
    EXPECT_TRUE(answer);
    EXPECT_EQ(text, kFixtureUsbSection);
    EXPECT_TRUE(report.m_bNtRegistry);
}

TEST(UsbDriverSection, OddDevicesAndClassTexts) {
    struct Case {
        const char* name;
        std::string classText;      // the PCI device's class attribute
        std::string label;          // "" none
        bool driver;                // a driver bound, in module "mod" of version "v1"
        std::string expected;       // the entry written, "" none
    };
    // A controller is known by a class of "0x" and six hex digits that begin with 0c03; the last
    // two may vary, as 30, 00 and 20 do here. In the full entry the driver link's name gives the
    // title and Service, the module link's name gives File Name, the module's version file gives
    // Version and the device folder's name gives DeviceKeyName. Without a driver the label serves
    // as title, and with neither there is no entry.
    const std::vector<Case> cases = {
        {"xHCI controller", "0x0c0330\n", "", true,
         "<< drv >>\nService, drv\nFile Name, mod\nVersion, v1\nDeviceKeyName, 0000:00:10.0\n\n"},
        {"class without line end", "0x0c0300", "", true,
         "<< drv >>\nService, drv\nFile Name, mod\nVersion, v1\nDeviceKeyName, 0000:00:10.0\n\n"},
        {"controller without driver or label is left out", "0x0c0320\n", "", false, ""},
        {"controller without driver keeps its label", "0x0c0320\n", "Rear USB\n", false,
         "<< Rear USB >>\nDeviceKeyName, 0000:00:10.0\n\n"},
        {"serial bus but not USB", "0x0c0500\n", "", true, ""},
        {"class cut short", "0x0c03\n", "", true, ""},
        {"class too long", "0x0c033000\n", "", true, ""},
        {"class not a number", "0x0c03zz\n", "", true, ""},
        {"class empty", "", "", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh folder for each row: a label or driver link left by the row before would change
        // what this one is named by.
        TempDir dir;
        const std::string device = "sys/bus/pci/devices/0000:00:10.0/";
        dir.Write(device + "class", c.classText);
        if (!c.label.empty()) dir.Write(device + "label", c.label);
        dir.Write("sys/module/mod/version", "v1\n");
        // The driver and its module are there in every row; only the device's own link to the
        // driver, made below when the row asks for it, binds them to the device.
        SysfsLink(dir, "sys/bus/pci/drivers/drv/module", "sys/module/mod");
        if (c.driver) SysfsLink(dir, device + "driver", "sys/bus/pci/drivers/drv");
        ScannerInfoReport report;
        report.m_pcSources.sysfs = (dir.path() / "sys").string();
        // The title is expected in every row, so a device that is passed over is told from a
        // section that was not written at all.
        EXPECT_EQ(WriteOne(report, dir, &ScannerInfoReport::WriteUsbDriverSection).second,
                  "<< USB Driver Information >>\n\n" + c.expected);
    }
}

TEST(UsbDriverSection, DeviceNamesFallBackFromProductToMakerToDriver) {
    TempDir dir;
    const std::string usb = "sys/bus/usb/devices/";
    dir.Write(usb + "2-1/product", "\n");                 // empty: the maker's name stands
    dir.Write(usb + "2-1/manufacturer", "Acme\tCorp\n");  // a tab becomes a blank
    dir.Write(usb + "2-2/product", "   \n");              // blanks only: the driver's name stands
    SysfsLink(dir, usb + "2-2/driver", "sys/bus/usb/drivers/usb");  // no module link
    std::filesystem::create_directories(dir.path() / "sys/bus/usb/drivers/usb");
    std::filesystem::create_directories(dir.path() / usb / "2-3");   // nothing to name it by
    SysfsLink(dir, usb + "2-4/driver", "sys/bus/usb/drivers/gone");  // a dangling link still names the driver
    // Only the first line becomes the title. A line end let through would break the entry in two.
    dir.Write(usb + "2-4/product", "Scanner\nsecond line\n");
    SysfsLink(dir, usb + "2-5/driver", "sys/bus/usb/drivers/usb");  // module without a version
    // No version file is written for usbcore, and the entry of 2-5 then has neither File Name nor
    // Version: a module's name is not written without its version.
    SysfsLink(dir, "sys/bus/usb/drivers/usb/module", "sys/module/usbcore");
    dir.Write(usb + "2-5/product", "Hub");
    // A folder with a colon in its name is an interface of a device, not a device. It gets no
    // entry, though it has a product text to be named by.
    dir.Write(usb + "2-5:1.0/product", "an interface");
    // The kernel refuses to read the product text: the maker's name stands.
    dir.Write(usb + "2-6/manufacturer", "Maker\n");
    // The link opens like a regular file, but reading from its start fails, as nothing is mapped
    // at address 0 of the process. That stands in for a device that does not answer.
    std::filesystem::create_symlink("/proc/self/mem", dir.path() / usb / "2-6/product");

    ScannerInfoReport report;
    report.m_pcSources.sysfs = (dir.path() / "sys").string();
    // The entries are expected in the order of their folder names, while the system promises no
    // order when it lists a folder. 2-3 is missing because it has no product, maker or driver.
    EXPECT_EQ(WriteOne(report, dir, &ScannerInfoReport::WriteUsbDriverSection).second,
              "<< USB Driver Information >>\n\n"
              "<< Acme Corp >>\nDeviceKeyName, 2-1\n\n"
              "<< usb >>\nService, usb\nDeviceKeyName, 2-2\n\n"
              "<< Scanner >>\nService, gone\nDeviceKeyName, 2-4\n\n"
              "<< Hub >>\nService, usb\nDeviceKeyName, 2-5\n\n"
              "<< Maker >>\nDeviceKeyName, 2-6\n\n");
}

TEST(UsbDriverSection, MissingTreeGivesTheTitleOnly) {
    TempDir dir;
    ScannerInfoReport report;
    for (const std::string& root : {(dir.path() / "none").string(), std::string()}) {
        report.m_pcSources.sysfs = root;
        const auto [answer, text] = WriteOne(report, dir, &ScannerInfoReport::WriteUsbDriverSection);
        EXPECT_TRUE(answer);
        EXPECT_EQ(text, "<< USB Driver Information >>\n\n");
    }
}

TEST(UsbDriverSection, BothSectionsLeftOutOnAnOldSystem) {
    TempDir dir;
    ScannerInfoReport report;
    // A complete tree is supplied, so the empty text below can come only from the system flag and
    // not from a lack of devices.
    report.m_pcSources.sysfs = WriteFixtureSysfs(dir);
    report.m_pcSources.imagingDevices = [] { return DeviceList(); };  // would fail the section
    report.m_bModernOs = FALSE;
    for (Section s : {&ScannerInfoReport::WriteUsbDriverSection, &ScannerInfoReport::WriteImagingDeviceSection}) {
        const auto [answer, text] = WriteOne(report, dir, s);
        EXPECT_TRUE(answer);
        EXPECT_EQ(text, "");
    }
    // The test never sets this flag: a section that is left out must also leave it as it was,
    // unlike the written one in the first test.
    EXPECT_FALSE(report.m_bNtRegistry);
}

TEST(SysfsAttribute, ReadToItsBoundFirstLineOnly) {
    struct Case {
        const char* name;
        std::string bytes;
        std::optional<std::string> expected;
    };
    // Made from the constant, so the row stays over the bound when the bound is changed.
    const std::string longLine(kMaxSysfsAttributeBytes + 100, 'x');
    // Control characters and zero bytes turn into blanks before the ends are trimmed, so the CR of
    // "c\r\n" leaves nothing behind. The lengths 7 and 4 are given because a text taken from a
    // plain literal would stop at its first zero byte; they must be changed along with the bytes.
    // In the last row the file exceeds the bound but its first line does not, so all 100
    // characters come back.
    const std::vector<Case> cases = {
        {"plain", "Document Scanner\n", "Document Scanner"},
        {"unterminated", "Document Scanner", "Document Scanner"},
        {"empty", "", std::nullopt},
        {"line end only", "\n", std::nullopt},
        {"blanks around", "  Scanner  \n", "Scanner"},
        {"second line dropped", "first\nsecond\n", "first"},
        {"control characters", std::string("a\x01" "b\x7f" "c\r\n", 7), "a b c"},
        {"zero byte", std::string("a\0b\n", 4), "a b"},
        {"longer than the bound", longLine, std::string(kMaxSysfsAttributeBytes, 'x')},
        {"long line then a second", std::string(100, 'y') + "\n" + longLine, std::string(100, 'y')},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReadSysfsAttribute(dir.Write("attr", c.bytes).string()), c.expected);
    }
    // No file, a folder or a pipe in its place: nothing, and no wait on the pipe.
    EXPECT_EQ(ReadSysfsAttribute((dir.path() / "missing").string()), std::nullopt);
    std::filesystem::create_directories(dir.path() / "folder");
    EXPECT_EQ(ReadSysfsAttribute((dir.path() / "folder").string()), std::nullopt);
    const std::string pipe = (dir.path() / "pipe").string();
    // Nobody opens this pipe for writing. An ordinary blocking open for reading would wait for a
    // writer, and the test would hang instead of failing.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_EQ(ReadSysfsAttribute(pipe), std::nullopt);
    EXPECT_EQ(ReadSysfsAttribute(""), std::nullopt);
    // A regular file whose read fails (as an attribute the driver cannot
    // answer): nothing, not the bytes of a half-done read.
    EXPECT_EQ(ReadSysfsAttribute("/proc/self/mem"), std::nullopt);
}

TEST(ImagingDeviceSection, ListedDevicesAndTheirMakers) {
    struct Case {
        const char* name;
        DeviceList devices;
        BOOL answer;
        std::string expected;
    };
    // An empty list and no list are different answers: the first is a written section that returns
    // TRUE, the second returns FALSE with the title already in the file. The "not connected" line
    // depends on makers, not on titles, so "Nameless" is followed by it. A device with an empty
    // description is dropped together with its maker.
    const std::vector<Case> cases = {
        {"none", std::vector<ImagingDeviceFacts>{}, TRUE,
         "<< Imaging Device Information >>\nImaging device is not connected.\n\n"},
        {"two scanners",
         std::vector<ImagingDeviceFacts>{{"Morvessan Document Scanner", "Morvessan"}, {"Second Scanner", "Acme"}},
         TRUE,
         "<< Imaging Device Information >>\n<< Morvessan Document Scanner >>\nName of the device manufacturer, "
         "Morvessan\n<< Second Scanner >>\nName of the device manufacturer, Acme\n\n"},
        {"a device without maker is not counted", std::vector<ImagingDeviceFacts>{{"Nameless", std::nullopt}}, TRUE,
         "<< Imaging Device Information >>\n<< Nameless >>\nImaging device is not connected.\n\n"},
        {"a device without description is left out",
         std::vector<ImagingDeviceFacts>{{"", "Acme"}, {"Scanner", "Acme"}}, TRUE,
         "<< Imaging Device Information >>\n<< Scanner >>\nName of the device manufacturer, Acme\n\n"},
        {"the list cannot be had", std::nullopt, FALSE, "<< Imaging Device Information >>\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        ScannerInfoReport report;
        // The reference to `c` holds because the report that keeps this function ends within the
        // same round of the loop.
        report.m_pcSources.imagingDevices = [&c] { return c.devices; };
        const auto [answer, text] = WriteOne(report, dir, &ScannerInfoReport::WriteImagingDeviceSection);
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(text, c.expected);
    }
}

TEST(ImagingDeviceSection, StillImageServiceListsTheEmulatedScanners) {
    TempDir dir;
    const emu::ModelProfile* profile = emu::ModelProfile::FindByModelCode(62);
    ASSERT_NE(profile, nullptr);
    // Both scanners use one profile, so each gets a state file of its own; otherwise they would
    // work on the same stored state.
    const std::string state = (dir.path() / "first.state").string();
    const std::string otherState = (dir.path() / "second.state").string();
    ASSERT_TRUE(emu::PresetProfileState(*profile, state));
    ASSERT_TRUE(emu::PresetProfileState(*profile, otherState));
    sti::EmulatedDeviceOptions named;
    named.deviceDescription = "Second Desk Scanner";
    named.vendorDescription = "Acme";
    // Declared after `dir`, so both are destroyed before it and their state files last as long as
    // they do. Their order matters too: the checks below expect the first one at index 0.
    sti::ScopedEmulatedDevice first(emu::MakeProfileEmulator(*profile, state));
    sti::ScopedEmulatedDevice second(emu::MakeProfileEmulator(*profile, otherState), named);

    const DeviceList devices = ReadImagingDevices();
    ASSERT_TRUE(devices.has_value());
    ASSERT_GE(devices->size(), 2u);
    // The first scanner was given no options, so only the presence of its texts is checked and not
    // their wording.
    EXPECT_FALSE((*devices)[0].description.empty());
    EXPECT_TRUE((*devices)[0].manufacturer.has_value());
    EXPECT_EQ((*devices)[1].description, "Second Desk Scanner");
    EXPECT_EQ((*devices)[1].manufacturer, std::optional<std::string>("Acme"));

    ScannerInfoReport report;  // the service's own list
    const std::string text = WriteOne(report, dir, &ScannerInfoReport::WriteImagingDeviceSection).second;
    // Searched for rather than compared whole, since the first scanner's entry has texts this test
    // does not fix.
    EXPECT_NE(text.find("<< Second Desk Scanner >>\nName of the device manufacturer, Acme\n"), std::string::npos)
        << text;
    EXPECT_EQ(text.find("not connected"), std::string::npos);
}

// The full report puts both sections after Memory and before the scanners.
TEST(UsbDriverSection, FullReportOrder) {
    TempDir dir;
    ScannerInfoReport report;
    report.m_pcSources = MakeFixtureSources(dir);
    report.m_pcSources.imagingDevices = [] { return DeviceList(std::vector<ImagingDeviceFacts>{}); };
    report.m_writeDate = FixedReportDate;
    // The whole scanner part is replaced, then given a single writer with a fixed text, so the
    // order can be checked without a scanner.
    report.m_scanners = ReportScannerPart{};
    report.m_scanners.writeScannerSections = [](ScannerInfoReport&, ReportFile& file, int*) {
        return file.Write("<< Scanner >>\nNot Connected.\n\n");
    };
    const std::string path = (dir.path() / "report.txt").string();
    ASSERT_TRUE(report.WriteScannerReport({}, path));
    std::string text;
    for (char c : ReadBytes(path))
        if (c != '\r') text += c;
    const size_t memory = text.find("<< Memory >>");
    // The two line ends in front also prove that a blank line closes the section before. The
    // position found is therefore two characters ahead of the USB title.
    const size_t usb = text.find(std::string("\n\n") + kFixtureUsbSection);
    const size_t imaging = text.find("<< Imaging Device Information >>\nImaging device is not connected.\n\n");
    const size_t scanner = text.find("<< Scanner >>");
    ASSERT_NE(memory, std::string::npos);
    ASSERT_NE(usb, std::string::npos) << text;
    ASSERT_NE(imaging, std::string::npos);
    EXPECT_LT(memory, usb);
    // The imaging title must follow at once. With `usb` at 500 and a section of 300 characters it
    // has to stand at 802; a single extra blank line would fail here.
    EXPECT_EQ(usb + 2 + std::string(kFixtureUsbSection).size(), imaging);
    EXPECT_LT(imaging, scanner);

    // A list that cannot be had ends the report as a failed write.
    report.m_pcSources.imagingDevices = [] { return DeviceList(); };
    std::vector<int> codes;
    EXPECT_FALSE(report.WriteScannerReport([&](int code, const std::string&) { codes.push_back(code); }, path));
    // Compared as a whole list: the failure is told exactly once, and no other code comes before
    // or after it.
    EXPECT_EQ(codes, std::vector<int>{REPORT_FILE_FAILED});
}

// This machine's own device tree: a title, then entries of well-formed lines.
TEST(UsbDriverSection, ThisMachineGivesWellFormedEntries) {
    TempDir dir;
    ScannerInfoReport report;  // the real tree
    const std::string text = WriteOne(report, dir, &ScannerInfoReport::WriteUsbDriverSection).second;
    const std::string title = "<< USB Driver Information >>\n\n";
    // An ASSERT, because the text is cut at the title's length below, and `substr` throws when the
    // text is shorter than that.
    ASSERT_EQ(text.substr(0, title.size()), title);
    // The optional groups are nested: File Name and Version come only as a pair, and only after a
    // Service line.
    const std::regex entry(R"(<< [^\n]+ >>\n(Service, [^\n]+\n(File Name, [^\n]+\nVersion, [^\n]+\n)?)?)"
                           R"(DeviceKeyName, [^\n:]+\n\n)");
    // Each well-formed entry is taken out, so whatever remains is a malformed one. A machine that
    // lists no USB devices leaves nothing after the title and passes as well.
    EXPECT_EQ(std::regex_replace(text.substr(title.size()), entry, ""), "") << text;
}

}  // namespace usb_sections_test
