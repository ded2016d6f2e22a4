// The revision's files: the folder of its log and the debug dump.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/WorkFolder.h"
#include "platform/ProgramFolder.h"
#include "shading/CShadingData.h"
#include "shading/CShadingDataCode62.h"
#include "support/TempDir.h"

namespace shading_files_test {
namespace {

using SD = CShadingData;

// Gives each test its own program and documents folders below one temporary folder, so the
// settings file and the written logs stay away from the real ones.
class ShadingFiles : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(m_dir.path() / "program");
        std::filesystem::create_directories(m_dir.path() / "documents");
        SetProgramFolderForTesting((m_dir.path() / "program").string());
        SetWorkFolderRootForTesting((m_dir.path() / "documents").string());
    }
    void TearDown() override {
        // The two roots are kept outside the fixture, while the folders they name belong to it, so
        // they are reset before the next test runs.
        SetProgramFolderForTesting("");
        SetWorkFolderRootForTesting("");
    }
    const TempDir& Dir() const { return m_dir; }

private:
    TempDir m_dir;
};

// A path from the settings file takes the place of the remembered one. Its folder part is the
// answer if that folder exists, otherwise ScanLog below the documents folder is. The remembered
// path is kept even when its folder is gone.
TEST_F(ShadingFiles, LogFolderIsTheChosenFolderWhileItExists) {
    // The trailing slash matters: the folder cut from a path is expected with it, while the
    // ScanLog folder is expected without one.
    const std::string data = Dir().str() + "/data/";
    std::filesystem::create_directories(data);
    const std::string scanLog = Dir().str() + "/documents/ScanLog";
    const struct {
        const char* name;
        std::string setting;     // [Setup] ShadingDataPath, empty: not set
        std::string remembered;  // the object's path before
        std::string folder;
        std::string pathAfter;
    } cases[] = {
        {"the setting's folder", data + "SH0001.csv", "", data, data + "SH0001.csv"},
        {"the setting replaces the remembered path", data + "SH0002.csv", "/gone/SH0001.csv", data,
         data + "SH0002.csv"},
        {"nothing set or remembered", "", "", scanLog, ""},
        {"the remembered folder is gone", "", Dir().str() + "/gone/SH0001.csv", scanLog,
         Dir().str() + "/gone/SH0001.csv"},
        {"the remembered folder still there", "", data + "SH0009.csv", data, data + "SH0009.csv"},
        {"a name without a folder", "SH0001.csv", "", scanLog, "SH0001.csv"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both families that keep a revision log find it alike; only their answer differs.
        const auto check = [&](auto object, BOOL answer) {
            Dir().Write("program/Dorvik.ini", "[Setup]\nShadingDataPath=" + c.setting + "\n");
            object->m_strCsvPath = c.remembered;
            // A text that no case expects, so the call must really set the folder.
            std::string folder = "unset";
            // CShadingData answers 0 even when the chosen folder exists, so its result does not
            // tell whether a folder was found.
            EXPECT_EQ(object->GetShadingLogFolder(folder), answer);
            EXPECT_EQ(folder, c.folder);
            EXPECT_EQ(object->m_strCsvPath, c.pathAfter);
        };
        check(std::make_unique<CShadingData>(), 0);
        check(std::make_unique<CShadingDataCode62>(), 1);
    }
}

TEST_F(ShadingFiles, ReviseDumpsTheRevisionSetOnlyInDebugMode) {
    const std::string dump = Dir().str() + "/documents/DumpShading0.csv";
    for (const int debug : {0, 1}) {
        SCOPED_TRACE(debug);
        // Takes away the dump of an earlier pass, so the existence check below speaks for this
        // pass alone. Removing a file that is not there is no error.
        std::filesystem::remove(dump);
        auto object = std::make_unique<CShadingData>();
        // User half: every packed word holds red 1, green 2, blue 2, but for three.
        for (DWORD at = SD::kHalfSize; at < SD::kImageSize; at += 4) {
            // The bytes 01 08 20 form the little-endian word 0x200801. Its bits 0-9 give 1, bits
            // 10-19 give 2 and bits 20-29 give 2.
            object->m_image[at] = 0x01;
            object->m_image[at + 1] = 0x08;
            object->m_image[at + 2] = 0x20;
        }
        object->m_image[SD::kHalfSize + 0x8000 + 4 * 5] = 0x07;         // front gain red, pixel 5
        // 0x30 in the third byte is 0x300000 in the word, and shifted right by 20 that gives blue
        // 3.
        object->m_image[SD::kHalfSize + 0x16000 + 4 * 6143 + 2] = 0x30;  // back second blue, last pixel
        // 0x0C in the second byte is 0x0C00, and shifted right by 10 that gives green 3.
        object->m_image[SD::kHalfSize + 0x6000 + 1] = 0x0C;              // front second green, pixel 0
        object->m_bDebug = debug;
        ASSERT_EQ(object->UnpackForRevise(), 1);
        ASSERT_EQ(std::filesystem::exists(dump), debug == 1);
        if (!debug) continue;
        const std::string text = Dir().Read("documents/DumpShading0.csv");
        std::istringstream lines(text);
        std::string line;
        std::vector<std::string> all;
        while (std::getline(lines, line)) all.push_back(line);
        // One row for each of the 6144 pixels of the revision set, not the 16384 rows of a decoded
        // shading file.
        ASSERT_EQ(all.size(), 6144u);
        // The twelve columns are front gain, front second, back gain and back second, each as red,
        // green, blue. The green 3 of the front second is therefore the fifth field.
        EXPECT_EQ(all[0], "1,2,2,1,3,2,1,2,2,1,2,2");
        EXPECT_EQ(all[5], "7,2,2,1,2,2,1,2,2,1,2,2");
        EXPECT_EQ(all[6143], "1,2,2,1,2,2,1,2,2,1,2,3");
    }
}

}  // namespace

}  // namespace shading_files_test
