// The names the focus dialog proposes for its sensor-line files: numbering
// on from the remembered file, the suffix of the models with a resolution
// choice, the "ScanLog" work folder when there is nowhere else, and the
// timed names.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "foundation/WorkFolder.h"
#include "imaging/FocusFileNames.h"
#include "support/TempDir.h"

namespace focus_file_names_test {
namespace {

// Gives each test a temporary folder of its own and moves the work folder root into it, so that
// ScanLog is made there and not among the user's documents.
class FocusFileNames : public ::testing::Test {
protected:
    void SetUp() override {
        // The "documents" folder is only named here, not created; making it and ScanLog inside it
        // is left to the code under test.
        SetWorkFolderRootForTesting((root.path() / "documents").string());
        std::filesystem::create_directories(root.path() / "data");
        std::filesystem::create_directories(root.path() / "a.b");
    }
    // The root is a setting outside the fixture and would otherwise go on pointing at this test's
    // temporary folder in the tests that follow.
    void TearDown() override { SetWorkFolderRootForTesting(""); }

    // Ends in a slash, as the folder of a proposal does, so names can be appended directly and
    // folders compared as strings.
    std::string Data() const { return (root.path() / "data").string() + "/"; }
    std::string ScanLog() const { return (root.path() / "documents" / "ScanLog").string() + "/"; }

    TempDir root;
};

TEST_F(FocusFileNames, TheProposalNumbersOnFromTheRememberedFileOrStartsAtZeroInScanLog) {
    struct Case {
        const char* what;
        std::string dataFile;  // "@" stands for the existing data folder, "#" for one with a dot
        int modelCode;
        // 1 goes with names starting in F, 0 with names starting in I.
        BOOL focusMode;
        // 1 stands for the suffix _600 and 0 for _300, on models that take one.
        int resolution;
        // 1 is grey. It adds _GRAY just when there is no data file, the model takes a suffix and
        // the resolution is 600.
        int colorMode;
        bool inScanLog;
        const char* name;
    };
    // The number is read from up to four characters after the first letter, raised by one and
    // written in four digits: F12345 is read as 1234 and gives 1235, while 9999 + 1 starts again
    // at 0000. The suffix follows the model and resolution passed in, not the old name, so code 44
    // drops _300. Whenever the folder falls back to ScanLog, numbering starts at 0000.
    const Case cases[] = {
        {"the next number in the same folder", "@F0009_600.csv", 47, 1, 1, 0, false, "F0010_600.csv"},
        {"9999 wraps to 0", "@F9999_600.csv", 47, 1, 1, 0, false, "F0000_600.csv"},
        {"no digits after the first letter", "@Fabc.csv", 12, 1, 1, 0, false, "F0000.csv"},
        {"a name of one letter", "@F.csv", 12, 1, 1, 0, false, "F0000.csv"},
        {"only four digits are read", "@F12345.csv", 17, 1, 1, 0, false, "F1235.csv"},
        {"the name is cut at its first dot", "@F0041.bak.csv", 17, 1, 1, 0, false, "F0042.csv"},
        {"a dot in the folder does not cut the name", "#F0002.csv", 17, 1, 1, 0, false, "F0003.csv"},
        {"a next name is never a grey one", "@F0003_600_GRAY.csv", 42, 1, 1, 1, false, "F0004_600.csv"},
        {"image-output mode at 300 dpi", "@I0007_300.csv", 62, 0, 0, 0, false, "I0008_300.csv"},
        {"codes 55 and 56 take the resolution", "@F0001.csv", 55, 1, 0, 0, false, "F0002_300.csv"},
        {"code 44 takes none", "@F0001_300.csv", 44, 1, 0, 0, false, "F0002.csv"},
        {"no data file, grey at 600 dpi", "", 42, 1, 1, 1, true, "F0000_600_GRAY.csv"},
        {"no data file, grey at 300 dpi", "", 43, 1, 0, 1, true, "F0000_300.csv"},
        {"no data file, a model without a resolution choice", "", 14, 0, 1, 1, true, "I0000.csv"},
        {"the remembered folder is gone", "@gone/F0005_600.csv", 85, 1, 1, 0, true, "F0000_600.csv"},
        {"a remembered name without a folder", "F0005.csv", 13, 1, 1, 0, true, "F0000.csv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string dataFile = c.dataFile;
        // The marks are replaced here because the temporary path is not known until the fixture
        // exists.
        if (!dataFile.empty() && dataFile[0] == '@') dataFile = Data() + dataFile.substr(1);
        if (!dataFile.empty() && dataFile[0] == '#') dataFile = (root.path() / "a.b").string() + "/" + dataFile.substr(1);
        const FocusFileProposal proposal = ProposeFocusFile(dataFile, c.modelCode, c.focusMode, c.resolution, c.colorMode);
        EXPECT_EQ(proposal.name, c.name);
        // Keeps the closing slash. Without a slash rfind returns npos, and npos + 1 is 0, so the
        // folder is empty.
        const std::string folder = dataFile.substr(0, dataFile.rfind('/') + 1);
        EXPECT_EQ(proposal.folder, c.inScanLog ? ScanLog() : folder);
    }
    // SetUp did not make this folder, so asking for a proposal must have created it.
    EXPECT_TRUE(std::filesystem::is_directory(ScanLog()));
}

// The folder comes from the first path and the name from the second; what was typed as a name is
// dropped.
TEST_F(FocusFileNames, TheRememberedFileIsTheChosenFolderWithTheProposedName) {
    EXPECT_EQ(RememberedFocusFile("/mnt/lines/whatever I typed.csv", "F0004_600.csv"), "/mnt/lines/F0004_600.csv");
    EXPECT_EQ(RememberedFocusFile("/F0001.csv", "F0002.csv"), "/F0002.csv");
    EXPECT_EQ(RememberedFocusFile("typed.csv", "F0002.csv"), "F0002.csv");

    // A sequence of saves numbers on from the proposals, in the folder last chosen.
    const FocusFileProposal first = ProposeFocusFile("", 47, 1, 1, 0);
    // Had "mine.csv" been remembered as typed, it would offer no digits to count from and the next
    // proposal would be 0000 again.
    const std::string remembered = RememberedFocusFile(Data() + "mine.csv", first.name);
    EXPECT_EQ(remembered, Data() + "F0000_600.csv");
    const FocusFileProposal next = ProposeFocusFile(remembered, 47, 1, 1, 0);
    EXPECT_EQ(next.folder, Data());
    EXPECT_EQ(next.name, "F0001_600.csv");
}

TEST_F(FocusFileNames, TimedNamesHoldTheTickInTenDigitsBesideTheDataFileOrInScanLog) {
    struct Case {
        std::string dataFile;
        unsigned long tick;
        std::string path;
    };
    // Ten digits hold the largest 32-bit tick, 4294967295, so names have equal length and sort by
    // tick. A data file without a folder gives a bare name here, whereas ProposeFocusFile falls
    // back to ScanLog.
    const Case cases[] = {
        {Data() + "F0001.csv", 1234, Data() + "FCS0000001234.csv"},
        {"", 0, ScanLog() + "FCS0000000000.csv"},
        {"", 4294967295UL, ScanLog() + "FCS4294967295.csv"},
        {"F0001.csv", 99, "FCS0000000099.csv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(FocusLogName(c.dataFile, c.tick), c.path);
    }
}

}  // namespace

}  // namespace focus_file_names_test
