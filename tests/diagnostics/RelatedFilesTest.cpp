// The related-files section: which files each brand kind looks for, on a PC
// without any of them and on a temporary tree that has some; the fixed
// entries of applications the registry does not name; long paths; a file
// that cannot be written.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "device/model/CScannerInfo.h"
#include "diagnostics/PcFixture.h"
#include "diagnostics/ScannerInfoReport.h"
#include "platform/ProgramFolder.h"

namespace related_files_test {
namespace fs = std::filesystem;

namespace {

// An entry of a file that was looked for and is not there (or has no
// version), and the fixed entry of an application that is not installed.
std::string Missing(const std::string& name) { return "Name, " + name + "\nVersion,  does not exist\n\n"; }
std::string Absent(const std::string& name) { return "Name, " + name + "\nVersion, does not exist\n\n"; }

// This program's own entry: its file name and its version.
std::string ProgramEntry() {
    const std::string path = GetProgramFilePath();
    std::string version;
    EXPECT_EQ(ScannerInfoReport::GetFileVersionString(path, version), 1);
    return "Name, " + fs::path(path).filename().string() + "\nVersion, " + version + "\n\n";
}

std::string WithoutCr(std::string text) {
    std::erase(text, '\r');
    return text;
}

// A made-up local-machine registry: key -> value name -> text. A key listed
// with no values opens and names no folder.
using MachineKeys = std::map<std::string, std::map<std::string, std::string>>;

struct RelatedFilesFixture {
    TempDir dir;
    ScannerInfoReport report;
    CScannerInfo scanner;
    MachineKeys keys;
    std::vector<std::pair<std::string, std::string>> keysRead;  // key, value name

    RelatedFilesFixture() {
        report.m_pScanner = &scanner;
        // A PC with none of the folders and an empty registry.
        const auto none = [](std::string& folder) {
            folder.clear();
            return FALSE;
        };
        report.m_fileSources.windowsFolder = none;
        report.m_fileSources.systemFolder = none;
        report.m_fileSources.programFilesFolder = none;
        report.m_fileSources.machineValue = [this](const std::string& subKey, REGSAM, const char* name,
                                                   DWORD maxBytes) {
            keysRead.emplace_back(subKey, name);
            MachineValue answer;
            const auto key = keys.find(subKey);
            if (key == keys.end()) return answer;
            answer.keyOpened = true;
            const auto value = key->second.find(name);
            if (value != key->second.end() && value->second.size() < maxBytes) answer.text = value->second;
            return answer;
        };
    }
    // The folders below the temporary tree.
    void GiveFolders(bool programFiles) {
        const std::string windows = Folder("Windows");
        const std::string system = Folder("Windows/System32");
        const std::string files = Folder("Program Files");
        report.m_fileSources.windowsFolder = [windows](std::string& f) { f = windows; return TRUE; };
        report.m_fileSources.systemFolder = [system](std::string& f) { f = system; return TRUE; };
        if (programFiles) report.m_fileSources.programFilesFolder = [files](std::string& f) { f = files; return TRUE; };
    }
    std::string Folder(const std::string& relative) const {
        fs::create_directories(dir.path() / relative);
        return (dir.path() / relative).string();
    }
    void File(const std::string& relative) const { dir.Write(relative, "x"); }

