// The controls' own API, fonts, colours and the small helpers of CWnd.
#include <gtest/gtest.h>

#include <cstring>

#include "SampleDialog.h"
#include "platform/ui/DialogTester.h"
#include "platform/ui/Gdi.h"

namespace controls_test {
namespace {

// The sample dialog, open and modeless, for one test.
class ControlsTest : public testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in `SetUp` keeps the test body from running on a dialog that has no
        // window.
        ASSERT_TRUE(dlg.Create());
        dlg.ShowWindow(SW_SHOW);
    }
    void TearDown() override {
        dlg.DestroyWindow();
        // Undoes the resolution that the font test sets, which would otherwise carry over into
        // later tests. The problems are taken last so that those raised while the window is
        // destroyed count as well.
        SetScreenLogPixels(0);
        EXPECT_TRUE(DialogTester::TakeProblems().empty());
    }
    // The cast is unchecked: the caller must name the class that the control really has. The first
    // test confirms this with `dynamic_cast` for several controls.
    template <class T>
    T* Item(UINT id) {
        return static_cast<T*>(dlg.GetDlgItem(id));
    }
    CSampleDialog dlg;
    // Bound to `dlg`, so it has to be declared after it.
    DialogTester t{dlg};
};

TEST_F(ControlsTest, GetDlgItemGivesTheControlsOwnClass) {
    // `GetDlgItem` returns a `CWnd*`; the dynamic cast proves that the object behind it has the
    // control's class, which `Item` relies on.
    EXPECT_NE(dynamic_cast<CComboBox*>(dlg.GetDlgItem(IDC_COMBO_MODE)), nullptr);
    EXPECT_NE(dynamic_cast<CListCtrl*>(dlg.GetDlgItem(IDC_LIST_RESULTS)), nullptr);
    EXPECT_NE(dynamic_cast<CSpinButtonCtrl*>(dlg.GetDlgItem(IDC_SPIN_COUNT)), nullptr);
    EXPECT_NE(dynamic_cast<CButton*>(dlg.GetDlgItem(IDC_GROUP_SETTINGS)), nullptr);
    // The member bound with DDX_Control is the object that stands for the window.
    EXPECT_EQ(dlg.GetDlgItem(IDC_EDIT_NAME), &dlg.m_editName);
    EXPECT_EQ(dlg.GetDlgItem(4242), nullptr);
    EXPECT_EQ(dlg.GetDlgItem(IDC_EDIT_NAME)->GetDlgCtrlID(), static_cast<int>(IDC_EDIT_NAME));
    EXPECT_EQ(dlg.GetDlgItem(IDC_EDIT_NAME)->GetParent(), &dlg);
}

