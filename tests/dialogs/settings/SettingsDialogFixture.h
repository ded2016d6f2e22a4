#pragma once
// The maintenance settings dialogs against emulated scanners: the
// adjustment dialogs' fixture (a scanner on the model road, a clock the
// test moves, the window layer's problems failing the test, what the wire
// carried), with the pictures going to their own folder.
#include <filesystem>
#include <string>

#include "AdjustDialogFixture.h"

namespace settings_dlg {

using adjust_test::Bytes;
using adjust_test::Count;
using adjust_test::Writes;

// Where the picture `name` of the dialog family `family` goes.
inline std::string Shot(const std::string& family, const std::string& name) {
    const std::filesystem::path folder = TestOutputDir() / "dialogs" / "settings";
    std::filesystem::create_directories(folder);
    return (folder / (family + "_" + name + ".png")).string();
}

}  // namespace settings_dlg

// A settings dialog on an emulated scanner (see AdjustDialog).
using SettingsDialog = AdjustDialog;
// The same with the runner's pauses and pumps doing nothing.
using SettingsRunnerDialog = AdjustRunnerDialog;