    std::string Section(int brandKind) {
        scanner.brandKind = brandKind;
        const std::string path = (dir.path() / "out.txt").string();
        ReportFile file;
        EXPECT_TRUE(file.Open(path));
        EXPECT_TRUE(report.WriteRelatedFilesSection(file));
        EXPECT_TRUE(file.Close());
        return WithoutCr(ReadBytes(path));
    }
};

const char* const kTitle = "<< Related files >>\n";

}  // namespace

TEST(RelatedFiles, PcWithoutTheSoftwareListsTheFixedEntriesOfItsBrandKind) {
    const std::string program = ProgramEntry();
    const std::string windowsDrivers = Missing("usbscan.sys") + Missing("scsiscan.sys") + Missing("scsimap.sys");
    const std::string own =
        std::string(kTitle) + Missing("Twain_32.dll") + Missing("Twain.dll") + Missing("MvScanComUi.dll") +
        Absent("MvCapture.exe") + Absent("MvCaptureScan.dll") + Absent("MvCaptureEdition.exe") +
        Absent("MvStudio.exe") + Absent("MvOcrModule.dll") + Absent("MvOcrModuleText.dll") +
        Absent("OcrEngine.dll") + windowsDrivers + Missing("MvUsb32.dll") + Missing("MvScsi32.dll") +
        Missing("MvUsb64.dll") + Missing("MvScanPanel.cpl") + Missing("MvScsi64.dll") + Missing("MvFlatbed32.dll") +
        Missing("MvFlatbed64.dll") + Missing("MvScanLow.dll") + program + Absent("MvMaintenance.exe") +
        Missing("MvMaintenanceCtl.dll");
    struct Case {
        int brandKind;
        std::string expected;
    };
    const Case cases[] = {
        {0, own},
        {1, own},
        {3, kTitle + program},
        {4, kTitle + windowsDrivers + program + Missing("Twain_32.dll") + Missing("Twain.dll") +
                Absent("KbMaintenance.exe") + Missing("KbMaintenanceCtl.dll")},
        {6, kTitle + Missing("Twain_32.dll") + Missing("Twain.dll") + Missing("usbscan.sys") + program},
        {2, kTitle + windowsDrivers + program},
        {7, kTitle + windowsDrivers + program},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.brandKind);
        RelatedFilesFixture f;
        EXPECT_EQ(f.Section(c.brandKind), c.expected);
    }

    // This system's own folders and registry: the same as a PC without them.
    RelatedFilesFixture f;
    f.report.m_fileSources = RelatedFileSources{};
    EXPECT_EQ(f.Section(0), own);
}

TEST(RelatedFiles, InstalledSoftwareIsListedFromItsFoldersAndInstallKeys) {
    RelatedFilesFixture f;
    f.GiveFolders(true);
    // Windows and system folders: one data source manager, one filter, the
    // data sources (a folder and a near miss among them).
    f.File("Windows/Twain_32.dll");
    f.File("Windows/System32/TWAINDSM.dll");
    f.File("Windows/System32/MvImageFilterEx.dll");
    f.File("Windows/Twain_32/Morvessan/scan.ds");
    f.File("Windows/Twain_32/Morvessan/Alpha.DS");
    f.File("Windows/Twain_32/Morvessan/scan.dsx");
    f.File("Windows/Twain_32/Morvessan/MvDsMain.dll");
    f.Folder("Windows/Twain_32/Morvessan/folder.ds");
    f.File("Windows/Twain_64/Morvessan/MvDsSupport64.dll");
    f.File("Windows/MvScanDriver/fast.mvp");
    f.File("Windows/System32/MvWia2x64_a.dll");
    // The current capture application with a plug-in; the first one's key
    // names its folder, the model edition's key has no folder value.
    f.keys["SOFTWARE\\Morvessan\\Capture"] = {{"InstallDir", f.Folder("apps/capture")}};
    f.keys["SOFTWARE\\Morvessan\\Capture Edition"] = {{"Other", "x"}};
    f.keys["SOFTWARE\\Morvessan\\Capture Studio"] = {{"InstallDir", f.Folder("apps/studio")}};
    f.File("apps/studio/Connectors/MvCloudBox.dll");
    // OCR module: the second product key opens without its value (the third
    // is not asked); OCR engine installed.
    const std::string uninstall = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
    f.keys[uninstall + "{4D760001-0C12-4A0E-9B01-000000000102}"] = {};
    f.keys[uninstall + "{4D760001-0C12-4A0E-9B01-000000000103}"] = {{"InstallLocation", f.Folder("ocr")}};
    f.keys[uninstall + "{4D760002-0C12-4A0E-9B01-000000000201}"] = {{"InstallLocation", f.Folder("engine")}};
    // The maintenance component: the first version key that opens is used.
    f.keys["SOFTWARE\\Morvessan\\Scanner Maintenance\\3.10.000"] = {{"InstallDir", f.Folder("maint")}};
    f.keys["SOFTWARE\\Morvessan\\Scanner Maintenance\\3.40.000"] = {{"InstallDir", "/elsewhere"}};

    const std::string expected =
        std::string(kTitle) + Missing("Twain_32.dll") + Missing("Twain.dll") + Missing("TWAINDSM.dll") +
        Missing("MvImageFilterEx.dll") + Missing("MvScanComUi.dll") + Missing("Alpha.DS") + Missing("scan.ds") +
        Missing("MvDsMain.dll") + Missing("MvDsSupport64.dll") + Missing("fast.mvp") +
        // the applications
        Missing("MvCapture.exe") + Missing("MvCaptureScan.dll") + Absent("MvCaptureEdition.exe") +
        Missing("MvStudio.exe") + Missing("MvStudioSimple.exe") + Missing("MvStudioSimpleStart.exe") +
        Missing("MvStudioFtp.exe") + Missing("MvCloudBox.dll") + Absent("MvOcrModule.dll") +
        Absent("MvOcrModuleText.dll") + Missing("OcrEngine.dll") + Missing("MvOcrManager.dll") +
        Missing("MvOcrRun.exe") + Missing("MvButtonSetting.exe") + Missing("MvScannerSelect.exe") +
        Missing("MvNetScanService.exe") + Missing("QuillstavenNetSetting.exe") +
        // the drivers
        Missing("usbscan.sys") + Missing("scsiscan.sys") + Missing("scsimap.sys") + Missing("MvUsb32.dll") +
        Missing("MvScsi32.dll") + Missing("MvUsb64.dll") + Missing("MvScanPanel.cpl") + Missing("MvScsi64.dll") +
        Missing("MvWia2x64_a.dll") + Missing("MvFlatbed32.dll") + Missing("MvFlatbed64.dll") +
        Missing("MvScanLow.dll") + ProgramEntry() + Missing("MvMaintenance.exe") + Missing("MvMaintenanceCtl.dll");
    EXPECT_EQ(f.Section(0), expected);

    // The OCR module's third product key was never asked; the maintenance
    // keys were asked up to the first that opened.
    for (const auto& [key, name] : f.keysRead) {
        EXPECT_EQ(key.find("000000000103"), std::string::npos) << key;
        EXPECT_EQ(key.find("3.40.000"), std::string::npos) << key;
    }
}

