#pragma once
// The main window against emulated scanners of the model profiles, on the
// model road (command layer, connection library, emulated driver; a program
// folder, configuration and scripted message service of the test's own)
// with a language object of its own. Timers fire only when the script fires
// them, and the window layer's problems fail the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "ModelRoadFixture.h"
#include "app/AppResource.h"
#include "app/CHarrowfeldDlg.h"
#include "platform/ui/DialogTester.h"
#include "resources/CResIni.h"
#include "resources/StringTable.h"

class MainWindow : public ModelRoad {
protected:
    using Script = std::function<void(CHarrowfeldDlg& dlg, DialogTester& t)>;

    void SetUp() override {
        ModelRoad::SetUp();
        AppIni() = CResIni();
        AppIni().InitStringTable(MessageTable.data(), MESSAGE_TABLE_COUNT);
    }
    void TearDown() override {
        EXPECT_TRUE(DialogTester::TakeProblems().empty());
        AppIni() = CResIni();
        ModelRoad::TearDown();
    }

    // Runs the main window as start-up does (service mode), the script
    // seeing it right after its initialisation. The script ends it.
    INT_PTR Run(const Script& script, const std::function<void(CHarrowfeldDlg&)>& prepare = nullptr) {
        CHarrowfeldDlg dlg;
        dlg.m_bServiceMode = 1;
        if (prepare) prepare(dlg);
        return DialogTester::RunModal(dlg, [&](DialogTester& t) { script(dlg, t); });
    }
    // Closes the window as the Close button does.
    static void Close(DialogTester& t) { EXPECT_TRUE(t.Click(IDCANCEL)); }
    // The commands of this operation code and CDB byte 2 the scanner took
    // unreserved since it had taken `before` unreserved in all.
    static std::size_t UnreservedSince(const emu::ScannerEmulator& scanner, std::size_t before, BYTE opcode,
                                       BYTE page) {
        const auto kept = scanner.UnreservedCommands();
        const std::size_t since = std::min(scanner.UnreservedCount() - before, kept.size());
        return static_cast<std::size_t>(std::count_if(kept.end() - static_cast<std::ptrdiff_t>(since), kept.end(),
                                                      [&](const std::vector<std::uint8_t>& cdb) {
                                                          return cdb.size() > 2 && cdb[0] == opcode && cdb[2] == page;
                                                      }));
    }

    static std::string Text(UINT id) { return AppIni().LoadStringEX(id); }
    // The status as the box shows it (lines joined by CR LF).
    static std::string Lines(std::initializer_list<UINT> ids) {
        std::string text;
        for (UINT id : ids) text += (text.empty() ? "" : "\r\n") + Text(id);
        return text;
    }
};
