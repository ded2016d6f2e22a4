// Tool tips, accelerators, list columns, menus and property sheets from the
// language file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Gdi.h"
#include "platform/ui/Menu.h"
#include "resources/CResIni.h"
#include "support/TempDir.h"

namespace text_facilities_test {
namespace {

class TextFacilitiesTest : public testing::Test {
protected:
    // Makes `text` the language file that m_ini reads. The tests differ in the sections they
    // write, and the routines under test look values up by section and key.
    void Load(const std::string& text) { m_ini.InitIniFile(m_dir.Write("lang.ini", text).c_str()); }
    TempDir m_dir;
    CResIni m_ini;
};

TEST_F(TextFacilitiesTest, AcceleratorEntries) {
    Load("[ACCEL]\nID_SAVE=CONTROL,S\nID_OPEN=control,o\nID_HELP=,F1\nID_FIND=HYPER,f\n"
         "ID_ALT=Alt,1\nID_SHIFT=SHIFT,-\nID_EMPTY=\nID_NOKEY=ALT,\nID_NOCOMMA=ALT\nID_CONTEXT=SHIFT,F1\n");
    // ID_MISSING has no line in the file, so a missing value is tried next to the empty and
    // incomplete ones.
    const _res_def table[] = {{101, "ACCEL", "ID_SAVE"},  {102, "ACCEL", "ID_OPEN"},  {103, "ACCEL", "ID_HELP"},
                              {104, "ACCEL", "ID_FIND"},  {105, "ACCEL", "ID_ALT"},   {106, "ACCEL", "ID_SHIFT"},
                              {107, "ACCEL", "ID_EMPTY"}, {108, "ACCEL", "ID_NOKEY"}, {109, "ACCEL", "ID_NOCOMMA"},
                              {110, "ACCEL", "ID_MISSING"}, {111, "ACCEL", "ID_CONTEXT"}};
    // The result has one entry per table row, skipped rows included, so entry i belongs to row i
    // and can be compared by index.
    const std::vector<ACCEL> accels = m_ini.InitAcceleratorTable(table, 11);
    ASSERT_EQ(accels.size(), 11u);
    struct Expected {
        BYTE fVirt;
        WORD key;
        WORD cmd;
    };
    // The fVirt bits are the Win32 ones: 0x01 virtual key, 0x04 Shift, 0x08 Ctrl, 0x10 Alt. Ctrl+S
    // is thus 0x01 | 0x08 = 0x09. Letters are stored in upper case, as virtual key codes need
    // them, and 0xBD is VK_OEM_MINUS.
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
    // The width follows the last comma, so COL1 keeps the commas in its text. A value without a
    // comma is a width alone. An empty width fails the row, text included, whereas "abc" is
    // accepted and counts as 0.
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
        // A new column for each case, so nothing left by the case before can satisfy the checks.
        _column_info column;
        EXPECT_EQ(m_ini.SetListColumn({1, "LIST", c.key}, &column), c.result);
        EXPECT_EQ(column.text, c.text);
        EXPECT_EQ(column.width, c.width);
    }
    EXPECT_EQ(m_ini.SetListColumn({1, "LIST", "COL1"}, nullptr), 0);
}

TEST_F(TextFacilitiesTest, ToolTipsHaveNoFallback) {
    Load("[TIPS]\nIDC_A=Starts the test\nIDC_B=\nIDC_D=Prüft\n");
    // Id 4 is left out on purpose. Ids 2 and 3 are known but have an empty or a missing value,
    // which must be told apart from an id that is not in the table.
    const _res_def table[] = {{1, "TIPS", "IDC_A"}, {2, "TIPS", "IDC_B"}, {3, "TIPS", "IDC_C"}, {5, "TIPS", "IDC_D"}};
    EXPECT_EQ(m_ini.InitToolTipString(table, 4), 1);
    char buffer[8] = "zz";
    EXPECT_EQ(m_ini.GetToolTipString(1, buffer, sizeof buffer), 1);
    EXPECT_STREQ(buffer, "Starts ");
    // Three bytes fit beside the terminator. "Pr" takes two and the "ü" needs two more, so it is
    // left out whole.
    EXPECT_EQ(m_ini.GetToolTipString(5, buffer, 4), 1);
    EXPECT_STREQ(buffer, "Pr");  // cut before the character that does not fit
    // A known id without a text succeeds with an empty string; the unknown id below returns 0 and
    // leaves the buffer as it was.
    EXPECT_EQ(m_ini.GetToolTipString(3, buffer, sizeof buffer), 1);
    EXPECT_STREQ(buffer, "");
    std::strcpy(buffer, "zz");
    EXPECT_EQ(m_ini.GetToolTipString(4, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "zz");
    EXPECT_EQ(m_ini.InitToolTipString(nullptr, 3), 0);
}

TEST_F(TextFacilitiesTest, MenusArePopupNumberedDepthFirst) {
    // The popups are numbered in the order they are met: File is 000, Recent inside it 001, Help
    // 002. The file leaves out 001. The table rows name section OTHER, yet their keys are found
    // here, because the section passed to SetMenuString is the one searched.
    Load("[MENU]\nID_MENU_000=&Datei\nID_MENU_002=&Hilfe\nID_FILE_OPEN=Ö&ffnen\nID_APP_ABOUT=&Info\n"
         "ID_SEPARATOR=Not a separator\n");
    // A row with id 0 and a value must not turn separators (id 0) into items.
    const _res_def table[] = {{201, "OTHER", "ID_FILE_OPEN"}, {202, "OTHER", "ID_FILE_EXIT"},
                              {301, "OTHER", "ID_APP_ABOUT"}, {201, "OTHER", "ID_DUPLICATE"},
                              {0, "OTHER", "ID_SEPARATOR"}};
    // The second row for 201 has a key without a value and must not undo the text found through
    // the first.
    CMenu bar;
    bar.CreateMenu();
    auto file = std::make_unique<CMenu>();
    file->CreatePopupMenu();
    file->AppendMenu(MF_STRING, 201, "&Open");
    file->AppendMenu(MF_SEPARATOR);
    auto recent = std::make_unique<CMenu>();
    recent->CreatePopupMenu();
    recent->AppendMenu(MF_STRING, 250, "(none)");
    // AppendPopup takes the popup over, so its items are added before the move and it is reached
    // through GetSubMenu afterwards.
    file->AppendPopup(std::move(recent), "&Recent");
    file->AppendMenu(MF_STRING, 202, "E&xit");
    bar.AppendPopup(std::move(file), "&File");
    auto help = std::make_unique<CMenu>();
    help->CreatePopupMenu();
    help->AppendMenu(MF_STRING, 301, "&About");
    bar.AppendPopup(std::move(help), "&Help");

    // The return value is the number for the next popup: 0 at the start plus three popups. A
    // caller can pass it on as the start for a further menu.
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

    // With no menu, or one without items, no number is used up and the start value comes back
    // unchanged.
    EXPECT_EQ(m_ini.SetMenuString(nullptr, "MENU", table, 4, 7), 7);
    CMenu empty;
    empty.CreateMenu();
    EXPECT_EQ(m_ini.SetMenuString(&empty, "MENU", table, 4, 7), 7);
}

// ---- Property sheets

const DialogTemplate kPageTemplate = {
    "IDD_PAGE_GENERAL", 0, 100, 50, "General", {"MS Shell Dlg", 8},
    {{IDOK + 100, DlgCtl::CheckBox, "&Option", 7, 7, 80, 10, WS_TABSTOP}}};
// Smaller than the first page both ways, so the display area of a sheet holding both is set by the
// first, 100 by 50 units.
const DialogTemplate kOtherPageTemplate = {"IDD_PAGE_OTHER", 0, 80, 40, "Advanced", {"MS Shell Dlg", 8}, {}};

// Counts how often the sheet makes the page active, which shows whether a size call laid the page
// out again even when its size stays the same.
class CountingPage : public CPropertyPage {
public:
    using CPropertyPage::CPropertyPage;
    int m_activations = 0;
    BOOL OnSetActive() override {
        ++m_activations;
        return TRUE;
    }
};

TEST_F(TextFacilitiesTest, PropertyPageCaptions) {
    // A caption row is valid with four numbers after the text. The numbers are checked but the
    // caption does not use them, and the text may be empty.
    Load("[SHEET]\nPAGE_A=Allgemein, 0, 0, 200, 100\nPAGE_B=, 0, 0, 200, 100\nPAGE_C=Kurz, 1, 2\n"
         "PAGE_D=\nPAGE_E=Größe der Seite, 0, 0, 1, 1\n");
    struct Case {
        const char* key;
        int size;
        int result;
        const char* title;  // null: the page keeps its template caption
    };
    for (const Case& c : std::vector<Case>{{"PAGE_A", 32, 1, "Allgemein"},
                                          {"PAGE_B", 32, 1, nullptr},   // valid, no text
                                          {"PAGE_C", 32, 0, nullptr},   // too few numbers
                                          {"PAGE_D", 32, 0, nullptr},   // empty
                                          {"PAGE_X", 32, 0, nullptr},   // missing
                                          {"PAGE_E", 6, 1, "Grö"}}) {   // cut before the character that does not fit
        SCOPED_TRACE(c.key);
        CPropertyPage page(kPageTemplate);
        char title[64];
        // Filled without a terminator, so the comparison of the text below passes only if the
        // routine has written one.
        std::memset(title, 'x', sizeof title);
        EXPECT_EQ(m_ini.SetPropPageCaption({0, "SHEET", c.key}, &page, title, c.size), c.result);
        if (c.title) {
            EXPECT_TRUE(page.m_psp.dwFlags & PSP_USETITLE);
            // pszTitle points at the caller's buffer and holds no copy, so the buffer must stay
            // alive for as long as the page uses the title.
            EXPECT_EQ(page.m_psp.pszTitle, title);
            EXPECT_STREQ(title, c.title);
            EXPECT_EQ(page.GetTitle(), c.title);
        } else {
            EXPECT_FALSE(page.m_psp.dwFlags & PSP_USETITLE);
            EXPECT_EQ(page.GetTitle(), "General");
        }
    }
    CPropertyPage page(kPageTemplate);
    EXPECT_EQ(m_ini.SetPropPageCaption({0, "SHEET", "PAGE_A"}, nullptr, nullptr, 0), 0);
    // Without a buffer the row still counts as valid, but there is nowhere to keep the text, so
    // the page is left with its template caption.
    EXPECT_EQ(m_ini.SetPropPageCaption({0, "SHEET", "PAGE_A"}, &page, nullptr, 32), 1);
    EXPECT_FALSE(page.m_psp.dwFlags & PSP_USETITLE);
}

// An open sheet with a Help button, for the size and tab routines; its
// display area is that of the larger page, 100 x 50 dialog units.
struct OpenSheet {
    // The Help flag and the pages are set before Create, which builds the buttons and tabs from
    // them. The outcome is kept in `made` for the tests to assert, since ASSERT macros cannot be
    // used in a constructor.
    OpenSheet() {
        sheet.m_psh.dwFlags |= PSH_HASHELP;
        sheet.AddPage(&first);
        sheet.AddPage(&second);
        made = sheet.Create();
        sheet.ShowWindow(SW_SHOW);
    }
    // Takes the window down while the sheet and its pages still exist.
    ~OpenSheet() { sheet.DestroyWindow(); }
    // The sheet holds pointers to the pages of this very object; a copy would point into the
    // original.
    OpenSheet(const OpenSheet&) = delete;
    OpenSheet& operator=(const OpenSheet&) = delete;

    // The rectangle of a control relative to the sheet's client area, so that places before and
    // after a resize compare without regard to where the sheet stands on the screen.
    CRect ClientRectOf(int id) {
        CRect r;
        sheet.GetDlgItem(id)->GetWindowRect(r);
        sheet.ScreenToClient(r);
        return r;
    }
    CRect WindowRect() {
        CRect r;
        sheet.GetWindowRect(r);
        return r;
    }
    CSize ActivePageSize() {
        CRect r;
        sheet.GetActivePage()->GetWindowRect(r);
        return r.Size();
    }
    // Dialog units into pixels by the sheet's font; the language file gives sizes in units, while
    // windows are measured in pixels.
    CSize Pixels(int cx, int cy) {
        CRect r(0, 0, cx, cy);
        sheet.MapDialogRect(r);
        return r.Size();
    }

    // Declared before the sheet, so the sheet is destroyed first and its page pointers stay valid
    // until then.
    CountingPage first{kPageTemplate};
    CountingPage second{kOtherPageTemplate};
    CPropertySheet sheet{"Settings"};
    BOOL made = FALSE;
};

TEST_F(TextFacilitiesTest, PageSizeOnlyGrowsTheSheet) {
    // The display area is 100 by 50 units. 160 by 90 exceeds it both ways, 130 by 20 in width
    // alone, 20 by 70 in height alone and 10 by 10 in neither. SIZE_BAD has one number too few.
    Load("[SHEET]\nSIZE_BIG=Groß, 0, 0, 160, 90\nSIZE_WIDE=, 0, 0, 130, 20\nSIZE_TALL=, 0, 0, 20, 70\n"
         "SIZE_SMALL=, 0, 0, 10, 10\nSIZE_BAD=, 0, 0, 160\n");
    const int ids[] = {IDOK, IDCANCEL, static_cast<int>(IDHELP)};
    struct Case {
        const char* key;
        int result;
        int cx, cy;          // the size asked for, in dialog units
        bool wider, taller;  // than the display area
    };
    // Each on a sheet of its own, as made.
    for (const Case& c : std::vector<Case>{{"SIZE_BIG", 1, 160, 90, true, true},
                                          {"SIZE_WIDE", 1, 130, 20, true, false},
                                          {"SIZE_TALL", 1, 20, 70, false, true},
                                          {"SIZE_SMALL", 1, 10, 10, false, false},  // page shown again
                                          {"SIZE_BAD", 0, 160, 90, false, false},
                                          {"SIZE_MISSING", 0, 160, 90, false, false}}) {
        SCOPED_TRACE(c.key);
        OpenSheet s;
        ASSERT_TRUE(s.made);
        const CSize page = s.ActivePageSize();
        const CSize wanted = s.Pixels(c.cx, c.cy);
        // Checks the case table itself: `wider` and `taller` must agree with the pixel sizes of
        // this font before they are relied on below. Rows with result 0 ask for nothing, so both
        // flags must be false for them.
        ASSERT_EQ(c.result && wanted.cx > page.cx, c.wider);
        ASSERT_EQ(c.result && wanted.cy > page.cy, c.taller);
        // Places are taken before the call, as the base for the expected growth.
        const CRect tab = s.ClientRectOf(AFX_IDC_TAB_CONTROL);
        const CRect sheet = s.WindowRect();
        CRect buttons[3];
        for (int i = 0; i < 3; ++i) buttons[i] = s.ClientRectOf(ids[i]);

        EXPECT_EQ(m_ini.SetPropPageSize({0, "SHEET", c.key}, s.sheet.GetTabControl(), &s.sheet), c.result);

        // The page is laid out again at the size asked for where that is larger.
        const CSize now = s.ActivePageSize();
        EXPECT_EQ(now.cx, c.wider ? wanted.cx : page.cx);
        EXPECT_EQ(now.cy, c.taller ? wanted.cy : page.cy);
        // Showing the sheet activated the page once. A valid row activates it once more, even
        // SIZE_SMALL, which changes no size; a bad or missing row does not.
        EXPECT_EQ(s.first.m_activations, 1 + c.result);
        // The tab control and the sheet grow with it, the buttons move down.
        const int dx = now.cx - page.cx;
        const int dy = now.cy - page.cy;
        EXPECT_EQ(s.ClientRectOf(AFX_IDC_TAB_CONTROL), CRect(tab.left, tab.top, tab.right + dx, tab.bottom + dy));
        // The top left corner stays where it was: the sheet grows to the right and downwards by
        // what the page gained.
        EXPECT_EQ(s.WindowRect(), CRect(sheet.left, sheet.top, sheet.right + dx, sheet.bottom + dy));
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(ids[i]);
            CRect moved = buttons[i];
            // The buttons follow the height alone. For SIZE_WIDE dy is 0, so they stay where they
            // are although the sheet is wider.
            moved.OffsetRect(0, dy);
            EXPECT_EQ(s.ClientRectOf(ids[i]), moved);
        }
    }
    OpenSheet s;
    EXPECT_EQ(m_ini.SetPropPageSize({0, "SHEET", "SIZE_BIG"}, nullptr, &s.sheet), 0);
    EXPECT_EQ(m_ini.SetPropPageSize({0, "SHEET", "SIZE_BIG"}, s.sheet.GetTabControl(), nullptr), 0);
    // After both refused calls the page still has its template size.
    EXPECT_EQ(s.ActivePageSize(), s.Pixels(100, 50));
}

TEST_F(TextFacilitiesTest, APageSizeNoTranslatorMeantGrowsTheSheetToTheScreenAtMost) {
    // Sizes that overflow when added to their position: held to the screen.
    Load("[SHEET]\nSIZE_HUGE=, 2147483000, 2147483000, 2147483000, 2147483000\n"
         "SIZE_LONG=, 0, 0, 99999999999999999999, 99999999999999999999\n");
    const CSize screen(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    for (const char* key : {"SIZE_HUGE", "SIZE_LONG"}) {
        SCOPED_TRACE(key);
        OpenSheet s;
        ASSERT_TRUE(s.made);
        // Such a row is accepted and its size held to the limit, not refused as malformed.
        EXPECT_EQ(m_ini.SetPropPageSize({0, "SHEET", key}, s.sheet.GetTabControl(), &s.sheet), 1);
        EXPECT_GT(s.ActivePageSize().cx, s.Pixels(100, 50).cx);
        EXPECT_LE(s.ActivePageSize().cx, screen.cx);
        EXPECT_LE(s.ActivePageSize().cy, screen.cy);
    }
}

TEST_F(TextFacilitiesTest, PageSizeAskedAgainWhileAnotherPageIsShownGrowsTheSheetOnce) {
    Load("[SHEET]\nSIZE_BIG=, 0, 0, 160, 90\n");
    OpenSheet s;
    ASSERT_TRUE(s.made);
    // The smaller second page is in front now, so the size has to come from the area the pages
    // share and not from the first page.
    ASSERT_TRUE(s.sheet.SetActivePage(1));
    const CSize wanted = s.Pixels(160, 90);
    EXPECT_EQ(m_ini.SetPropPageSize({0, "SHEET", "SIZE_BIG"}, s.sheet.GetTabControl(), &s.sheet), 1);
    const CRect grown = s.WindowRect();
    EXPECT_EQ(s.ActivePageSize(), wanted);
    // The area already has 160 by 90 units, so the second call must find nothing to add. Adding
    // the difference to the template again would make the sheet 60 units wider and 40 taller.
    EXPECT_EQ(m_ini.SetPropPageSize({0, "SHEET", "SIZE_BIG"}, s.sheet.GetTabControl(), &s.sheet), 1);
    EXPECT_EQ(s.WindowRect(), grown);
    EXPECT_EQ(s.ActivePageSize(), wanted);
    // The first page, shown again, fills the same area.
    ASSERT_TRUE(s.sheet.SetActivePage(0));
    EXPECT_EQ(s.ActivePageSize(), wanted);
}

TEST_F(TextFacilitiesTest, TabTitlesFollowThePagesTexts) {
    OpenSheet s;
    ASSERT_TRUE(s.made);
    // Reads a tab's label back from the control. The mask asks for the text alone, and the 512
    // bytes are more than the title limit, so a cut seen here comes from SetTabTitle.
    auto label = [&](int index) {
        char text[512];
        TCITEM item;
        item.mask = TCIF_TEXT;
        item.pszText = text;
        item.cchTextMax = sizeof text;
        return s.sheet.GetTabControl()->GetItem(index, &item) ? std::string(text) : std::string("(none)");
    };
    s.first.SetWindowText("Allgemein");
    // The tabs do not follow a changed page text by themselves; this call copies it from the page
    // windows. The second page has not been shown yet and has no window to read from.
    m_ini.SetTabTitle(&s.sheet);
    EXPECT_EQ(label(0), "Allgemein");
    EXPECT_EQ(label(1), "Advanced");  // a page not made yet keeps its label
    // A title of 256 bytes or more is cut to 255 at a character boundary.
    std::string longTitle;
    // 150 two-byte characters make 300 bytes. Byte 255 would be the first half of the 128th, so
    // 127 whole ones remain: 254 bytes.
    for (int i = 0; i < 150; ++i) longTitle += "ä";
    s.first.SetWindowText(longTitle);
    m_ini.SetTabTitle(&s.sheet);
    EXPECT_EQ(label(0), longTitle.substr(0, 254));
    // A null sheet is ignored and the labels stay.
    m_ini.SetTabTitle(nullptr);
    EXPECT_EQ(label(0), longTitle.substr(0, 254));
}

}  // namespace

}  // namespace text_facilities_test
