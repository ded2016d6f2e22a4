// Dialogs: layout from dialog units, modal and modeless lifecycles, the
// message map, timers, the close button, message boxes and a screenshot.
#include <gtest/gtest.h>

#include <filesystem>

#include "SampleDialog.h"
#include "platform/ui/DialogTester.h"
#include "platform/ui/Gdi.h"
#include "support/ScriptedMessages.h"
#include "support/TempDir.h"

namespace dialog_test {
namespace {

// Opens dialogs and plays the user through DialogTester: RunModal takes a script, runs it while
// the dialog is open and returns the dialog's result. A script has to close its dialog, or the
// harness ends it and records a problem. Handlers leave their traces in public members of the
// dialog, which the tests read during the script or after the window is gone. The fixture checks
// after each of its tests that no problem and no unused script remains; the DialogHarnessTest
// cases at the end work without it.
class DialogTest : public testing::Test {
protected:
    // TakeProblems empties the list as it returns it, so a test that provokes problems on purpose
    // must take them itself before this runs. A pending script means that an expected dialog never
    // opened.
    void TearDown() override {
        EXPECT_TRUE(DialogTester::TakeProblems().empty());
        EXPECT_EQ(DialogTester::PendingScripts(), 0);
    }
};

// Converts dialog units to pixels, rounding to the nearest with halves up: 5 units at a base width
// of 6 are (30 + 2) / 4 = 8. The divisor is 4 across and 8 down. The product is widened so that it
// cannot overflow an int.
int Scale(int v, int units, int div) { return static_cast<int>((static_cast<long long>(v) * units + div / 2) / div); }

TEST_F(DialogTest, LayoutFollowsTheDialogUnitsOfTheTemplateFont) {
    CSampleDialog dlg;
    DialogTester::RunModal(dlg, [&](DialogTester& t) {
        // The base units are those of the dialog font, as the dialog manager computes them.
        CClientDC dc(&dlg);
        CSize extent = dc.GetTextExtent("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
        TEXTMETRICA tm{};
        ASSERT_TRUE(dc.GetTextMetrics(&tm));
        CSize units = dlg.GetBaseUnits();
        // The average width of the 52 letters, rounded: an extent of 338 gives 338 / 26 = 13, then
        // (13 + 1) / 2 = 7.
        EXPECT_EQ(units.cx, (extent.cx / 26 + 1) / 2);
        EXPECT_EQ(units.cy, tm.tmHeight);
        EXPECT_GT(units.cx, 3);

        EXPECT_EQ(t.ClientRect(), CRect(0, 0, Scale(260, units.cx, 4), Scale(196, units.cy, 8)));
        CRect window = t.WindowRect();
        // The template size is the client area. The frame adds an edge on both sides, and the
        // caption adds height at the top only.
        EXPECT_EQ(window.Width(), t.ClientRect().Width() + 2 * GetSystemMetrics(SM_CXEDGE));
        EXPECT_EQ(window.Height(),
                  t.ClientRect().Height() + 2 * GetSystemMetrics(SM_CYEDGE) + GetSystemMetrics(SM_CYCAPTION));

        for (const DialogControl& row : CSampleDialog::kTemplate.controls) {
            // The spin and its buddy edit are moved off their template places, so they are checked
            // separately below.
            if (row.kind == DlgCtl::Spin || (row.kind == DlgCtl::Edit && row.id == IDC_EDIT_COUNT)) continue;
            SCOPED_TRACE(row.id);
            CRect r = t.Rect(row.id);
            EXPECT_EQ(r.left, Scale(row.x, units.cx, 4));
            EXPECT_EQ(r.top, Scale(row.y, units.cy, 8));
            // The width is the distance between two rounded edges, not the rounded width. With a
            // base width of 6, x = 5 and cx = 5 give 15 - 8 = 7, where scaling 5 alone would give
            // 8. Controls that touch in the template therefore touch on the screen.
            EXPECT_EQ(r.Width(), Scale(row.x + row.cx, units.cx, 4) - Scale(row.x, units.cx, 4));
            // A combo box's template height includes its dropped list, so it says nothing about
            // the closed control.
            if (row.kind != DlgCtl::ComboBox) {
                EXPECT_EQ(r.Height(), Scale(row.y + row.cy, units.cy, 8) - Scale(row.y, units.cy, 8));
            }
        }
        // The right-aligned spin sits at the right edge of its buddy, which gives up that room.
        CRect spin = t.Rect(IDC_SPIN_COUNT);
        CRect buddy = t.Rect(IDC_EDIT_COUNT);
        EXPECT_EQ(spin.left, buddy.right);
        EXPECT_EQ(spin.right, Scale(88, units.cx, 4));
        EXPECT_EQ(spin.top, buddy.top);

        CRect mapped(0, 0, 200, 100);
        dlg.MapDialogRect(mapped);
        EXPECT_EQ(mapped, CRect(0, 0, Scale(200, units.cx, 4), Scale(100, units.cy, 8)));
        t.Click(IDCANCEL);
    });
}

TEST_F(DialogTest, MoveWindowOfTheDialogKeepsItsClientSizeFromTheFrameMetrics) {
    CSampleDialog dlg;
    DialogTester::RunModal(dlg, [&](DialogTester& t) {
        CRect before = t.WindowRect();
        // MoveWindow takes the outer size, so the frame and caption are added here to end up with
        // a client area of exactly 300 by 150.
        dlg.MoveWindow(before.left, before.top, 300 + 2 * GetSystemMetrics(SM_CXEDGE),
                       150 + 2 * GetSystemMetrics(SM_CYEDGE) + GetSystemMetrics(SM_CYCAPTION));
        EXPECT_EQ(t.ClientRect(), CRect(0, 0, 300, 150));
        EXPECT_EQ(t.WindowRect().TopLeft(), before.TopLeft());
        t.Click(IDCANCEL);
    });
}

TEST_F(DialogTest, DoModalReturnsWhatTheUserChose) {
    struct Case {
        const char* how;
        // Returns whether the tester could carry out the action at all, which is checked apart
        // from the dialog's result.
        std::function<bool(DialogTester&)> act;
        INT_PTR result;
    };
    const Case cases[] = {
        {"OK button", [](DialogTester& t) { return t.Click(IDOK); }, IDOK},
        {"Enter on the default button", [](DialogTester& t) { return t.PressEnter(); }, IDOK},
        {"Cancel button", [](DialogTester& t) { return t.Click(IDCANCEL); }, IDCANCEL},
        {"Escape", [](DialogTester& t) { return t.PressEscape(); }, IDCANCEL},
        {"close box", [](DialogTester& t) { return t.CloseBox(); }, IDCANCEL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        CSampleDialog dlg;
        // Both flags start at the value that fails, so a script that never ran cannot pass.
        bool acted = false;
        bool openAfter = true;
        INT_PTR r = DialogTester::RunModal(dlg, [&](DialogTester& t) {
            EXPECT_EQ(t.Title(), "Sample Settings");
            acted = c.act(t);
            openAfter = t.IsOpen();
        });
        EXPECT_TRUE(acted);
        EXPECT_FALSE(openAfter);
        EXPECT_EQ(r, c.result);
        EXPECT_TRUE(dlg.m_destroyed);  // OnDestroy ran
        EXPECT_EQ(dlg.m_hWnd, nullptr);
        EXPECT_EQ(dlg.m_editName.m_hWnd, nullptr);  // the bound member lets go with the window
    }
}

TEST_F(DialogTest, OkSavesTheMembersThroughDataExchange) {
    CSampleDialog dlg;
    INT_PTR r = DialogTester::RunModal(dlg, [](DialogTester& t) {
        EXPECT_EQ(t.Text(IDC_EDIT_NAME), "Scanner");
        EXPECT_EQ(t.Text(IDC_EDIT_COUNT), "3");
        EXPECT_EQ(t.Text(IDC_EDIT_RATIO), "1");
        EXPECT_TRUE(t.Checked(IDC_CHECK_ENABLE));
        EXPECT_TRUE(t.Checked(IDC_RADIO_SLOW));
        EXPECT_EQ(t.Selection(IDC_COMBO_MODE), 0);
        EXPECT_TRUE(t.Type(IDC_EDIT_NAME, "Front unit"));
        // Two steps up take the count from 3 to 5, and the dialog's scroll handler runs once per
        // step, hence m_spinScrolls of 2 below.
        EXPECT_TRUE(t.Spin(IDC_SPIN_COUNT, 2));
        EXPECT_TRUE(t.Type(IDC_EDIT_RATIO, "2.25"));
        // Choosing one radio button clears the other in its group. The group is saved as an index,
        // so the fast one gives m_nSpeed 1.
        EXPECT_TRUE(t.Click(IDC_RADIO_FAST));
        EXPECT_FALSE(t.Checked(IDC_RADIO_SLOW));
        EXPECT_TRUE(t.Choose(IDC_COMBO_MODE, "Duplex"));
        EXPECT_TRUE(t.Click(IDOK));
    });
    EXPECT_EQ(r, IDOK);
    EXPECT_EQ(dlg.m_strName, "Front unit");
    EXPECT_EQ(dlg.m_nCount, 5);
    EXPECT_DOUBLE_EQ(dlg.m_dRatio, 2.25);
    EXPECT_EQ(dlg.m_nSpeed, 1);
    EXPECT_EQ(dlg.m_nMode, 1);
    EXPECT_EQ(dlg.m_spinScrolls, 2);
}

TEST_F(DialogTest, MessageMapRoutesNotificationsOnlyForWhatTheUserDid) {
    CSampleDialog dlg;
    DialogTester::RunModal(dlg, [&](DialogTester& t) {
        // Later counts are compared with this start value, so the test does not depend on whether
        // opening the dialog counted as a change.
        int changesAtStart = dlg.m_nameChanges;
        t.Type(IDC_EDIT_NAME, "A");
        EXPECT_EQ(dlg.m_nameChanges, changesAtStart + 1);
        dlg.SetDlgItemText(IDC_EDIT_NAME, "B");  // an edit reports a set text as a change too
        EXPECT_EQ(dlg.m_nameChanges, changesAtStart + 2);

        EXPECT_EQ(t.FocusId(), static_cast<int>(IDC_EDIT_NAME));
        t.Focus(IDC_EDIT_RATIO);
        EXPECT_EQ(dlg.m_nameKillFocus, 1);
        EXPECT_EQ(t.FocusId(), static_cast<int>(IDC_EDIT_RATIO));

        // The program selects entry 1 first, so the user's choice of entry 0 afterwards is a real
        // change.
        static_cast<CComboBox*>(dlg.GetDlgItem(IDC_COMBO_MODE))->SetCurSel(1);
        EXPECT_EQ(dlg.m_modeChanges, 0);  // a selection by the program is no user choice
        t.Choose(IDC_COMBO_MODE, 0);
        EXPECT_EQ(dlg.m_modeChanges, 1);

        t.Click(IDC_CHECK_ENABLE);  // unchecked: the handler disables the name
        EXPECT_FALSE(t.Enabled(IDC_EDIT_NAME));
        EXPECT_FALSE(t.Type(IDC_EDIT_NAME, "x"));
        EXPECT_FALSE(t.Click(IDC_STATIC_NAME));  // a static without SS_NOTIFY cannot be clicked

        // Start posts a message to the dialog: it runs when messages are pumped.
        dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_BUTTON_START, BN_CLICKED));
        EXPECT_EQ(dlg.m_rowsAdded, 0);
        EXPECT_FALSE(t.Enabled(IDC_BUTTON_START));
        EXPECT_FALSE(t.CloseEnabled());
        // While the start is in progress the close box is disabled: the tester reports that it
        // could not press it, and the dialog stays open.
        EXPECT_FALSE(t.CloseBox());
        EXPECT_TRUE(t.IsOpen());
        t.Pump();
        EXPECT_EQ(dlg.m_rowsAdded, 1);
        EXPECT_EQ(t.Cell(IDC_LIST_RESULTS, 0, 0), "Row 1");
        EXPECT_EQ(t.Cell(IDC_LIST_RESULTS, 0, 1), "7");
        t.Click(IDCANCEL);
    });
}

TEST_F(DialogTest, DataExchangeIntoTheControlsReachesNoHandler) {
    CSampleDialog dlg;
    DialogTester::RunModal(dlg, [&](DialogTester& t) {
        // The opening's exchange put "Scanner" into the empty name edit.
        EXPECT_EQ(t.Text(IDC_EDIT_NAME), "Scanner");
        EXPECT_EQ(dlg.m_nameChanges, 0);
        dlg.m_strName = "Rear unit";
        // Unlike SetDlgItemText in the test above, which raises a change notification, the same
        // text written by an exchange must not reach the handler.
        ASSERT_TRUE(dlg.UpdateData(FALSE));
        EXPECT_EQ(t.Text(IDC_EDIT_NAME), "Rear unit");
        EXPECT_EQ(dlg.m_nameChanges, 0);
        // After the exchange the edit's notifications reach the handler again.
        EXPECT_TRUE(t.Type(IDC_EDIT_NAME, "Front unit"));
        EXPECT_EQ(dlg.m_nameChanges, 1);
        // Saving only reads the edit, so the count stays at the one change made by typing.
        ASSERT_TRUE(dlg.UpdateData(TRUE));
        EXPECT_EQ(dlg.m_strName, "Front unit");
        EXPECT_EQ(dlg.m_nameChanges, 1);
        t.Click(IDCANCEL);
    });
}

TEST_F(DialogTest, ScrollBarMovesOnlyWhenItsOwnerMovesIt) {
    CSampleDialog dlg;
    DialogTester::RunModal(dlg, [&](DialogTester& t) {
        struct Step {
            UINT code;
            int thumb;
            int expected;
        };
        // The steps build on each other, starting from 0: a line is 1 and a page is 10, so 1, 11,
        // 10, then the thumb to 42. The next page would reach 52 and is held at 50. SB_TOP leaves
        // the position alone.
        const Step steps[] = {{SB_LINERIGHT, 0, 1}, {SB_PAGERIGHT, 0, 11}, {SB_LINELEFT, 0, 10},
                              {SB_THUMBPOSITION, 42, 42}, {SB_PAGERIGHT, 0, 50}, {SB_TOP, 0, 50}};
        for (const Step& s : steps) {
            t.Scroll(IDC_SCROLL_LEVEL, s.code, s.thumb);
            EXPECT_EQ(t.Position(IDC_SCROLL_LEVEL), s.expected) << "code " << s.code;
        }
        // The handler heard each code, then the end of the scroll.
        EXPECT_EQ(dlg.m_lastScrollCode, static_cast<int>(SB_ENDSCROLL));
        t.Click(IDCANCEL);
    });
}

TEST_F(DialogTest, TimersFireOnlyWhenTheTestFiresThem) {
    CSampleDialog dlg;
    DialogTester::RunModal(dlg, [&](DialogTester& t) {
        EXPECT_TRUE(t.IsTimerSet(kProgressTimer));
        EXPECT_EQ(t.TimerInterval(kProgressTimer), 500u);
        // Pumping messages does not fire timers, however much time has passed, so the tick counts
        // below are exact.
        t.Pump();
        EXPECT_EQ(dlg.m_ticks, 0);
        for (int i = 0; i < 12; ++i) ASSERT_TRUE(t.FireTimer(kProgressTimer));
        EXPECT_EQ(dlg.m_ticks, 12);
        EXPECT_EQ(t.Position(IDC_PROGRESS_RUN), 2);  // stepped past 10 and started over
        EXPECT_FALSE(t.FireTimer(2));                // never set
        dlg.SetTimer(kProgressTimer, 100);            // the same id restarts it
        EXPECT_EQ(t.TimerInterval(kProgressTimer), 100u);
        // The first kill reports success; the second returns FALSE because no timer with that id
        // is left.
        EXPECT_TRUE(dlg.KillTimer(kProgressTimer));
        EXPECT_FALSE(t.FireTimer(kProgressTimer));
        EXPECT_FALSE(dlg.KillTimer(kProgressTimer));
        t.Click(IDCANCEL);
    });
}

// A modeless dialog that owns itself. It has to be created with new, and nobody may use or delete
// it once its window has been destroyed.
class CSelfDeletingBox : public CDialog {
public:
    explicit CSelfDeletingBox(bool* deleted) : CDialog(kTemplate), m_deleted(deleted) {}
    // The flag belongs to the caller and must outlive the box, since it is written as the object
    // dies.
    ~CSelfDeletingBox() override { *m_deleted = true; }
    static const DialogTemplate kTemplate;

protected:
    // Destroys the window instead of ending a modal loop, because this dialog runs without one.
    void OnCancel() override { DestroyWindow(); }
    // The object is deleted here, after the window has gone, and not in OnCancel, where it is
    // still in use.
    void PostNcDestroy() override { delete this; }

private:
    bool* m_deleted;
};
// WS_VISIBLE makes Create show the box at once, with no call to ShowWindow.
const DialogTemplate CSelfDeletingBox::kTemplate = {
    "IDD_DLG_WAIT", 901, 120, 40, "Please wait", {"MS Shell Dlg", 8},
    {{IDC_STATIC_NAME, DlgCtl::Static, "Writing...", 7, 7, 100, 8}, {IDCANCEL, DlgCtl::PushButton, "Cancel", 35, 20, 50, 14}},
    WS_CAPTION | WS_SYSMENU | WS_VISIBLE};

TEST_F(DialogTest, ModelessDialogLivesUntilDestroyed) {
    CSampleDialog dlg;
    ASSERT_TRUE(dlg.Create());
    // No RunModal here: the tester is attached to a window that already exists, and control stays
    // with the test.
    DialogTester t(dlg);
    EXPECT_TRUE(t.IsOpen());
    EXPECT_FALSE(dlg.IsWindowVisible());  // its template has no WS_VISIBLE
    dlg.ShowWindow(SW_SHOW);
    EXPECT_TRUE(dlg.IsWindowVisible());
    EXPECT_TRUE(t.FireTimer(kProgressTimer));
    EXPECT_EQ(dlg.m_ticks, 1);
    EXPECT_FALSE(dlg.Create());  // once only
    EXPECT_TRUE(dlg.DestroyWindow());
    EXPECT_TRUE(dlg.m_destroyed);
    EXPECT_FALSE(t.IsOpen());
    // Timers go with the window, so firing one now reports failure and does not tick.
    EXPECT_FALSE(t.FireTimer(kProgressTimer));
    EXPECT_EQ(dlg.GetDlgItem(IDC_EDIT_NAME), nullptr);

    // A wait box that deletes itself when its window goes, from its own button.
    bool deleted = false;
    auto* box = new CSelfDeletingBox(&deleted);
    ASSERT_TRUE(box->Create());
    EXPECT_TRUE(box->IsWindowVisible());
    DialogTester w(*box);
    // From this click on, box points to a deleted object, so only the flag is read.
    EXPECT_TRUE(w.Click(IDCANCEL));
    EXPECT_TRUE(deleted);
}

// Each of its two buttons opens something modal from inside a handler, one a message box and the
// other a second dialog. The answers are kept in members so that the test can read them after the
// dialog has closed.
class CAskingDialog : public CDialog {
public:
    CAskingDialog() : CDialog(kTemplate) {}
    int m_answer = 0;
    INT_PTR m_nested = 0;
    static const DialogTemplate kTemplate;

protected:
    const MessageMapBase* GetMessageMap() const override { return &kMessages; }

private:
    void OnAsk() { m_answer = MessageBox("Write the settings to the scanner?", "Harrowfeld", MB_YESNO | MB_ICONQUESTION); }
    void OnNested() {
        // The inner dialog lives on the handler's stack. DoModal returns only when it has closed,
        // so the outer handler is suspended until then.
        CSampleDialog inner(this);
        m_nested = inner.DoModal();
    }
    static const MessageMap<CAskingDialog> kMessages;
};
// The ids are borrowed from the sample dialog; IDC_CHECK_ENABLE is a push button here.
const DialogTemplate CAskingDialog::kTemplate = {
    "IDD_DLG_ASK", 902, 120, 60, "Ask", {"MS Shell Dlg", 8},
    {{IDC_BUTTON_START, DlgCtl::PushButton, "Ask", 7, 7, 50, 14, WS_TABSTOP},
     {IDC_CHECK_ENABLE, DlgCtl::PushButton, "More", 7, 25, 50, 14, WS_TABSTOP},
     {IDCANCEL, DlgCtl::PushButton, "Close", 63, 40, 50, 14, WS_TABSTOP}}};
const MessageMap<CAskingDialog> CAskingDialog::kMessages = {
    ON_BN_CLICKED(IDC_BUTTON_START, &CAskingDialog::OnAsk),
    ON_BN_CLICKED(IDC_CHECK_ENABLE, &CAskingDialog::OnNested),
};

TEST_F(DialogTest, MessageBoxesAndNestedDialogsAreScripted) {
    ScriptedMessages messages;
    // A part of the text is enough to match: the box really asks "Write the settings to the
    // scanner?".
    messages.Expect("Write the settings", IDNO);
    CAskingDialog dlg;
    // Queued before the outer dialog opens but meant for the nested one. The title check shows
    // that the right dialog got it.
    DialogTester::OnNextModal([](DialogTester& inner) {
        EXPECT_EQ(inner.Title(), "Sample Settings");
        inner.Click(IDOK);
    });
    INT_PTR r = DialogTester::RunModal(dlg, [](DialogTester& t) {
        t.Click(IDC_BUTTON_START);
        t.Click(IDC_CHECK_ENABLE);
        t.Click(IDCANCEL);
    });
    EXPECT_EQ(r, IDCANCEL);
    EXPECT_EQ(dlg.m_answer, IDNO);
    EXPECT_EQ(dlg.m_nested, IDOK);
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(messages.shown()[0].caption, "Harrowfeld");
    EXPECT_EQ(messages.shown()[0].type, MB_YESNO | MB_ICONQUESTION);
}

TEST_F(DialogTest, DialogsWithoutScriptsAreEndedAndReported) {
    CSampleDialog dlg;
    // With nobody to answer, the harness cancels the dialog, so a forgotten script fails the test
    // instead of hanging it.
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    CSampleDialog other;
    DialogTester::RunModal(other, [](DialogTester&) {});  // leaves it open
    // Taking the two reports here also leaves the list empty for TearDown.
    auto problems = DialogTester::TakeProblems();
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_NE(problems[0].find("IDD_DLG_SAMPLE opened without a script"), std::string::npos);
    EXPECT_NE(problems[1].find("left open by its script"), std::string::npos);
}

TEST_F(DialogTest, ScreenshotOfTheSampleDialog) {
    std::filesystem::path png = TestOutputDir() / "ui_sample_dialog.png";
    // An image from an earlier run is removed first, so that finding the file below proves that
    // this run wrote it.
    std::filesystem::remove(png);
    CSampleDialog dlg;
    DialogTester::RunModal(dlg, [&](DialogTester& t) {
        // Start adds the row that is selected further down, and the timer, scroll and selection
        // steps give the picture something other than the opening state.
        t.Click(IDC_BUTTON_START);
        for (int i = 0; i < 4; ++i) t.FireTimer(kProgressTimer);
        t.Scroll(IDC_SCROLL_LEVEL, SB_THUMBPOSITION, 20);
        t.Choose(IDC_LIST_RESULTS, 0);
        EXPECT_TRUE(t.SaveScreenshot(png.string()));
        t.Click(IDCANCEL);
    });
    ASSERT_TRUE(std::filesystem::exists(png));
    EXPECT_GT(std::filesystem::file_size(png), 1000u);
}

}  // namespace

namespace {

TEST(DialogHarnessTest, UnscriptedMessageBoxAnswersAtOnceAndIsReported) {
    // The layer's own service, without the one the test main installs.
    struct LayerService {
        // Installs the default and keeps the previous service in one step. The destructor puts it
        // back even when an ASSERT leaves the test early.
        IMessageService* previous = SetMessageService(nullptr);
        ~LayerService() { SetMessageService(previous); }
    } layerService;
    CSampleDialog dlg;
    ASSERT_TRUE(dlg.Create());
    // Without a script a yes/no box answers No and a box with only OK answers OK. Both of these
    // and the file dialog below are reported, which makes the three problems.
    EXPECT_EQ(dlg.MessageBox("Overwrite?", "Harrowfeld", MB_YESNO), IDNO);
    EXPECT_EQ(AfxMessageBox("Done."), IDOK);
    std::string path;
    FileDialogRequest request;
    EXPECT_FALSE(GetMessageService().ChooseFile(request, path));
    auto problems = DialogTester::TakeProblems();
    ASSERT_EQ(problems.size(), 3u);
    EXPECT_NE(problems[0].find("Overwrite?"), std::string::npos);
    dlg.DestroyWindow();
}

}  // namespace

namespace {

// Run modally, it still destroys its window on Cancel rather than ending the dialog with a result.
// It reuses the wait box's template, which has the Cancel button, but does not delete itself, so
// it can live on the stack.
class CDestroyingDialog : public CDialog {
public:
    CDestroyingDialog() : CDialog(CSelfDeletingBox::kTemplate) {}

protected:
    void OnCancel() override { DestroyWindow(); }  // from the handler of its own button
};

TEST(DialogHarnessTest, ModalDialogDestroyedFromItsOwnHandlerReturnsMinusOne) {
    CDestroyingDialog dlg;
    INT_PTR r = DialogTester::RunModal(dlg, [](DialogTester& t) { EXPECT_TRUE(t.Click(IDCANCEL)); });
    // No result was ever set, so the modal loop reports -1 and not IDCANCEL.
    EXPECT_EQ(r, -1);
    EXPECT_EQ(dlg.m_hWnd, nullptr);
    // The window was destroyed during a click on its own button, so the release of the widgets is
    // put off until messages are pumped.
    PumpMessages();  // the widgets go now
    // This test has no fixture to check for problems, so it does so itself.
    EXPECT_TRUE(DialogTester::TakeProblems().empty());
}

}  // namespace

}  // namespace dialog_test
