/*
 * Runs the display range, scroll bar, grid painting and resizing of a shading graph dialog and
 * leaves the graph itself to the derived class's DrawGraph. The 1-based members m_nRangeStart and
 * m_nRangeEnd hold the range: handlers change them, and SyncRangeEdits, UpdateRangeScrollBar and
 * DrawGraph carry the result to the edits, the bar and the picture. SetUpGraphControls needs
 * m_nPixels beforehand, because every limit on the range comes from it. Painting, sizing,
 * scrolling and edit notices are ignored until m_bReady is set. OnSize works from the positions
 * that NoteLayout stored, and OnCancel writes the range back to Dorvik.ini.
 */
#include "shading/ShadingGraphDialog.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "foundation/DialogHelpers.h"
#include "foundation/ModuleDir.h"
#include "foundation/WorkFolder.h"
#include "platform/PrivateProfile.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/MessageService.h"
#include "resources/CResIni.h"
#include "shading/ShadingResource.h"

namespace {

constexpr COLORREF kGridColour = RGB(0x6D, 0x9E, 0xE8);
constexpr UINT kLevelLabels[3] = {IDC_STATIC_LEVEL_100, IDC_STATIC_LEVEL_50, IDC_STATIC_LEVEL_0};

// Pixel numbers as the range keys and the edits carry them.
int ReadSetupInt(const char* key, int fallback, const std::string& dorvik) {
    // The fallback comes back when the key is missing, so a first opening without stored keys gets
    // the whole line.
    return static_cast<int>(GetPrivateProfileIntA("Setup", key, fallback, dorvik.c_str()));
}

}  // namespace

// Both edits share their handlers because SyncRangeEdits reads or writes the two numbers as a
// pair, whichever edit sent the notice.
const MessageMap<CShadingGraphDialog> CShadingGraphDialog::kRangeMessages = {
    ON_BN_CLICKED(IDC_BUTTON_LEFT, &CShadingGraphDialog::OnButtonLeft),
    ON_BN_CLICKED(IDC_BUTTON_MIDLE, &CShadingGraphDialog::OnButtonMidle),
    ON_BN_CLICKED(IDC_BUTTON_RIGHT, &CShadingGraphDialog::OnButtonRight),
    ON_BN_CLICKED(IDC_CHECK_R, &CShadingGraphDialog::OnCheckR),
    ON_BN_CLICKED(IDC_CHECK_G, &CShadingGraphDialog::OnCheckG),
    ON_BN_CLICKED(IDC_CHECK_B, &CShadingGraphDialog::OnCheckB),
    ON_NOTIFY(UDN_DELTAPOS, IDC_SPIN_START_NUM, &CShadingGraphDialog::OnDeltaposSpinStartNum),
    ON_NOTIFY(UDN_DELTAPOS, IDC_SPIN_END_NUM, &CShadingGraphDialog::OnDeltaposSpinEndNum),
    ON_EN_CHANGE(IDC_EDIT_START_NUM, &CShadingGraphDialog::OnChangeEditNum),
    ON_EN_CHANGE(IDC_EDIT_END_NUM, &CShadingGraphDialog::OnChangeEditNum),
    ON_EN_KILLFOCUS(IDC_EDIT_START_NUM, &CShadingGraphDialog::OnKillfocusEditNum),
    ON_EN_KILLFOCUS(IDC_EDIT_END_NUM, &CShadingGraphDialog::OnKillfocusEditNum),
};

CShadingGraphDialog::CShadingGraphDialog(const DialogTemplate& dialogTemplate, CWnd* parent)
    : CDialog(dialogTemplate, parent) {}

void CShadingGraphDialog::ExchangeGraphControls(CDataExchange* dx) {
    CResIni& ini = AppIni();
    DDX_Control(dx, IDC_SPIN_START_NUM, m_spinStart);
    DDX_Control(dx, IDC_SPIN_END_NUM, m_spinEnd);
    ini.DDX_Radio(dx, IDC_RADIO1, m_nDispRange);
    ini.DDX_Radio(dx, IDC_RADIO_FRONT, m_nSide);
    ini.DDX_Check(dx, IDC_CHECK_R, m_bShowR);
    ini.DDX_Check(dx, IDC_CHECK_G, m_bShowG);
    ini.DDX_Check(dx, IDC_CHECK_B, m_bShowB);
}

