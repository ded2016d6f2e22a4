// Tool tips, accelerators, list columns and menus from the language file.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Menu.h"
#include "resources/CResIni.h"
#include "support/TempDir.h"

namespace {

class TextFacilitiesTest : public testing::Test {
protected:
    void Load(const std::string& text) { m_ini.InitIniFile(m_dir.Write("lang.ini", text).c_str()); }
    TempDir m_dir;
    CResIni m_ini;
};

TEST_F(TextFacilitiesTest, AcceleratorEntries) {
    Load("[ACCEL]\nID_SAVE=CONTROL,S\nID_OPEN=control,o\nID_HELP=,F1\nID_FIND=HYPER,f\n"
         "ID_ALT=Alt,1\nID_SHIFT=SHIFT,-\nID_EMPTY=\nID_NOKEY=ALT,\nID_NOCOMMA=ALT\nID_CONTEXT=SHIFT,F1\n");
    const _res_def table[] = {{101, "ACCEL", "ID_SAVE"},  {102, "ACCEL", "ID_OPEN"},  {103, "ACCEL", "ID_HELP"},
                              {104, "ACCEL", "ID_FIND"},  {105, "ACCEL", "ID_ALT"},   {106, "ACCEL", "ID_SHIFT"},
                              {107, "ACCEL", "ID_EMPTY"}, {108, "ACCEL", "ID_NOKEY"}, {109, "ACCEL", "ID_NOCOMMA"},
                              {110, "ACCEL", "ID_MISSING"}, {111, "ACCEL", "ID_CONTEXT"}};
    const std::vector<ACCEL> accels = m_ini.InitAcceleratorTable(table, 11);
    ASSERT_EQ(accels.size(), 11u);
    struct Expected {
        BYTE fVirt;
        WORD key;
        WORD cmd;
    };
    const Expected expected[] = {
        {0x09, 'S', 101},   // Ctrl+S
        {0x09, 'O', 102},   // the modifier in any case
        {0, 0, 0},          // an empty modifier skips the row
        {0x01, 'F', 104},   // unknown modifier: none
        {0x11, '1', 105},   // Alt+1
        {0x05, 0xBD, 106},  // Shift and the minus key
        {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0},  // skipped rows can never fire
        {0x05, 'F', 111},   // only the first character of the key counts: F1 gives F
    };
    for (size_t i = 0; i < accels.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(accels[i].fVirt, expected[i].fVirt);
        EXPECT_EQ(accels[i].key, expected[i].key);
        EXPECT_EQ(accels[i].cmd, expected[i].cmd);
    }
    EXPECT_TRUE(m_ini.InitAcceleratorTable(nullptr, 3).empty());
}

TEST_F(TextFacilitiesTest, ListColumns) {
    Load("[LIST]\nCOL1=Name, first, last,120\nCOL2=80\nCOL3=Title,\nCOL4=Only,abc\n");
    struct Case {
        const char* key;
        int result;
        std::string text;
        int width;
    };
    for (const Case& c : std::vector<Case>{{"COL1", 1, "Name, first, last", 120},
                                          {"COL2", 1, "", 80},
                                          {"COL3", 0, "", 0},
                                          {"COL4", 1, "Only", 0},
                                          {"COL5", 0, "", 0}}) {
        SCOPED_TRACE(c.key);
        _column_info column;
        EXPECT_EQ(m_ini.SetListColumn({1, "LIST", c.key}, &column), c.result);
        EXPECT_EQ(column.text, c.text);
        EXPECT_EQ(column.width, c.width);
    }
    EXPECT_EQ(m_ini.SetListColumn({1, "LIST", "COL1"}, nullptr), 0);
}

TEST_F(TextFacilitiesTest, ToolTipsHaveNoFallback) {
    Load("[TIPS]\nIDC_A=Starts the test\nIDC_B=\n");
    const _res_def table[] = {{1, "TIPS", "IDC_A"}, {2, "TIPS", "IDC_B"}, {3, "TIPS", "IDC_C"}};
    EXPECT_EQ(m_ini.InitToolTipString(table, 3), 1);
    char buffer[8] = "zz";
    EXPECT_EQ(m_ini.GetToolTipString(1, buffer, sizeof buffer), 1);
    EXPECT_STREQ(buffer, "Starts ");
    EXPECT_EQ(m_ini.GetToolTipString(3, buffer, sizeof buffer), 1);
    EXPECT_STREQ(buffer, "");
    std::strcpy(buffer, "zz");
    EXPECT_EQ(m_ini.GetToolTipString(4, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "zz");
    EXPECT_EQ(m_ini.InitToolTipString(nullptr, 3), 0);
}

TEST_F(TextFacilitiesTest, MenusArePopupNumberedDepthFirst) {
    Load("[MENU]\nID_MENU_000=&Datei\nID_MENU_002=&Hilfe\nID_FILE_OPEN=Ö&ffnen\nID_APP_ABOUT=&Info\n"
         "ID_SEPARATOR=Not a separator\n");
    // A row with id 0 and a value must not turn separators (id 0) into items.
    const _res_def table[] = {{201, "OTHER", "ID_FILE_OPEN"}, {202, "OTHER", "ID_FILE_EXIT"},
                              {301, "OTHER", "ID_APP_ABOUT"}, {201, "OTHER", "ID_DUPLICATE"},
                              {0, "OTHER", "ID_SEPARATOR"}};
    CMenu bar;
    bar.CreateMenu();
    auto file = std::make_unique<CMenu>();
    file->CreatePopupMenu();
    file->AppendMenu(MF_STRING, 201, "&Open");
    file->AppendMenu(MF_SEPARATOR);
    auto recent = std::make_unique<CMenu>();
    recent->CreatePopupMenu();
    recent->AppendMenu(MF_STRING, 250, "(none)");
    file->AppendPopup(std::move(recent), "&Recent");
    file->AppendMenu(MF_STRING, 202, "E&xit");
    bar.AppendPopup(std::move(file), "&File");
    auto help = std::make_unique<CMenu>();
    help->CreatePopupMenu();
    help->AppendMenu(MF_STRING, 301, "&About");
    bar.AppendPopup(std::move(help), "&Help");

    EXPECT_EQ(m_ini.SetMenuString(&bar, "MENU", table, 5, 0), 3);
    std::string text;
    bar.GetMenuString(0, text, MF_BYPOSITION);
    EXPECT_EQ(text, "&Datei");
    bar.GetMenuString(1, text, MF_BYPOSITION);
    EXPECT_EQ(text, "&Hilfe");
    CMenu* fileMenu = bar.GetSubMenu(0);
    ASSERT_NE(fileMenu, nullptr);
    ASSERT_NE(bar.GetSubMenu(1), nullptr);  // popups keep their sub-menus
    fileMenu->GetMenuString(0, text, MF_BYPOSITION);
    EXPECT_EQ(text, "Ö&ffnen");
    EXPECT_EQ(fileMenu->GetMenuItemID(0), 201u);
    EXPECT_EQ(fileMenu->GetMenuItemID(1), 0u);  // the separator stays
    EXPECT_TRUE(fileMenu->GetMenuState(1, MF_BYPOSITION) & MF_SEPARATOR);
    fileMenu->GetMenuString(1, text, MF_BYPOSITION);
    EXPECT_EQ(text, "");
    fileMenu->GetMenuString(2, text, MF_BYPOSITION);
    EXPECT_EQ(text, "&Recent");  // ID_MENU_001 has no value: text kept, sub-menu translated
    ASSERT_NE(fileMenu->GetSubMenu(2), nullptr);
    fileMenu->GetMenuString(3, text, MF_BYPOSITION);
    EXPECT_EQ(text, "E&xit");
    bar.GetSubMenu(1)->GetMenuString(0, text, MF_BYPOSITION);
    EXPECT_EQ(text, "&Info");

    EXPECT_EQ(m_ini.SetMenuString(nullptr, "MENU", table, 4, 7), 7);
    CMenu empty;
    empty.CreateMenu();
    EXPECT_EQ(m_ini.SetMenuString(&empty, "MENU", table, 4, 7), 7);
}

}  // namespace
