#pragma once
// The maintenance settings dialogs against emulated scanners: the
// adjustment dialogs' fixture (a scanner on the model road, a clock the
// test moves, the window layer's problems failing the test, what the wire
// carried), with the pictures going to their own folder.
#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "AdjustDialogFixture.h"
#include "platform/ui/DialogTester.h"

namespace settings_dlg {

using adjust_test::Bytes;
using adjust_test::Count;
using adjust_test::Writes;
using adjust_test::Blocks;

// Where the picture `name` of the dialog family `family` goes.
inline std::string Shot(const std::string& family, const std::string& name) {
    const std::filesystem::path folder = TestOutputDir() / "dialogs" / "settings";
    std::filesystem::create_directories(folder);
    return (folder / (family + "_" + name + ".png")).string();
}

// The tallest stretch of the window, from its first control to its bottom,
// that no shown control covers: rows a model lacks must not leave one.
inline int LargestEmptyBand(const DialogTester& t, const DialogTemplate& layout) {
    std::vector<std::pair<int, int>> spans;
    for (const DialogControl& control : layout.controls) {
        if (!t.Visible(static_cast<int>(control.id))) continue;
        const CRect rect = t.Rect(static_cast<int>(control.id));
        spans.emplace_back(rect.top, rect.bottom);
    }
    if (spans.empty()) return t.ClientRect().Height();
    std::sort(spans.begin(), spans.end());
    int covered = spans.front().second;
    int largest = 0;
    for (const auto& [top, bottom] : spans) {
        largest = std::max(largest, top - covered);
        covered = std::max(covered, bottom);
    }
    return std::max(largest, t.ClientRect().bottom - covered);
}

// The tops of the shown controls among `ids`, top to bottom.
inline std::vector<int> ShownTops(const DialogTester& t, std::initializer_list<int> ids) {
    std::vector<int> tops;
    for (int id : ids)
        if (t.Visible(id)) tops.push_back(t.Rect(id).top);
    std::sort(tops.begin(), tops.end());
    return tops;
}

}  // namespace settings_dlg

// A settings dialog on an emulated scanner (see AdjustDialog).
using SettingsDialog = AdjustDialog;
// The same with the runner's pauses and pumps doing nothing.
using SettingsRunnerDialog = AdjustRunnerDialog;