void CShadingGraphDialog::OnCancel() {
    // Before m_bReady is set the members may still hold their initial range 1..1, and writing that
    // would overwrite the range stored by an earlier session.
    if (m_bReady) WriteRangeSetup();
    CDialog::OnCancel();
}

std::string CShadingGraphDialog::DorvikPath() const { return ModuleDirText(TRUE) + "Dorvik.ini"; }

// Visibility and enabling change together, so showing a control also enables it. A control that
// must be visible but disabled needs EnableControl after this call.
void CShadingGraphDialog::ShowControl(UINT id, BOOL show) {
    if (CWnd* control = GetDlgItem(static_cast<int>(id))) {
        control->ShowWindow(show ? SW_SHOW : SW_HIDE);
        control->EnableWindow(show);
    }
}

void CShadingGraphDialog::EnableControl(UINT id, BOOL enable) {
    if (CWnd* control = GetDlgItem(static_cast<int>(id))) control->EnableWindow(enable);
}

// The slash stays on the result, so a file name can be appended directly and
// last.substr(folder.size()) yields the bare name. A path without '/' gives an empty string.
std::string CShadingGraphDialog::FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string CShadingGraphDialog::ScanLogFolder() {
    std::string folder;
    if (!GetWorkFolder(folder, "ScanLog")) return {};
    return folder + "/";
}

// Proposes the number after the one in `last`: "logs/SC0012.csv" gives folder "logs/", stem
// "SC0012", read 12 and so "SC0013". Both outputs are left untouched when the picker is cancelled.
BOOL CShadingGraphDialog::ChooseCheckerFile(const std::string& last, std::string& chosen, std::string& proposed) {
    std::string folder = FolderOf(last);
    std::error_code error;
    int number = 0;
    // The error_code overload reports a failed lookup as false instead of throwing, so a folder
    // that has gone leads to the ScanLog branch.
    if (!last.empty() && !folder.empty() && std::filesystem::is_directory(folder, error)) {
        std::string name = last.substr(folder.size());
        name = name.substr(0, name.find('.'));
        int read = 0;
        // The first two characters are skipped without being compared, and at most four characters
        // are read as the number. A name that has no number there keeps 0.
        if (name.size() >= 3 && std::sscanf(name.c_str() + 2, "%4d", &read) == 1) number = read + 1;
        // Keeps the number to the four digits of the file name: after SC9999 the next would be
        // 10000, so numbering starts again at SC0000.
        if (number < 0 || number > 9999) number = 0;
    } else {
        folder = ScanLogFolder();
    }
    char stem[16];
    std::snprintf(stem, sizeof stem, "SC%04d", number);
    FileDialogRequest request;
    request.save = true;
    request.initialFolder = folder;
    request.fileName = std::string(stem) + ".csv";
    request.filter = "Csv file (*.csv)|*.csv||";
    request.defaultExtension = "csv";
    request.overwritePrompt = true;
    std::string path;
    if (!GetMessageService().ChooseFile(request, path)) return FALSE;
    chosen = path;
    // This is the proposed stem, not the name picked: if the user types another name, only
    // `chosen` shows it.
    proposed = stem;
    return TRUE;
}

// ---------------------------------------------------------------- the range

void CShadingGraphDialog::ReadRangeSetup() {
    const std::string dorvik = DorvikPath();
    m_nRangeStart = ReadSetupInt("ShadingGraphStart", 1, dorvik);
    m_nRangeEnd = ReadSetupInt("ShadingGraphEnd", m_nPixels, dorvik);
    m_nDispRange = ReadSetupInt("ShadingGraphDispMode", 0, dorvik) ? 1 : 0;
    // Each end is checked alone first, then the pair. With N = 100, stored 30 and 200 become
    // 30..100, while stored 80 and 20 are both valid alone but reversed, so the range becomes
    // 1..100. Settings kept from a longer line are thus brought within the present one.
    if (m_nRangeStart < 1 || m_nRangeStart > m_nPixels) m_nRangeStart = 1;
    if (m_nRangeEnd < 1 || m_nRangeEnd > m_nPixels) m_nRangeEnd = m_nPixels;
    if (m_nRangeEnd < m_nRangeStart) {
        m_nRangeStart = 1;
        m_nRangeEnd = m_nPixels;
    }
}

