#pragma once
// The test dialogs against emulated scanners: the adjustment dialogs'
// fixture (a scanner on the model road, a clock the test moves, the
// window layer's problems failing the test, what the wire carried), with
// the pictures going to their own folder.
#include <filesystem>
#include <string>

#include "AdjustDialogFixture.h"

namespace test_dlg {

using adjust_test::Bytes;
using adjust_test::Count;
using adjust_test::Writes;

// Where the picture `name` of the dialog family `family` goes.
inline std::string Shot(const std::string& family, const std::string& name) {
    const std::filesystem::path folder = TestOutputDir() / "dialogs" / "test";
    std::filesystem::create_directories(folder);
    return (folder / (family + "_" + name + ".png")).string();
}

}  // namespace test_dlg

// A test dialog on an emulated scanner (see AdjustDialog).
using TestDialog = AdjustDialog;
// The same with the runner's pauses and pumps doing nothing.
using TestRunnerDialog = AdjustRunnerDialog;