TEST(RelatedFiles, OemBrandsListTheirOwnDataSourcesAndTools) {
    struct Case {
        int brandKind;
        std::string expected;
    };
    RelatedFilesFixture f;
    f.GiveFolders(true);
    f.File("Windows/Twain_32/Varnholt/vh.ds");
    f.File("Windows/Twain_64/Varnholt/vh64.ds");
    f.File("Windows/Twain_32/Kelbrin/kb.ds");
    f.File("Windows/syswow64/TWAINDSM.dll");
    f.keys["SOFTWARE\\Kelbrin\\Scanner Maintenance"] = {{"InstallDir", f.Folder("kb")}};
    const Case cases[] = {
        {6, kTitle + Missing("Twain_32.dll") + Missing("Twain.dll") + Missing("TWAINDSM.dll") + Missing("vh.ds") +
                Missing("vh64.ds") + Missing("VhButtonSetting.exe") + Missing("usbscan.sys") + ProgramEntry()},
        {4, kTitle + Missing("usbscan.sys") + Missing("scsiscan.sys") + Missing("scsimap.sys") + ProgramEntry() +
                Missing("Twain_32.dll") + Missing("Twain.dll") + Missing("kb.ds") + Missing("KbMaintenance.exe") +
                Missing("KbMaintenanceCtl.dll")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.brandKind);
        EXPECT_EQ(f.Section(c.brandKind), c.expected);
    }
}

TEST(RelatedFiles, ProgramFilesLookupsAreLeftOutWhileThatFolderIsUnknown) {
    RelatedFilesFixture f;
    f.GiveFolders(false);
    const std::string text = f.Section(0);
    for (const char* name : {"MvButtonSetting.exe", "MvScannerSelect.exe", "MvNetScanService.exe",
                             "QuillstavenNetSetting.exe"})
        EXPECT_EQ(text.find(name), std::string::npos) << name;
    EXPECT_NE(text.find(Missing("scsimap.sys")), std::string::npos);
}