TEST_F(ControlsTest, TextsNumbersAndButtonStates) {
    dlg.SetDlgItemText(IDC_STATIC_NAME, "&Serial && name:");
    std::string text;
    dlg.GetDlgItemText(IDC_STATIC_NAME, text);
    EXPECT_EQ(text, "&Serial && name:");  // the text as set, mnemonic marks included
    char small[6];
    // The size counts the terminator: six bytes hold five characters, and the return value is the
    // length copied.
    EXPECT_EQ(dlg.GetDlgItemText(IDC_STATIC_NAME, small, sizeof small), 5);
    EXPECT_STREQ(small, "&Seri");
    dlg.SetDlgItemText(IDC_STATIC_NAME, "Gr\xc3\xbc\xc3\x9f");  // "Grüß": 2 + 2 + 2 bytes
    // Size 5 leaves four bytes for text, which "Gr" and the two-byte "ü" fill exactly. Size 4
    // below leaves three, and "ü" would be split.
    EXPECT_EQ(dlg.GetDlgItemText(IDC_STATIC_NAME, small, 5), 4);
    EXPECT_STREQ(small, "Gr\xc3\xbc");
    EXPECT_EQ(dlg.GetDlgItemText(IDC_STATIC_NAME, small, 4), 2);
    EXPECT_STREQ(small, "Gr");  // cut before the character that does not fit whole

    struct Case {
        const char* text;
        BOOL isSigned;
        UINT value;
        BOOL ok;
    };
    // Blanks around the number are accepted, but trailing letters, empty text and a minus sign in
    // an unsigned read are not. The large values sit at the limits: 4294967295 is the greatest
    // unsigned value and one more fails, while 2147483648 is one too many for a signed read. A
    // failed read gives 0.
    const Case cases[] = {{"42", TRUE, 42, TRUE},  {" -7 ", TRUE, static_cast<UINT>(-7), TRUE}, {"-7", FALSE, 0, FALSE},
                          {"12ab", TRUE, 0, FALSE}, {"", TRUE, 0, FALSE}, {"4294967295", FALSE, 4294967295u, TRUE},
                          {"4294967296", FALSE, 0, FALSE}, {"2147483648", TRUE, 0, FALSE}};
    for (const Case& c : cases) {
        dlg.SetDlgItemText(IDC_EDIT_RATIO, c.text);
        // Neither TRUE nor FALSE, so a call that leaves the flag unwritten fails the check.
        BOOL ok = -1;
        EXPECT_EQ(dlg.GetDlgItemInt(IDC_EDIT_RATIO, &ok, c.isSigned), c.value) << c.text;
        EXPECT_EQ(ok, c.ok) << c.text;
    }
    // Without a third argument the value is taken as signed; the same bits read as unsigned would
    // show 4294967291.
    dlg.SetDlgItemInt(IDC_EDIT_RATIO, static_cast<UINT>(-5));
    EXPECT_EQ(t.Text(IDC_EDIT_RATIO), "-5");

    // Checks the one button and unchecks the rest of the range, so the identifiers from first to
    // last must belong to one group.
    dlg.CheckRadioButton(IDC_RADIO_SLOW, IDC_RADIO_FAST, IDC_RADIO_FAST);
    EXPECT_EQ(dlg.IsDlgButtonChecked(IDC_RADIO_SLOW), BST_UNCHECKED);
    EXPECT_EQ(dlg.GetCheckedRadioButton(IDC_RADIO_SLOW, IDC_RADIO_FAST), static_cast<int>(IDC_RADIO_FAST));
    dlg.CheckDlgButton(IDC_CHECK_ENABLE, BST_UNCHECKED);
    EXPECT_EQ(dlg.IsDlgButtonChecked(IDC_CHECK_ENABLE), BST_UNCHECKED);
    EXPECT_EQ(dlg.IsDlgButtonChecked(IDC_BUTTON_START), BST_UNCHECKED);  // a push button has no check
}

TEST_F(ControlsTest, ShowEnableMoveAndScreenCoordinates) {
    CWnd* start = dlg.GetDlgItem(IDC_BUTTON_START);
    // `ShowWindow` returns whether the window was visible before, not whether the call worked.
    // `EnableWindow` below returns whether it was disabled before, so its FALSE means that it was
    // enabled.
    EXPECT_TRUE(start->ShowWindow(SW_HIDE));  // it was visible
    EXPECT_FALSE(t.Visible(IDC_BUTTON_START));
    // The tester refuses to click what a user could not see.
    EXPECT_FALSE(t.Click(IDC_BUTTON_START));
    EXPECT_FALSE(start->ShowWindow(SW_SHOW));
    EXPECT_FALSE(start->EnableWindow(FALSE));  // it was enabled
    EXPECT_TRUE(start->EnableWindow(TRUE));
    // `MoveWindow` takes a width and height, while the rectangle holds edges: 10 + 80 = 90 and 20
    // + 24 = 44.
    start->MoveWindow(10, 20, 80, 24);
    EXPECT_EQ(t.Rect(IDC_BUTTON_START), CRect(10, 20, 90, 44));
    CRect r;
    start->GetWindowRect(r);
    // `GetWindowRect` answers in screen coordinates; converting them back must give the rectangle
    // that was set.
    dlg.ScreenToClient(r);
    EXPECT_EQ(r, CRect(10, 20, 90, 44));
    EXPECT_EQ(start->GetStyle() & WS_VISIBLE, WS_VISIBLE);
}

