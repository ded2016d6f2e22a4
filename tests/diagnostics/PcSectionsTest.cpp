// The PC sections: from made-up sources byte for byte, from broken sources
// with a defined answer, and from this machine's own.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <vector>

#include "diagnostics/PcFacts.h"
#include "diagnostics/ScannerInfoReport.h"
#include "diagnostics/PcFixture.h"
#include "platform/ProgramFolder.h"

namespace pc_sections_test {
namespace {

using Section = BOOL (ScannerInfoReport::*)(ReportFile&);

// Runs the section writers into a file and gives what the file holds.
std::string WriteSections(ScannerInfoReport& report, const TempDir& dir, std::vector<Section> sections) {
    // The output goes into the folder that also holds a test's made-up sources, so its name must
    // not clash with theirs.
    const std::string path = (dir.path() / "out.txt").string();
    ReportFile file;
    EXPECT_TRUE(file.Open(path));
    // A section that leaves itself out must still return TRUE; FALSE counts as a failure even
    // where the expected text is empty. The checks are EXPECTs because the ASSERT macros return
    // without a value, which a function giving a string cannot do.
    for (Section s : sections) EXPECT_TRUE((report.*s)(file));
    // Closed before reading back, so that the comparison sees the finished file.
    EXPECT_TRUE(file.Close());
    return ReadBytes(path);
}

// The order is part of the expected output: OS lines stand before Drive lines in the texts that
// the tests compare with.
const std::vector<Section> kPcSections = {&ScannerInfoReport::WriteCpuSection, &ScannerInfoReport::WriteOsSection,
                                          &ScannerInfoReport::WriteDriveSection,
                                          &ScannerInfoReport::WriteMemorySection};

}  // namespace

TEST(PcSections, FixturePcMatchesTheExpectedFileByteForByte) {
    TempDir dir;
    ScannerInfoReport report;
    report.m_pcSources = MakeFixtureSources(dir);
    EXPECT_EQ(WriteSections(report, dir, kPcSections), WithCrLf(Golden("pc_sections.txt")));
    EXPECT_TRUE(report.m_bModernOs);
}

// One broken or odd source at a time; every other source is the fixture's.
struct BadSourceCase {
    // Shown by the trace when a case fails; it has no part in the comparison.
    const char* name;
    Section section;
    // These defaults let a case name only the source it changes. Designated initializers must
    // follow the order of declaration, so a new field has to go where the cases can still name
    // theirs in order. Processors are counted by their entries, or by blocks when there are no
    // such entries: three blocks without one give [3]. A clock of 2400.4 is written as 2400MHz, an
    // unreadable one is left out.
    std::string cpuinfo = kFixtureCpuinfo;
    // A kB is 1024 bytes, so 100 kB becomes 102400. Memory in use is total less available, held at
    // 0 when more is available than there is: 100 kB against 200 kB gives 0 bytes, not a wrapped
    // number. Without a usable total, be it absent, zero or too large, the whole section goes.
    std::string meminfo = kFixtureMeminfo;
    // The name is PRETTY_NAME, then NAME with VERSION when that is empty, then Linux. In double
    // quotes a backslash before a quote or a dollar sign is dropped, but \x keeps it. Text after a
    // closing single quote is ignored, and a carriage return inside a value becomes a blank so
    // that it cannot split the report line.
    std::string osRelease = kFixtureOsRelease;
    // Lines that lack the lone "-" separator, or have nothing after it, are passed over without
    // ending the section. Its title is written even when no drive is left.
    std::string mountinfo = kFixtureMountinfo;
    // Empty means that not even the title is written.
    std::string expected;  // what the section writes (line ends as "\n")
};

TEST(PcSections, BrokenAndOddSourcesGiveDefinedSections) {
    const std::vector<BadSourceCase> cases = {
        {.name = "cpuinfo cut inside the name", .section = &ScannerInfoReport::WriteCpuSection,
         .cpuinfo = "processor\t: 0\nvendor_id\t: GenuineIntel\nmodel name\t: Intel(R) Core(TM) i7-87",
         .expected = "<< CPU >>\nIntel(R) Core(TM) i7-87\nnumber of processors [1]\n\n"},
        {.name = "cpuinfo cut inside its first key", .section = &ScannerInfoReport::WriteCpuSection,
         .cpuinfo = "proce", .expected = ""},
        {.name = "cpuinfo empty", .section = &ScannerInfoReport::WriteCpuSection, .cpuinfo = "", .expected = ""},
        {.name = "cpuinfo without a name, with a clock", .section = &ScannerInfoReport::WriteCpuSection,
         .cpuinfo = "processor : 0\ncpu MHz : 2400.4\n\nprocessor : 1\ncpu MHz : 2400.4\n",
         .expected = "<< CPU >>\n 2400MHz\nnumber of processors [2]\n\n"},
        {.name = "cpuinfo of blocks without processor entries, clock unreadable",
         .section = &ScannerInfoReport::WriteCpuSection,
         .cpuinfo = "Processor : ARMv7 rev 4 (v7l)\ncpu MHz : fast\n\nBogoMIPS : 38.40\n\nHardware : Board\n",
         .expected = "<< CPU >>\nARMv7 rev 4 (v7l)\nnumber of processors [3]\n\n"},
        {.name = "meminfo without the keys", .section = &ScannerInfoReport::WriteMemorySection,
         .meminfo = "Buffers: 412000 kB\nCached: 1 kB\n", .expected = ""},
        {.name = "meminfo with the total only", .section = &ScannerInfoReport::WriteMemorySection,
         .meminfo = "MemTotal: 1024 kB\nMemAvailable: lots\nSwapTotal: 12 MB\n",
         .expected = "<< Memory >>\nTotal physical memory, 1048576 bytes\n\n"},
        {.name = "meminfo with a zero total", .section = &ScannerInfoReport::WriteMemorySection,
         .meminfo = "MemTotal: 0 kB\nMemAvailable: 0 kB\n", .expected = ""},
        {.name = "meminfo with more available than total", .section = &ScannerInfoReport::WriteMemorySection,
         .meminfo = "MemTotal: 100 kB\nMemAvailable: 200 kB\n",
         .expected = "<< Memory >>\nMemory use, 0 bytes\nTotal physical memory, 102400 bytes\n"
                     "Available physical memory, 204800 bytes\n\n"},
        {.name = "meminfo with a number too large", .section = &ScannerInfoReport::WriteMemorySection,
         .meminfo = "MemTotal: 99999999999999999999999 kB\n", .expected = ""},
        {.name = "os-release with an unclosed quote and escapes", .section = &ScannerInfoReport::WriteOsSection,
         .osRelease = "PRETTY_NAME=\"Odd \\\"Quoted\\\" \\$OS\\x  \n",
         .expected = "<< OS >>\nName, Odd \"Quoted\" $OS\\x x86_64\nMajorVersion, 6\nMinorVersion, 1\n"
                     "BuildNumber, 0\nCSDVersion, 6.1.0-18-amd64\n\nPrimary Lang ID 0x07\nSub Lang ID 0x01\n\n"},
        {.name = "os-release in single quotes, empty pretty name", .section = &ScannerInfoReport::WriteOsSection,
         .osRelease = "PRETTY_NAME=\nNAME='Single \"quoted\"' trailing\nVERSION=3.1\n",
         .expected = "<< OS >>\nName, Single \"quoted\" 3.1 x86_64\nMajorVersion, 6\nMinorVersion, 1\n"
                     "BuildNumber, 0\nCSDVersion, 6.1.0-18-amd64\n\nPrimary Lang ID 0x07\nSub Lang ID 0x01\n\n"},
        {.name = "os-release with a line break escaped into a value", .section = &ScannerInfoReport::WriteOsSection,
         .osRelease = "  # comment\nNAME\nPRETTY_NAME = \"Two\rLines\"\n",
         .expected = "<< OS >>\nName, Two Lines x86_64\nMajorVersion, 6\nMinorVersion, 1\n"
                     "BuildNumber, 0\nCSDVersion, 6.1.0-18-amd64\n\nPrimary Lang ID 0x07\nSub Lang ID 0x01\n\n"},
        {.name = "os-release without names", .section = &ScannerInfoReport::WriteOsSection,
         .osRelease = "ID=x\n=nameless\n",
         .expected = "<< OS >>\nName, Linux x86_64\nMajorVersion, 6\nMinorVersion, 1\n"
                     "BuildNumber, 0\nCSDVersion, 6.1.0-18-amd64\n\nPrimary Lang ID 0x07\nSub Lang ID 0x01\n\n"},
        {.name = "mount table of pseudo file systems and broken lines", .section = &ScannerInfoReport::WriteDriveSection,
         .mountinfo = "22 28 0:21 / /proc rw - proc proc rw\n28 1 8:1 / /data rw ext4 /dev/sda1\n"
                      "29 1 8:2 / /x rw - \n\n garbage\n",
         .expected = "<< Drive >>\n\n"},
    };
    for (const BadSourceCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder and a new report for each case, so that neither files nor members carry
        // over from the one before.
        TempDir dir;
        ScannerInfoReport report;
        report.m_pcSources = MakeFixtureSources(dir, c.cpuinfo, c.meminfo, c.osRelease, c.mountinfo);
        EXPECT_EQ(WriteSections(report, dir, {c.section}), WithCrLf(c.expected));
    }
}

TEST(PcSections, OversizedSourceIsReadUpToItsBound) {
    // 32-byte blocks: 5 MiB of them, of which the first 4 MiB are read.
    const std::string block = "processor\t: 0\nmodel name\t: XYZ\n\n";
    // The counts below rest on this size: 14 + 17 + 1 bytes. As 32 divides 4 MiB evenly, the bound
    // falls between two blocks and no half block blurs the count.
    ASSERT_EQ(block.size(), 32u);
    std::string cpuinfo;
    // 163840 blocks in all. The first 4 MiB hold 4194304 / 32 = 131072 of them, so a reader
    // without the bound would report 163840 instead.
    for (int i = 0; i < 5 * 32768; ++i) cpuinfo += block;
    TempDir dir;
    ScannerInfoReport report;
    report.m_pcSources = MakeFixtureSources(dir, cpuinfo);
    EXPECT_EQ(WriteSections(report, dir, {&ScannerInfoReport::WriteCpuSection}),
              WithCrLf("<< CPU >>\nXYZ\nnumber of processors [131072]\n\n"));
}

TEST(PcSections, MissingSourcesLeaveOutWhatTheyWouldHaveSaid) {
    TempDir dir;
    ScannerInfoReport report;
    PcSources& s = report.m_pcSources;
    // A path in the new folder that nothing creates, so opening it fails.
    const std::string none = (dir.path() / "none").string();
    s.cpuinfo = s.meminfo = s.mountinfo = s.kernelFolder = none;
    // This source and the locale files are lists of candidates; one missing entry replaces the
    // whole list, so that no real file of this machine is read instead.
    s.osRelease = {none};
    s.localeFiles = {none};
    // No processor and no memory section; a Drive section without drives; the
    // OS section with nothing but its name key and the POSIX locale's language.
    EXPECT_EQ(WriteSections(report, dir, kPcSections),
              WithCrLf("<< OS >>\nName, \n\nPrimary Lang ID 0x09\nSub Lang ID 0x01\n\n<< Drive >>\n\n"));
}

// Each number line appears only if its part could be read, while CSDVersion repeats the release
// text unchanged. The build number is kept to 16 bits: 70000 - 65536 = 4464. A major number that
// is too large drops the minor one too, as 99999999999.1 shows.
TEST(PcSections, KernelReleaseNumbersAsFarAsTheyAreThere) {
    struct Case {
        const char* release;
        const char* lines;
    };
    const Case cases[] = {
        {"5.15", "MajorVersion, 5\nMinorVersion, 15\nCSDVersion, 5.15\n"},
        {"4.19.70000-rt", "MajorVersion, 4\nMinorVersion, 19\nBuildNumber, 4464\nCSDVersion, 4.19.70000-rt\n"},
        {"weird", "CSDVersion, weird\n"},
        {"99999999999.1", "CSDVersion, 99999999999.1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.release);
        TempDir dir;
        ScannerInfoReport report;
        report.m_pcSources = MakeFixtureSources(dir);
        // Must come after the fixture is made, as it replaces the release written there.
        dir.Write("proc/sys/kernel/osrelease", c.release);
        EXPECT_EQ(WriteSections(report, dir, {&ScannerInfoReport::WriteOsSection}),
                  WithCrLf(std::string("<< OS >>\nName, Debian GNU/Linux 12 (bookworm) x86_64\n") + c.lines +
                           "\nPrimary Lang ID 0x07\nSub Lang ID 0x01\n\n"));
    }
}

TEST(PcSections, RealFileSystemSizesOfAFolderAndAMissingOne) {
    TempDir dir;
    const std::string present = (dir.path() / "disk").string();
    std::filesystem::create_directories(present);
    dir.Write("file", "x");
    const SpaceAnswer folder = QueryFileSystemSpace(present);
    EXPECT_TRUE(folder.isFolder);
    // Ends the test here on failure, since the sizes mean nothing without an answer; the system's
    // error text is shown.
    ASSERT_TRUE(folder.ok) << folder.error;
    EXPECT_GT(folder.totalBytes, 0u);
    EXPECT_LE(folder.freeBytes, folder.totalBytes);

    const SpaceAnswer missing = QueryFileSystemSpace((dir.path() / "gone").string());
    EXPECT_FALSE(missing.ok);
    EXPECT_FALSE(missing.error.empty());
    // A single file mounted somewhere is no drive.
    EXPECT_FALSE(QueryFileSystemSpace((dir.path() / "file").string()).isFolder);
}

// This machine's own sources: well-formed sections that say only what the
// system says.
TEST(PcSections, ThisMachineGivesWellFormedSections) {
    TempDir dir;
    ScannerInfoReport report;  // the real sources
    const std::string text = WriteSections(report, dir, kPcSections);
    ASSERT_FALSE(text.empty());
    // Checks the first line end only: if that line feed had no carriage return before it, the
    // first CR LF would lie further on or nowhere.
    EXPECT_EQ(text.find("\n"), text.find("\r\n") + 1) << "lines end with CR LF";
    // Counts the line-end characters at the tail: the last line's CR LF and the empty line's make
    // 4.
    EXPECT_EQ(text.size() - text.find_last_not_of("\r\n") - 1, 4u) << "ends with an empty line";

    std::string lf;
    for (char c : text)
        if (c != '\r') lf += c;
    // Sections: a title, lines, an empty line; the OS section has the empty
    // line of the service-pack numbers before its language lines.
    const std::regex section(
        R"(<< (CPU|Drive|Memory) >>\n([^\n]+\n)*\n|<< OS >>\n([^\n]+\n)+\nPrimary Lang ID [^\n]+\nSub Lang ID [^\n]+\n\n)");
    // Cuts out every well-formed section; whatever remains is text that fits none of the shapes.
    const std::string rest = std::regex_replace(lf, section, "");
    EXPECT_EQ(rest, "") << lf;

    EXPECT_NE(lf.find("<< OS >>\nName, "), std::string::npos);
    EXPECT_NE(lf.find("<< Drive >>\n"), std::string::npos);
    // The kernel's release is this machine's.
    std::ifstream release("/proc/sys/kernel/osrelease");
    std::string kernel;
    // Reading by line drops the line feed, which the search text then adds itself. Where the file
    // cannot be read, the check is skipped.
    if (release && std::getline(release, kernel)) {
        EXPECT_NE(lf.find("CSDVersion, " + kernel + "\n"), std::string::npos);
    }
    // Nothing that this system has no counterpart for.
    for (const char* key : {"SP MajorVersion", "Total virtual memory", "Available extended virtual memory"})
        EXPECT_EQ(lf.find(key), std::string::npos) << key;
    // Every drive line is a size in bytes or the system's error text.
    const std::regex driveLine(R"(^/[^\n]*(Total|Free), \d+ bytes$|^/[^\n]*GetDiskFreeSpaceEx Error .*$)");
    // 12 is the length of the title with its line feed, so this is where the first drive line
    // would start.
    const size_t drive = lf.find("<< Drive >>\n") + 12;
    // The search for the empty line starts one character back, at the title's own line feed. With
    // no drives it matches right there and the length is drive - 1 - drive + 1 = 0; otherwise the
    // last drive line keeps its line feed.
    std::istringstream lines(lf.substr(drive, lf.find("\n\n", drive - 1) - drive + 1));
    for (std::string line; std::getline(lines, line) && !line.empty();)
        EXPECT_TRUE(std::regex_match(line, driveLine)) << line;
    // The section is demanded only where its source can be opened, and then the count must not be
    // zero.
    if (std::ifstream("/proc/cpuinfo")) {
        EXPECT_TRUE(std::regex_search(lf, std::regex(R"(number of processors \[[1-9]\d*\]\n\n)")));
    }
    if (std::ifstream("/proc/meminfo")) {
        EXPECT_TRUE(std::regex_search(lf, std::regex(R"(Total physical memory, [1-9]\d* bytes\n)")));
    }
}

TEST(FileVersion, OnlyTheProgramsOwnFileHasAVersion) {
    TempDir dir;
    // Set before the program's path is asked for, so that the path lies in the temporary folder.
    SetProgramFolderForTesting(dir.str());
    const std::string program = GetProgramFilePath();
    // The temporary stream closes at the end of the statement, so the file is complete before it
    // is looked up. It holds plain text only, so the version cannot come from its contents.
    std::ofstream(program) << "program";
    const std::string other = dir.Write("Lang/other.so", "x").string();

    std::string version;
    EXPECT_EQ(ScannerInfoReport::GetFileVersionString(program, version), 1);
    EXPECT_FALSE(version.empty());
    // The text starts with a blank, and callers compare or print it as it is.
    EXPECT_NE(version, " does not exist");
    for (const std::string& path : {other, (dir.path() / "missing").string(), std::string()}) {
        SCOPED_TRACE(path);
        // Overwritten each time, so that an answer left from the previous path cannot pass for a
        // new one.
        version = "x";
        EXPECT_EQ(ScannerInfoReport::GetFileVersionString(path, version), 0);
        EXPECT_EQ(version, " does not exist");
    }
    // Later tests in this process must not go on using this test's folder. The checks above are
    // EXPECTs, which do not return early, so a failed one still gets here.
    SetProgramFolderForTesting("");
}

}  // namespace pc_sections_test