void CShadingGraphDialog::SetUpGraphControls() {
    m_bShowR = m_bShowG = m_bShowB = 1;
    // The range has to be read before UpdateData, since m_nDispRange comes from the file and the
    // radio buttons are filled from it. ApplyRangeControls follows because it enables controls by
    // that same mode.
    ReadRangeSetup();
    UpdateData(FALSE);
    ApplyRangeControls();
}

void CShadingGraphDialog::WriteRangeSetup() const {
    const std::string dorvik = DorvikPath();
    WritePrivateProfileStringA("Setup", "ShadingGraphStart", std::to_string(m_nRangeStart).c_str(), dorvik.c_str());
    WritePrivateProfileStringA("Setup", "ShadingGraphEnd", std::to_string(m_nRangeEnd).c_str(), dorvik.c_str());
    WritePrivateProfileStringA("Setup", "ShadingGraphDispMode", std::to_string(m_nDispRange).c_str(),
                               dorvik.c_str());
}

// Turns the inclusive 1-based range into an index and a length: 11..30 gives first 10 and count
// 20. In whole-line mode the stored range is ignored but kept, so switching back to partial finds
// it again.
void CShadingGraphDialog::ShownRange(int& first, int& count) const {
    if (m_nDispRange == 1) {
        first = m_nRangeStart - 1;
        count = m_nRangeEnd - m_nRangeStart + 1;
    } else {
        first = 0;
        count = m_nPixels;
    }
}

void CShadingGraphDialog::SetRangeLabels() {
    const BOOL partial = m_nDispRange == 1;
    SetDlgItemInt(IDC_STATIC_START_DISP, static_cast<UINT>(partial ? m_nRangeStart : 1), FALSE);
    SetDlgItemInt(IDC_STATIC_END_DISP, static_cast<UINT>(partial ? m_nRangeEnd : m_nPixels), FALSE);
}

void CShadingGraphDialog::ApplyRangeControls() {
    // The spins have a window only once ExchangeGraphControls has attached them, hence the test
    // before each use.
    if (m_spinStart.m_hWnd) m_spinStart.SetRange32(1, m_nPixels);
    if (m_spinEnd.m_hWnd) m_spinEnd.SetRange32(1, m_nPixels);
    const BOOL partial = m_nDispRange == 1;
    for (UINT id : {IDC_EDIT_START_NUM, IDC_EDIT_END_NUM, IDC_SPIN_START_NUM, IDC_SPIN_END_NUM, IDC_BUTTON_LEFT,
                    IDC_BUTTON_MIDLE, IDC_BUTTON_RIGHT})
        EnableControl(id, partial);
    SetRangeLabels();
}

// Edits to members, or members to edits. Rejected text leaves the members alone and stays in the
// edit, so typing can go on; the next call with FALSE replaces it with the current values.
void CShadingGraphDialog::SyncRangeEdits(BOOL fromEdits) {
    if (fromEdits) {
        std::string startText;
        std::string endText;
        GetDlgItemText(IDC_EDIT_START_NUM, startText);
        GetDlgItemText(IDC_EDIT_END_NUM, endText);
        // Both texts must pass before either is stored. With a start of 11, typing 50 as the end
        // passes through "5", which is not above 11, so the range stays until the second digit
        // arrives. An empty text must not reach std::stoi, which throws on it.
        if (IsNumberInRange(startText, 1, m_nPixels) && IsNumberInRange(endText, 1, m_nPixels)) {
            const int start = startText.empty() ? m_nRangeStart : std::stoi(startText);
            const int end = endText.empty() ? m_nRangeEnd : std::stoi(endText);
            if (end > start) {
                m_nRangeStart = start;
                m_nRangeEnd = end;
            }
        }
        DrawGraph(m_nSide);
        UpdateRangeScrollBar();
    } else {
        // The values written are the members already: their change notice
        // has nothing left to store.
        m_bWritingEdits = 1;
        SetDlgItemInt(IDC_EDIT_START_NUM, static_cast<UINT>(m_nRangeStart), FALSE);
        SetDlgItemInt(IDC_EDIT_END_NUM, static_cast<UINT>(m_nRangeEnd), FALSE);
        m_bWritingEdits = 0;
        if (m_spinStart.m_hWnd) m_spinStart.SetPos(m_nRangeStart);
        if (m_spinEnd.m_hWnd) m_spinEnd.SetPos(m_nRangeEnd);
    }
    SetRangeLabels();
}