TEST_F(ControlsTest, ComboBoxListsSortsAndSelects) {
    auto* combo = Item<CComboBox>(IDC_COMBO_MODE);
    combo->ResetContent();
    EXPECT_EQ(combo->GetCurSel(), CB_ERR);
    for (const char* s : {"Gamma", "alpha", "Beta"}) combo->AddString(s);
    EXPECT_EQ(t.Items(IDC_COMBO_MODE), (std::vector<std::string>{"Gamma", "alpha", "Beta"}));
    EXPECT_EQ(combo->GetCurSel(), CB_ERR);  // nothing chosen until the program or the user chooses
    EXPECT_EQ(combo->SetCurSel(5), CB_ERR);
    // -1 starts the search at the first item. Both searches ignore case; `FindString` also accepts
    // a mere beginning, so "g" finds "Gamma".
    EXPECT_EQ(combo->FindStringExact(-1, "BETA"), 2);
    EXPECT_EQ(combo->FindString(-1, "g"), 0);
    EXPECT_EQ(combo->FindString(0, "zz"), CB_ERR);
    EXPECT_EQ(combo->SetItemData(1, 77), 0);
    // The items are now First, Gamma, alpha, Beta: the data set on index 1 is found at 2, and
    // "Beta" moves from 2 to 3.
    EXPECT_EQ(combo->InsertString(0, "First"), 0);
    EXPECT_EQ(combo->GetItemData(2), 77u);  // the data moves with its item
    EXPECT_EQ(combo->SelectString(-1, "Be"), 3);
    std::string text;
    EXPECT_EQ(combo->GetLBText(3, text), 4);
    EXPECT_EQ(text, "Beta");
    EXPECT_EQ(t.Text(IDC_COMBO_MODE), "Beta");
    // Returns the number of items left, not the index removed.
    EXPECT_EQ(combo->DeleteString(0), 3);
    EXPECT_EQ(combo->GetCount(), 3);
    EXPECT_EQ(dlg.SendDlgItemMessage(IDC_COMBO_MODE, CB_GETCOUNT), 3);
}

TEST_F(ControlsTest, SortedComboBoxInsertsInOrder) {
    static const DialogTemplate kSorted = {
        "IDD_SORTED", 903, 100, 40, "Sorted", {"MS Shell Dlg", 8},
        {{1, DlgCtl::ComboBox, "", 5, 5, 80, 60, CBS_DROPDOWNLIST | CBS_SORT}}};
    CDialog sorted(kSorted);
    ASSERT_TRUE(sorted.Create());
    auto* combo = static_cast<CComboBox*>(sorted.GetDlgItem(1));
    // `AddString` returns the place where the sorted list put the item. "blue" goes in front of
    // "Red" and "Green" between them, so case is ignored; by character code the capitals would
    // come first.
    EXPECT_EQ(combo->AddString("Red"), 0);
    EXPECT_EQ(combo->AddString("blue"), 0);
    EXPECT_EQ(combo->AddString("Green"), 1);
    DialogTester s(sorted);
    EXPECT_EQ(s.Items(1), (std::vector<std::string>{"blue", "Green", "Red"}));
    sorted.DestroyWindow();
}

TEST_F(ControlsTest, ListViewColumnsAndRows) {
    auto* list = Item<CListCtrl>(IDC_LIST_RESULTS);
    EXPECT_EQ(list->GetColumnCount(), 2);
    EXPECT_EQ(list->GetColumnWidth(0), 90);
    EXPECT_EQ(list->InsertItem(0, "a"), 0);
    EXPECT_TRUE(list->SetItemText(0, 1, "b"));
    // Writing a cell needs an existing column and row: there are two columns and, so far, one row.
    EXPECT_FALSE(list->SetItemText(0, 5, "x"));
    EXPECT_FALSE(list->SetItemText(3, 0, "x"));
    EXPECT_EQ(list->InsertItem(99, "c"), 1);  // past the end: appended
    // A column inserted in front moves the cells to the right.
    EXPECT_EQ(list->InsertColumn(0, "No.", LVCFMT_RIGHT, 30), 0);
    EXPECT_EQ(list->GetColumnHeading(1), "Item");
    // The cells "a" and "b" were written to columns 0 and 1 and are now read at 1 and 2; the new
    // column 0 starts empty.
    EXPECT_EQ(list->GetItemText(0, 1), "a");
    EXPECT_EQ(list->GetItemText(0, 2), "b");
    EXPECT_EQ(list->GetItemText(0, 0), "");
    // The second argument is the new state and the third the mask of bits to change, so both must
    // carry the flag to select the row.
    EXPECT_TRUE(list->SetItemState(1, LVIS_SELECTED, LVIS_SELECTED));
    EXPECT_EQ(list->GetNextItem(-1, LVNI_SELECTED), 1);
    EXPECT_EQ(list->GetItemState(1, LVIS_SELECTED), LVIS_SELECTED);
    EXPECT_TRUE(list->DeleteColumn(0));
    // Deleting the front column moves the cells back to the left.
    EXPECT_EQ(list->GetItemText(0, 0), "a");
    EXPECT_TRUE(list->DeleteItem(0));
    EXPECT_EQ(list->GetItemCount(), 1);
    EXPECT_TRUE(list->DeleteAllItems());
    EXPECT_EQ(list->GetItemCount(), 0);
}