TEST(RelatedFiles, PatternListsMatchingFilesByNameOnlyAsEntries) {
    TempDir dir;
    dir.Write("ds/b.ds", "x");
    dir.Write("ds/A.DS", "x");
    dir.Write("ds/two\nlines.ds", "x");
    dir.Write("ds/c.ds.bak", "x");
    dir.Write("ds/c.dsx", "x");
    fs::create_directories(dir.path() / "ds/folder.ds");
    ScannerInfoReport report;
    struct Case {
        const char* folder;
        const char* pattern;
        std::string expected;
    };
    const Case cases[] = {
        {"ds", "*.ds", Missing("A.DS") + Missing("b.ds") + Missing("two lines.ds")},
        {"ds", "?.DS", Missing("A.DS") + Missing("b.ds")},
        {"ds", "c.ds*", Missing("c.ds.bak") + Missing("c.dsx")},
        {"ds", "*.zzz", ""},
        {"missing", "*.ds", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        const std::string path = (dir.path() / "out.txt").string();
        ReportFile file;
        ASSERT_TRUE(file.Open(path));
        EXPECT_EQ(report.WriteMatchingFileVersions(file, (dir.path() / c.folder).string(), c.pattern), 1);
        ASSERT_TRUE(file.Close());
        EXPECT_EQ(WithoutCr(ReadBytes(path)), c.expected);
    }
}

TEST(RelatedFiles, PathsLongerThan260CharactersAreReadWhole) {
    TempDir dir;
    // Three folders of 100 characters: the file's path is over 300 long.
    const std::string deep = std::string(100, 'a') + "/" + std::string(100, 'b') + "/" + std::string(100, 'c');
    fs::create_directories(dir.path() / deep);
    const std::string folder = (dir.path() / deep).string();
    ASSERT_GT(folder.size() + 1 + std::string("TWAINDSM.dll").size(), 260u);
    // A file where a path cut to 259 characters would point.
    const std::string cut = (folder + "/TWAINDSM.dll").substr(0, 259);
    ASSERT_GT(cut.size(), dir.str().size());
    { std::ofstream(cut) << "x"; }
    ASSERT_TRUE(fs::exists(cut));

    ScannerInfoReport report;
    const std::string path = (dir.path() / "out.txt").string();
    const auto run = [&](auto write) {
        ReportFile file;
        EXPECT_TRUE(file.Open(path));
        write(file);
        EXPECT_TRUE(file.Close());
        return WithoutCr(ReadBytes(path));
    };
    const auto entryIfPresent = [&](ReportFile& file) {
        EXPECT_EQ(report.WriteFileVersionEntry(file, folder, "", "TWAINDSM.dll", TRUE), 1);
    };
    // Not there: the cut path's file is not taken for it.
    EXPECT_EQ(run(entryIfPresent), "");
    dir.Write(deep + "/TWAINDSM.dll", "x");
    dir.Write(deep + "/long.ds", "x");
    EXPECT_EQ(run(entryIfPresent), Missing("TWAINDSM.dll"));
    const std::string parent = (dir.path() / std::string(100, 'a')).string();
    const std::string sub = std::string(100, 'b') + "/" + std::string(100, 'c');
    EXPECT_EQ(run([&](ReportFile& file) {
                  EXPECT_EQ(report.WriteMatchingFileVersionsIn(file, parent, sub, "*.ds"), 1);
              }),
              Missing("long.ds"));
}

TEST(RelatedFiles, AWriteThatPutsOutNothingEndsTheSectionWithFalse) {
    RelatedFilesFixture f;
    // A file that was never opened (or already closed) takes nothing.
    ReportFile closed;
    EXPECT_FALSE(f.report.WriteRelatedFilesSection(closed));
    EXPECT_EQ(f.report.WriteFileVersionEntry(closed, f.dir.str(), "", "x.dll", FALSE), 0);
    // Nothing to write for an absent if-present file is no failure.
    EXPECT_EQ(f.report.WriteFileVersionEntry(closed, f.dir.str(), "", "x.dll", TRUE), 1);

    // A device that takes no data: the section fails once its entries no
    // longer fit in what the stream holds back.
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    f.GiveFolders(false);
    for (int i = 0; i < 400; ++i) f.File("Windows/Twain_32/Morvessan/source" + std::to_string(i) + ".ds");
    f.scanner.brandKind = 0;
    ReportFile full;
    ASSERT_TRUE(full.Open("/dev/full"));
    EXPECT_FALSE(f.report.WriteRelatedFilesSection(full));
}

}  // namespace related_files_test