// Shows the bar only when there is something to scroll. A range covering the whole line hides it,
// and in whole-line mode m_bScrollBarForPartialOnly decides whether a stored partial range still
// shows it.
void CShadingGraphDialog::UpdateRangeScrollBar() {
    if (!m_bReady) return;
    auto* bar = static_cast<CScrollBar*>(GetDlgItem(IDC_SCROLLBAR));
    if (!bar) return;
    int first = 0;
    int count = 0;
    ShownRange(first, count);
    const bool whole = m_nRangeStart == 1 && m_nRangeEnd == m_nPixels;
    // A range spun empty has no page to scroll.
    const bool shown =
        !whole && m_nRangeEnd >= m_nRangeStart && (m_nDispRange == 1 || !m_bScrollBarForPartialOnly);
    bar->ShowWindow(shown ? SW_SHOW : SW_HIDE);
    if (!shown) return;
    SCROLLINFO scroll{};
    scroll.cbSize = sizeof scroll;
    scroll.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    scroll.nMin = 1;
    // Windows limits the position to nMax - nPage + 1. With N = 100 and range 11..30 the page is
    // 19 and nMax 99, so the last position is 81 and the range there is 81..100, ending exactly on
    // the last pixel.
    scroll.nMax = std::max(1, m_nPixels - 1);
    scroll.nPage = static_cast<UINT>(m_nRangeEnd - m_nRangeStart);
    scroll.nPos = m_nRangeStart;
    bar->SetScrollInfo(&scroll);
    bar->EnableWindow(m_nPixels - 1 > static_cast<int>(scroll.nPage) ? TRUE : FALSE);
}

// Common path of the three buttons. The members are limited first, because the bar, the edits and
// the graph all read them afterwards.
void CShadingGraphDialog::MoveRange(int start, int end) {
    m_nRangeStart = std::clamp(start, 1, m_nPixels);
    m_nRangeEnd = std::clamp(end, 1, m_nPixels);
    UpdateRangeScrollBar();
    SyncRangeEdits(FALSE);
    DrawGraph(m_nSide);
}

// Keeps the span and puts the start at 1: 11..30 has span 19 and becomes 1..20.
void CShadingGraphDialog::OnButtonLeft() {
    if (m_nDispRange != 1) return;
    const int span = m_nRangeEnd - m_nRangeStart;
    MoveRange(1, span + 1);
}

void CShadingGraphDialog::OnButtonMidle() {
    if (m_nDispRange != 1) return;
    const int span = m_nRangeEnd - m_nRangeStart;
    // Centres the range with whole-number halves: N = 100 and span 19 give 50 - 9 = 41, so the
    // range becomes 41..60.
    const int start = m_nPixels / 2 - span / 2;
    MoveRange(start, start + span);
}

void CShadingGraphDialog::OnButtonRight() {
    if (m_nDispRange != 1) return;
    const int span = m_nRangeEnd - m_nRangeStart;
    // The end goes to N and the start follows by the span: with N = 100, 11..30 becomes 81..100.
    MoveRange(m_nPixels - span, m_nPixels);
}