TEST_F(ControlsTest, SpinKeepsToItsRangeAndFollowsItsBuddy) {
    auto* spin = Item<CSpinButtonCtrl>(IDC_SPIN_COUNT);
    EXPECT_EQ(spin->GetBuddy(), dlg.GetDlgItem(IDC_EDIT_COUNT));
    EXPECT_EQ(spin->GetPos(), 3);  // what the buddy shows
    // 3 + 20 would be 23, so the position stops at 10, and 10 - 3 then gives 7.
    t.Spin(IDC_SPIN_COUNT, 20);
    EXPECT_EQ(t.Text(IDC_EDIT_COUNT), "10");
    t.Spin(IDC_SPIN_COUNT, -3);
    EXPECT_EQ(spin->GetPos(), 7);
    // Returns the position before the call; the new one shows in the buddy.
    EXPECT_EQ(spin->SetPos(50), 7);
    EXPECT_EQ(t.Text(IDC_EDIT_COUNT), "10");  // clamped to the range
    // Typing into the buddy does not go through the spin, so nothing clamps the text. The spin
    // reports the mismatch when it is asked for its position.
    dlg.SetDlgItemText(IDC_EDIT_COUNT, "99");
    BOOL error = FALSE;
    spin->GetPos32(&error);
    EXPECT_TRUE(error);  // the buddy shows no position of the range
    // A reversed range: "up" goes toward the upper bound, that is down in numbers.
    spin->SetRange32(10, 1);
    spin->SetPos(5);
    t.Spin(IDC_SPIN_COUNT, 1);
    EXPECT_EQ(spin->GetPos(), 4);
}

// An owner that steps its own value sets the spin's position while it
// handles the press: the press moves on from there, and a press at a range
// end still reaches the owner with its delta, as on Windows.
TEST_F(ControlsTest, APressReachesTheOwnerAtARangeEndAndMovesOnFromTheOwnersPosition) {
    // One press, with what the owner does during it, what it is told, and where the spin ends. The
    // notified position is the one before the press, also when the owner then sets another.
    struct Case {
        const char* name;
        int lower, upper;
        bool buddy;          // the edit shows the position
        int start;
        int press;           // +1 up, -1 down
        int ownerPos;        // set by the owner during the press; -1 none
        LRESULT answer;      // nonzero refuses
        int notifiedPos, notifiedDelta;
        int after;
    };
    // With an upper end of 10, the owner setting 4 during an upward press gives 4 + 1 = 5. A
    // refused press drops the step but keeps the owner's 4. In the range from 10 to 1, "up" at 1
    // is notified as delta -1, and the position stays at 1.
    const Case cases[] = {
        {"up at the upper end", 1, 10, true, 10, 1, -1, 0, 10, 1, 10},
        {"down at the lower end", 1, 10, true, 1, -1, -1, 0, 1, -1, 1},
        {"reversed range, up at its upper end", 10, 1, true, 1, 1, -1, 0, 1, -1, 1},
        {"owner's position at the upper end", 1, 10, true, 10, 1, 4, 0, 10, 1, 5},
        {"owner's position inside the range", 1, 10, true, 6, 1, 2, 0, 6, 1, 3},
        {"owner's position, press refused", 1, 10, true, 6, 1, 4, 1, 6, 1, 4},
        {"no buddy: owner's position at the lower end", 1, 10, false, 1, -1, 8, 0, 1, -1, 7},
    };
    auto* spin = Item<CSpinButtonCtrl>(IDC_SPIN_COUNT);
    CWnd* edit = dlg.GetDlgItem(IDC_EDIT_COUNT);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The control is shared by the cases, so buddy and range are set anew for each. The range
        // comes before the position because `SetPos` clamps to the range in force.
        spin->SetBuddy(c.buddy ? edit : nullptr);
        spin->SetRange32(c.lower, c.upper);
        spin->SetPos(c.start);
        dlg.SetDlgItemText(IDC_EDIT_COUNT, std::to_string(c.start));
        // Cleared after the set-up, so that just the press below is counted.
        dlg.m_spinPresses.clear();
        dlg.m_spinOwnerPos = c.ownerPos;
        dlg.m_spinAnswer = c.answer;
        EXPECT_TRUE(t.Spin(IDC_SPIN_COUNT, c.press));
        EXPECT_EQ(dlg.m_spinPresses.size(), 1u);
        // The checks below read the first recorded press, so a case without exactly one is left
        // here, and the remaining cases still run.
        if (dlg.m_spinPresses.size() != 1u) continue;
        EXPECT_EQ(dlg.m_spinPresses[0].iPos, c.notifiedPos);
        EXPECT_EQ(dlg.m_spinPresses[0].iDelta, c.notifiedDelta);
        EXPECT_EQ(spin->GetPos32(), c.after);
        if (c.buddy) {
            EXPECT_EQ(t.Text(IDC_EDIT_COUNT), std::to_string(c.after));
        }
        // The next press starts where this one ended.
        dlg.m_spinPresses.clear();
        // With no position set by the owner and no refusal, the second press shows where the spin
        // itself believes it stands, not merely what the edit displays.
        dlg.m_spinOwnerPos = -1;
        dlg.m_spinAnswer = 0;
        EXPECT_TRUE(t.Spin(IDC_SPIN_COUNT, c.press));
        EXPECT_EQ(dlg.m_spinPresses.size(), 1u);
        if (dlg.m_spinPresses.size() == 1u) {
            EXPECT_EQ(dlg.m_spinPresses[0].iPos, c.after);
        }
    }
}