void CShadingGraphDialog::OnDeltaposSpinStartNum(NMHDR* header, LRESULT* result) {
    const auto* updown = reinterpret_cast<const NMUPDOWN*>(header);
    *result = 0;
    // Takes over valid typed numbers first, so the step is added to what the edit shows.
    SyncRangeEdits(TRUE);
    // The start is limited to 1..N but not to the end, so it can be spun past it. ShownRange then
    // reports a count of zero or less: start 31 with end 30 gives 0. SyncRangeEdits does not undo
    // this, as it stores only an end above the start.
    m_nRangeStart = std::clamp(m_nRangeStart + updown->iDelta, 1, m_nPixels);
    SyncRangeEdits(FALSE);
    UpdateRangeScrollBar();
    DrawGraph(m_nSide);
}

void CShadingGraphDialog::OnDeltaposSpinEndNum(NMHDR* header, LRESULT* result) {
    const auto* updown = reinterpret_cast<const NMUPDOWN*>(header);
    *result = 0;
    SyncRangeEdits(TRUE);
    // As with the start, only 1..N limits the end, so it may fall below the start and leave an
    // empty range.
    m_nRangeEnd = std::clamp(m_nRangeEnd + updown->iDelta, 1, m_nPixels);
    SyncRangeEdits(FALSE);
    UpdateRangeScrollBar();
    DrawGraph(m_nSide);
}

void CShadingGraphDialog::OnChangeEditNum() {
    // Writing an edit raises its change notice at once. Without the flag, going from 41..60 to
    // 11..30 would first show 11 beside the old 60; that pair is valid, so 60 would be stored as
    // the end and then written back.
    if (m_bWritingEdits || !m_bReady) return;
    SyncRangeEdits(TRUE);
}

void CShadingGraphDialog::OnKillfocusEditNum() {
    if (!m_bReady) return;
    // Leaving an edit puts the members' values back, which removes text that was empty or
    // rejected.
    SyncRangeEdits(FALSE);
}

void CShadingGraphDialog::OnHScroll(UINT sbCode, UINT pos, CScrollBar* scrollBar) {
    if (!m_bReady || !scrollBar || scrollBar->GetDlgCtrlID() != static_cast<int>(IDC_SCROLLBAR)) return;
    // Scrolling moves the range without changing its length, so the span limits how far the start
    // can go. A range spun empty is not scrolled.
    const int span = m_nRangeEnd - m_nRangeStart;
    if (span < 0) return;
    int p = scrollBar->GetScrollPos();
    switch (sbCode) {
    case SB_LINELEFT:
        if (p - 1 >= 1) p -= 1;
        break;
    case SB_LINERIGHT:
        if (p + 1 <= m_nPixels) p += 1;
        break;
    case SB_PAGELEFT:
        if (p - 5 >= 1) p -= 10;
        break;
    case SB_PAGERIGHT:
        if (p + 5 <= m_nPixels) p += 10;
        break;
    case SB_THUMBPOSITION: p = static_cast<int>(pos); break;
    default: return;  // dragging alone changes nothing
    }
    // The bar keeps its position within its range: the page ends at N.
    p = std::clamp(p, 1, std::max(1, m_nPixels - span));
    // The position set here is already limited to 1..N - span. With N = 100 and span 19, a step
    // right from 81 is brought back to 81, equals the start and ends without a redraw.
    scrollBar->SetScrollPos(p);
    UpdateData(TRUE);
    if (p == m_nRangeStart) return;
    const int difference = p - m_nRangeStart;
    // One difference is added to both ends, which keeps the span: moving the bar from 11 to 21
    // turns 11..30 into 21..40.
    m_nRangeStart += difference;
    m_nRangeEnd += difference;
    SyncRangeEdits(FALSE);
    DrawGraph(m_nSide);
}

void CShadingGraphDialog::OnCheckR() {
    // Reads just this box, so the other exchanged members keep their values.
    m_bShowR = IsDlgButtonChecked(IDC_CHECK_R) == BST_CHECKED;
    DrawGraph(m_nSide);
}

void CShadingGraphDialog::OnCheckG() {
    m_bShowG = IsDlgButtonChecked(IDC_CHECK_G) == BST_CHECKED;
    DrawGraph(m_nSide);
}