TEST_F(ControlsTest, ProgressAndSlider) {
    auto* progress = Item<CProgressCtrl>(IDC_PROGRESS_RUN);
    progress->SetRange32(0, 100);
    // Returns the previous position, 0, and clamps 150 to the upper limit.
    EXPECT_EQ(progress->SetPos(150), 0);
    EXPECT_EQ(progress->GetPos(), 100);
    progress->SetPos(95);
    progress->SetStep(10);
    // 95 + 10 is 105, five past the end, so the bar restarts at 5. `StepIt` wraps where `SetPos`
    // and `OffsetPos` clamp: 5 - 20 below stops at 0.
    EXPECT_EQ(progress->StepIt(), 95);
    EXPECT_EQ(progress->GetPos(), 5);  // started over past the end
    EXPECT_EQ(progress->OffsetPos(-20), 5);
    EXPECT_EQ(progress->GetPos(), 0);
}

TEST_F(ControlsTest, FontsFromLogFontAndTheScreenResolution) {
    // Has to come before the font is created, because the point size is converted to pixels at
    // that moment.
    SetScreenLogPixels(120);
    CClientDC screen(nullptr);
    EXPECT_EQ(screen.GetDeviceCaps(LOGPIXELSY), 120);
    CFont point;
    // The size is in tenths of a point: 90 is 9 points, and 9 * 120 / 72 = 15 pixels. The height
    // is negative because it measures the characters, not the whole line.
    ASSERT_TRUE(point.CreatePointFont(90, "Arial"));
    LOGFONTA lf{};
    point.GetLogFont(&lf);
    EXPECT_EQ(lf.lfHeight, -15);  // 9 pt at 120 dpi

    LOGFONTA wanted{};
    wanted.lfHeight = -15;
    wanted.lfWeight = FW_BOLD;
    // Fills the whole name field, so the font must stop at the field's width and give up the last
    // character to a terminator.
    std::memset(wanted.lfFaceName, 'A', LF_FACESIZE);  // no terminator
    CFont font;
    ASSERT_TRUE(font.CreateFontIndirect(&wanted));
    EXPECT_FALSE(font.CreateFontIndirect(&wanted));  // a font object is made once
    LOGFONTA got{};
    font.GetLogFont(&got);
    EXPECT_EQ(std::strlen(got.lfFaceName), static_cast<size_t>(LF_FACESIZE - 1));
    EXPECT_EQ(got.lfWeight, FW_BOLD);

    CWnd* edit = dlg.GetDlgItem(IDC_EDIT_RATIO);
    edit->SetFont(&font);
    LOGFONTA now{};
    edit->GetFont()->GetLogFont(&now);
    EXPECT_EQ(now.lfHeight, -15);
    // Through the message too, and the list view beside it keeps its own font.
    CFont other;
    other.CreateFontA(-20, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Sans");
    // The message carries the font's handle instead of an object; the final TRUE asks for a
    // redraw.
    dlg.SendDlgItemMessage(IDC_EDIT_NAME, WM_SETFONT, reinterpret_cast<WPARAM>(other.GetSafeHandle()), TRUE);
    dlg.GetDlgItem(IDC_EDIT_NAME)->GetFont()->GetLogFont(&now);
    EXPECT_EQ(now.lfHeight, -20);
    dlg.GetDlgItem(IDC_LIST_RESULTS)->GetFont()->GetLogFont(&now);
    EXPECT_NE(now.lfHeight, -20);
}

// A status box that asks for red text while its owner flags an alert.
class CAlertEdit : public CEdit {
public:
    int m_nStatus = 0;
    // A member, because `CtlColor` returns its handle and the brush must still exist when the
    // caller paints with it.
    CBrush m_brush{RGB(255, 255, 255)};
    // Called when the control is about to be drawn, so a new `m_nStatus` shows in the next colour
    // request. The red depends on the value 1; other values give the system's text colour.
    HBRUSH CtlColor(CDC* dc, UINT) override {
        dc->SetTextColor(m_nStatus == 1 ? RGB(255, 0, 0) : GetSysColor(COLOR_WINDOWTEXT));
        dc->SetBkColor(RGB(255, 255, 255));
        return m_brush;
    }
};

TEST_F(ControlsTest, ColourRequestReachesTheControlsOwnObject) {
    CAlertEdit status;
    // Attaches this object to the existing edit window, so the colour request reaches its
    // override.
    ASSERT_TRUE(status.SubclassDlgItem(IDC_EDIT_STATUS, &dlg));
    EXPECT_EQ(t.TextColor(IDC_EDIT_STATUS), GetSysColor(COLOR_WINDOWTEXT));
    status.m_nStatus = 1;
    EXPECT_EQ(t.TextColor(IDC_EDIT_STATUS), RGB(255, 0, 0));
    // A value that is neither the initial one nor the alert shows that the red goes away again.
    status.m_nStatus = 2;
    EXPECT_EQ(t.TextColor(IDC_EDIT_STATUS), GetSysColor(COLOR_WINDOWTEXT));
    EXPECT_EQ(t.Text(IDC_EDIT_STATUS), "Ready.\r\nPress Start.");  // CR LF as set
    // The object ends with this test body, but the dialog's window lives until `TearDown`.
    // Detaching separates the two first.
    status.Detach();
}

TEST_F(ControlsTest, SystemMenuCloseItemControlsTheCloseBox) {
    // FALSE asks for a menu that may be changed; TRUE would reset it to the default.
    CMenu* menu = dlg.GetSystemMenu(FALSE);
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(t.CloseEnabled());
    // `EnableMenuItem` returns the item's previous state, which is why graying answers MF_ENABLED
    // and enabling below answers MF_GRAYED.
    EXPECT_EQ(menu->EnableMenuItem(SC_CLOSE, MF_BYCOMMAND | MF_GRAYED), MF_ENABLED);
    EXPECT_FALSE(t.CloseEnabled());
    EXPECT_FALSE(t.SystemCommand(SC_CLOSE));
    EXPECT_TRUE(menu->AppendMenu(MF_SEPARATOR));
    EXPECT_TRUE(menu->AppendMenu(MF_STRING, 0x10, "&About..."));
    // The new item is the last one, so its position is the count less one.
    EXPECT_EQ(menu->GetMenuItemID(menu->GetMenuItemCount() - 1), 0x10u);
    EXPECT_EQ(menu->EnableMenuItem(SC_CLOSE, MF_BYCOMMAND | MF_ENABLED), MF_GRAYED);
    EXPECT_TRUE(t.CloseEnabled());
}

TEST_F(ControlsTest, NothingBreaksOnAnObjectWithoutAWindow) {
    CEdit loose;
    // Has no window to store the text in, and the read below must give an empty string rather than
    // "x" or the old content.
    loose.SetWindowText("x");
    std::string text = "unchanged";
    loose.GetWindowText(text);
    EXPECT_EQ(text, "");
    EXPECT_EQ(loose.GetFont(), nullptr);
    EXPECT_EQ(loose.SetTimer(1, 10), 0u);
    EXPECT_FALSE(loose.PostMessage(WM_USER));
    EXPECT_FALSE(loose.IsWindowVisible());
    // Starts with non-zero edges to show that the call empties the rectangle instead of leaving it
    // as it was.
    CRect r(1, 2, 3, 4);
    loose.GetWindowRect(r);
    EXPECT_EQ(r, CRect());
}

}  // namespace

namespace {

TEST_F(ControlsTest, TextLimitHoldsForTypingNotForTheProgram) {
    auto* edit = Item<CEdit>(IDC_EDIT_RATIO);
    // The limit cuts typed text to four characters and still counts as success, while
    // `SetWindowText` passes it by.
    edit->SetLimitText(4);
    EXPECT_TRUE(t.Type(IDC_EDIT_RATIO, "123456"));
    EXPECT_EQ(t.Text(IDC_EDIT_RATIO), "1234");
    edit->SetWindowText("123456");
    EXPECT_EQ(t.Text(IDC_EDIT_RATIO), "123456");
    // One letter makes the whole input fail: "12" is not kept either, and the edit still shows its
    // initial 3.
    EXPECT_FALSE(t.Type(IDC_EDIT_COUNT, "12a"));  // digits only
    EXPECT_EQ(t.Text(IDC_EDIT_COUNT), "3");
}

// As on Windows: the frame's top line runs half a text line below the box's
// top and the caption interrupts it, so the first row inside keeps clear.
TEST_F(ControlsTest, GroupBoxCaptionSitsOnTheFrameLine) {
    const CRect box = t.Rect(IDC_GROUP_SETTINGS);
    // The offset of the frame line from the box's top, taken from the font's height: a height of
    // 16 would give 8 - 1 = 7.
    const int line = dlg.GetBaseUnits().cy / 2 - 1;
    // The middle of the box is meant to lie beyond the caption, so that the plain frame line is
    // sampled there.
    const int middle = box.Width() / 2;
    const COLORREF inside = t.Pixel(IDC_GROUP_SETTINGS, middle, line + 4);
    const COLORREF frame = t.Pixel(IDC_GROUP_SETTINGS, middle, line);
    // The checks below compare pixels with these two colours and would prove nothing if they were
    // equal.
    EXPECT_NE(frame, inside);
    EXPECT_EQ(t.Pixel(IDC_GROUP_SETTINGS, middle, 0), inside);  // nothing above the line
    EXPECT_EQ(t.Pixel(IDC_GROUP_SETTINGS, 3, line), frame);
    int interrupted = 0;
    // Counts the pixels in columns 7 to 39 of the frame line that do not have its colour. How many
    // there are depends on the caption's glyphs, so a single one is enough.
    for (int x = 7; x < 40; ++x) interrupted += t.Pixel(IDC_GROUP_SETTINGS, x, line) != frame;
    EXPECT_GT(interrupted, 0);
    // Both rectangles are in the dialog's client coordinates, so the box's top is added to the
    // line's offset within the box.
    EXPECT_GT(t.Rect(IDC_EDIT_NAME).top, box.top + line + 1);
}

TEST_F(ControlsTest, ReadOnlyEditRefusesTypingUntilMadeWritable) {
    auto* edit = Item<CEdit>(IDC_EDIT_STATUS);
    const std::string before = t.Text(IDC_EDIT_STATUS);
    EXPECT_FALSE(t.Type(IDC_EDIT_STATUS, "typed"));
    EXPECT_EQ(t.Text(IDC_EDIT_STATUS), before);
    // Changes the style bit of the existing window, which the next line reads back, so typing is
    // accepted without creating the control again.
    EXPECT_TRUE(edit->SetReadOnly(FALSE));
    EXPECT_FALSE(edit->GetStyle() & ES_READONLY);
    EXPECT_TRUE(t.Type(IDC_EDIT_STATUS, "typed"));
    // The typed text replaces the earlier content instead of being added to it.
    EXPECT_EQ(t.Text(IDC_EDIT_STATUS), "typed");
    EXPECT_TRUE(edit->SetReadOnly(TRUE));
    // Setting the style again must bring the refusal back and leave the text typed in between.
    EXPECT_FALSE(t.Type(IDC_EDIT_STATUS, "again"));
    EXPECT_EQ(t.Text(IDC_EDIT_STATUS), "typed");
}

}  // namespace

}  // namespace controls_test