void CShadingGraphDialog::OnCheckB() {
    m_bShowB = IsDlgButtonChecked(IDC_CHECK_B) == BST_CHECKED;
    DrawGraph(m_nSide);
}

// ---------------------------------------------------------------- drawing

void CShadingGraphDialog::PaintBackgroundAndRows(CDC& dc, long long width, long long height, int growX, int growY) {
    CRect background(0, 0, static_cast<int>(width), static_cast<int>(height));
    background.InflateRect(growX, growY);
    dc.FillSolidRect(&background, RGB(255, 255, 255));
    CPen grid(PS_DOT, 1, kGridColour);
    dc.SelectObject(&grid);
    for (long long k = 0; k < 10; ++k) {
        // Rows lie at tenths of the height, rounded to the nearest pixel by the added 500: height
        // 255 and k = 3 give 77000 / 1000 = 77 for 76.5.
        const int y = static_cast<int>((500 + k * height * 100) / 1000);
        dc.MoveTo(0, y);
        dc.LineTo(static_cast<int>(width), y);
    }
    dc.SelectObject(static_cast<CPen*>(nullptr));
}

void CShadingGraphDialog::PaintStepColumns(CDC& dc, long long width, long long height, long long points) {
    if (points <= 0 || width <= 0) return;
    // Spacing is in hundredths of a pixel. Width 500 with 1000 points starts at 50, then 250, then
    // 1250, so lines stand 12.5 pixels apart, 25 points each. The minimum of 1 matters: a spacing
    // of 0 would stay 0 under multiplication and the loop would not end.
    long long spacing = std::max(1LL, width * 100 / points);
    while (spacing < 1000) spacing *= 5;
    CPen grid(PS_DOT, 1, kGridColour);
    dc.SelectObject(&grid);
    for (long long u = 0; u < width * 100; u += spacing) {
        dc.MoveTo(static_cast<int>(u / 100), 0);
        dc.LineTo(static_cast<int>(u / 100), static_cast<int>(height));
    }
    dc.SelectObject(static_cast<CPen*>(nullptr));
}

void CShadingGraphDialog::PaintPointColumns(CDC& dc, long long width, long long height, long long points) {
    if (points <= 0 || width <= 0) return;
    long long step = 100;
    for (long long s = 1; s <= 100; ++s) {
        // Works in hundredths of a pixel, with 50 for rounding. Width 500 and 1000 points give
        // exactly 2000 at s = 39, which is not enough, and 2050 at s = 40, so a line is drawn
        // every 40 points.
        if (s * width * 100 / points + 50 > 2000) {
            step = s;
            break;
        }
    }
    CPen grid(PS_DOT, 1, kGridColour);
    dc.SelectObject(&grid);
    for (long long m = 0; m < points; m += step) {
        const int x = static_cast<int>((m * width * 100 / points + 50) / 100);
        dc.MoveTo(x, 0);
        dc.LineTo(x, static_cast<int>(height));
    }
    dc.SelectObject(static_cast<CPen*>(nullptr));
}

void CShadingGraphDialog::PaintHorizontalLine(CDC& dc, long long width, int y, COLORREF colour) {
    CPen pen(PS_SOLID, 1, colour);
    dc.SelectObject(&pen);
    dc.MoveTo(0, y);
    dc.LineTo(static_cast<int>(width), y);
    dc.SelectObject(static_cast<CPen*>(nullptr));
}

void CShadingGraphDialog::PaintCurves(CDC& dc, const std::array<bool, 3>& draw,
                                      const std::array<COLORREF, 3>& colours, int count) {
    for (size_t colour = 0; colour < 3; ++colour) {
        if (!draw[colour] || count <= 0) continue;
        CPen pen(PS_SOLID, 1, colours[colour]);
        dc.SelectObject(&pen);
        // Polyline reads `count` points, so each colour to be drawn must already have at least
        // that many in m_points.
        dc.Polyline(m_points[colour].data(), count);
        dc.SelectObject(static_cast<CPen*>(nullptr));
    }
}

// ---------------------------------------------------------------- sizing

void CShadingGraphDialog::OnPaint() {
    if (!m_bReady || m_bPainting) return;
    // Stops a paint message that arrives while this DrawGraph is still running from starting
    // another one.
    m_bPainting = 1;
    DrawGraph(m_nSide);
    m_bPainting = 0;
}

void CShadingGraphDialog::NoteLayout(std::initializer_list<UINT> corner, std::initializer_list<UINT> bottom) {
    CRect client;
    GetClientRect(&client);
    CRect window;
    GetWindowRect(&window);
    m_layout.clientWidth = client.Width();
    m_layout.clientHeight = client.Height();
    m_layout.windowWidth = window.Width();
    m_layout.windowHeight = window.Height();
    m_layout.corner.assign(corner);
    m_layout.bottom.assign(bottom);
    m_layout.controls.clear();
    for (const DialogControl& row : GetTemplate().controls) {
        if (CWnd* control = GetDlgItem(static_cast<int>(row.id))) {
            CRect rect;
            control->GetWindowRect(&rect);
            // MoveWindow takes positions relative to the dialog's client area, so the screen
            // rectangle is converted before it is stored.
            ScreenToClient(&rect);
            m_layout.controls.emplace_back(row.id, rect);
        }
    }
}

void CShadingGraphDialog::OnSize(UINT, int cx, int cy) {
    if (!m_bReady || m_layout.controls.empty()) return;
    // Differences are taken from the opening size, not from the last size, so rounding does not
    // add up over many resizes and returning to the opening size restores the opening positions.
    const int dx = cx - m_layout.clientWidth;
    const int dy = cy - m_layout.clientHeight;
    auto listed = [](const std::vector<UINT>& ids, UINT id) {
        return std::find(ids.begin(), ids.end(), id) != ids.end();
    };
    CRect graph;
    for (const auto& [id, rect] : m_layout.controls)
        if (id == IDC_STATIC_FOCUS_DISP) graph = rect;
    // Worked out before the main loop because the level labels need the new frame wherever they
    // stand in the template. Each side keeps at least one pixel.
    CRect grown = graph;
    grown.right = std::max(graph.left + 1, graph.right + dx);
    grown.bottom = std::max(graph.top + 1, graph.bottom + dy);
    for (const auto& [id, rect] : m_layout.controls) {
        CWnd* control = GetDlgItem(static_cast<int>(id));
        if (!control) continue;
        CRect placed = rect;
        if (id == IDC_STATIC_FOCUS_DISP) {
            placed = grown;
        } else if (id == IDC_SCROLLBAR) {
            placed.OffsetRect(0, dy);
            placed.right = std::max(placed.left + 1, rect.right + dx);
        } else if (std::find(std::begin(kLevelLabels), std::end(kLevelLabels), id) != std::end(kLevelLabels)) {
            const int height = rect.Height();
            // The labels follow the frame: for a frame from 20 to 220 and a label 12 high, the
            // tops are 20, 114 and 208.
            int top = grown.top;
            if (id == IDC_STATIC_LEVEL_50) top = (grown.top + grown.bottom) / 2 - height / 2;
            if (id == IDC_STATIC_LEVEL_0) top = grown.bottom - height;
            placed.OffsetRect(0, top - rect.top);
        } else if (listed(m_layout.corner, id)) {
            placed.OffsetRect(dx, dy);
        } else if (listed(m_layout.bottom, id)) {
            placed.OffsetRect(0, dy);
        } else {
            // A control in neither list keeps its place by the top-left corner.
            continue;
        }
        control->MoveWindow(&placed);
    }
    Invalidate();
    DrawGraph(m_nSide);
}

void CShadingGraphDialog::OnGetMinMaxInfo(MINMAXINFO* info) {
    // This message can arrive before NoteLayout has run; the width is then still 0 and the
    // system's own minimum stays.
    if (m_layout.windowWidth > 0) info->ptMinTrackSize = {m_layout.windowWidth, m_layout.windowHeight};
}
