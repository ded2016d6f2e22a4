/*
 * Reads the front and back shading lines from the scanner, draws one side as colour curves and
 * saves both sides to a CSV file. Get Data goes through ReadShadingPlanes, which runs a new
 * shading first when the correction box is ticked, then asks the scanner for the resolution,
 * slices the two buffers to match and fills them. DrawGraph and WriteSensorLineFile work from
 * those same buffers, so PointPlanes has to set the line length and plane pointers before either
 * uses them. The wait for a shading run pumps window messages, and m_bReading keeps a second read
 * or a close from starting meanwhile.
 */
#include "shading/CUDlgShadingChecker_3318R.h"

#include <algorithm>
#include <iterator>
#include <memory>

#include "device/commands/CommandConventions.h"
#include "device/commands/DeviceSession.h"
#include "device/commands/FlashCommands.h"
#include "device/commands/OperationCommands.h"
#include "device/commands/SensorReadCommands.h"
#include "device/model/CScannerStatus.h"
#include "imaging/SensorLineCsv.h"
#include "platform/PrivateProfile.h"
#include "platform/ui/DataExchange.h"
#include "resources/StringIds.h"
#include "shading/ShadingResource.h"

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr BYTE kShadingOperation = 0x85;
// The shading run is polled once a second: it must be taken within
// kPollsToStart polls and end within kPollsToFinish.
constexpr DWORD kPollPauseMs = 1000;
constexpr int kPollsToStart = 30;
constexpr int kPollsToFinish = 15 * 60;
// Compared with the first status byte once the scanner is idle. This end value gets a stop message
// of its own instead of a lookup in the error table.
constexpr BYTE kEndCancelled = 10;
// Input and paint only while waiting: nothing the program posts itself.
constexpr UINT kLastPumpedMessage = 0x380;

}  // namespace

const DialogTemplate CUDlgShadingChecker_3318R::kTemplate = {
    "IDD_DLG_SHADING_CHECKER_3318R", IDD_DLG_SHADING_CHECKER_3318R, 470, 256, "Shading checker",
    {"MS Shell Dlg", 8},
    {
        {IDC_RADIO_FRONT, DlgCtl::RadioButton, "Front", 8, 6, 36, 10, WS_GROUP | WS_TABSTOP},
        {IDC_RADIO_BACK, DlgCtl::RadioButton, "Back", 46, 6, 36, 10},
        {IDC_CHECK_SHADING_CORRECTION, DlgCtl::CheckBox, "Shading Correction", 100, 6, 84, 10, WS_GROUP | WS_TABSTOP},
        {IDC_RADIO_300DPI2, DlgCtl::RadioButton, "300dpi", 190, 6, 40, 10, WS_GROUP | WS_TABSTOP},
        {IDC_RADIO_600DPI2, DlgCtl::RadioButton, "600dpi", 232, 6, 40, 10},
        {IDC_RADIO1, DlgCtl::RadioButton, "Full Display", 8, 22, 58, 10, WS_GROUP | WS_TABSTOP},
        {IDC_RADIO2, DlgCtl::RadioButton, "Partial Display", 68, 22, 64, 10},
        {IDC_EDIT_START_NUM, DlgCtl::Edit, "", 134, 21, 32, 12, ES_NUMBER | WS_TABSTOP},
        {IDC_SPIN_START_NUM, DlgCtl::Spin, "", 166, 21, 10, 12},
        {IDC_STATIC_RANGE, DlgCtl::Static, "-", 178, 23, 8, 8, SS_CENTER},
        {IDC_EDIT_END_NUM, DlgCtl::Edit, "", 188, 21, 32, 12, ES_NUMBER | WS_TABSTOP},
        {IDC_SPIN_END_NUM, DlgCtl::Spin, "", 220, 21, 10, 12},
        {IDC_BUTTON_LEFT, DlgCtl::PushButton, "<-", 236, 20, 18, 14, WS_TABSTOP},
        {IDC_BUTTON_MIDLE, DlgCtl::PushButton, "-", 256, 20, 18, 14, WS_TABSTOP},
        {IDC_BUTTON_RIGHT, DlgCtl::PushButton, "->", 276, 20, 18, 14, WS_TABSTOP},
        {IDC_CHECK_R, DlgCtl::CheckBox, "R", 340, 22, 24, 10, WS_GROUP | WS_TABSTOP},
        {IDC_CHECK_G, DlgCtl::CheckBox, "G", 366, 22, 24, 10, WS_TABSTOP},
        {IDC_CHECK_B, DlgCtl::CheckBox, "B", 392, 22, 24, 10, WS_TABSTOP},
        {IDC_STATIC_LEVEL_100, DlgCtl::Static, "255", 2, 40, 30, 8, SS_RIGHT},
        {IDC_STATIC_LEVEL_50, DlgCtl::Static, "127", 2, 121, 30, 8, SS_RIGHT},
        {IDC_STATIC_LEVEL_0, DlgCtl::Static, "0", 2, 202, 30, 8, SS_RIGHT},
        {IDC_STATIC_FOCUS_DISP, DlgCtl::Static, "", 34, 40, 428, 170, SS_SUNKEN},
        {IDC_SCROLLBAR, DlgCtl::ScrollBar, "", 34, 212, 428, 10, SBS_HORZ},
        {IDC_STATIC_START_DISP, DlgCtl::Static, "1", 34, 224, 40, 8},
        {IDC_STATIC_END_DISP, DlgCtl::Static, "5400", 422, 224, 40, 8, SS_RIGHT},
        {IDC_BUTTON_GET, DlgCtl::PushButton, "Get Data", 334, 236, 40, 14, WS_TABSTOP},
        {IDC_BUTTON_SAVE, DlgCtl::PushButton, "Save(&A)", 378, 236, 40, 14, WS_TABSTOP},
        {IDCANCEL, DlgCtl::PushButton, "Close", 422, 236, 40, 14, WS_TABSTOP},
    },
    WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | WS_THICKFRAME};

// The language file's section of this dialog: title and font first, then
// one row per control, each keyed by the control id's own name.
#define ROW(id) _res_def{id, "IDD_DLG_SHADING_CHECKER_3318R", #id}
// OnInitDialog takes rows 0 and 1 by index and loops over the rest, so the row of a new control
// belongs after the first two.
const _res_def CUDlgShadingChecker_3318R::kTexts[] = {
    _res_def{0, "IDD_DLG_SHADING_CHECKER_3318R", "ID_TITLE"},
    _res_def{0, "IDD_DLG_SHADING_CHECKER_3318R", "ID_FONT"},
    ROW(IDC_RADIO_FRONT), ROW(IDC_RADIO_BACK), ROW(IDC_CHECK_SHADING_CORRECTION), ROW(IDC_RADIO_300DPI2),
    ROW(IDC_RADIO_600DPI2), ROW(IDC_RADIO1), ROW(IDC_RADIO2), ROW(IDC_EDIT_START_NUM), ROW(IDC_SPIN_START_NUM),
    ROW(IDC_STATIC_RANGE), ROW(IDC_EDIT_END_NUM), ROW(IDC_SPIN_END_NUM), ROW(IDC_BUTTON_LEFT), ROW(IDC_BUTTON_MIDLE),
    ROW(IDC_BUTTON_RIGHT), ROW(IDC_CHECK_R), ROW(IDC_CHECK_G), ROW(IDC_CHECK_B), ROW(IDC_STATIC_LEVEL_100),
    ROW(IDC_STATIC_LEVEL_50), ROW(IDC_STATIC_LEVEL_0), ROW(IDC_STATIC_FOCUS_DISP), ROW(IDC_SCROLLBAR),
    ROW(IDC_STATIC_START_DISP), ROW(IDC_STATIC_END_DISP), ROW(IDC_BUTTON_SAVE), ROW(IDC_BUTTON_GET), ROW(IDCANCEL),
};
#undef ROW
const int CUDlgShadingChecker_3318R::kTextCount = static_cast<int>(std::size(kTexts));

const MessageMap<CUDlgShadingChecker_3318R> CUDlgShadingChecker_3318R::kMessages = {
    {
        ON_BN_CLICKED(IDC_BUTTON_GET, &CUDlgShadingChecker_3318R::OnButtonGet),
        ON_BN_CLICKED(IDC_BUTTON_SAVE, &CUDlgShadingChecker_3318R::OnButtonSave),
        ON_BN_CLICKED(IDC_CHECK_SHADING_CORRECTION, &CUDlgShadingChecker_3318R::OnCheckShadingCorrection),
        ON_BN_CLICKED(IDC_RADIO1, &CUDlgShadingChecker_3318R::OnRadioDisplay),
        ON_BN_CLICKED(IDC_RADIO2, &CUDlgShadingChecker_3318R::OnRadioDisplay),
        ON_BN_CLICKED(IDC_RADIO_FRONT, &CUDlgShadingChecker_3318R::OnRadioDisplay),
        ON_BN_CLICKED(IDC_RADIO_BACK, &CUDlgShadingChecker_3318R::OnRadioDisplay),
        ON_BN_CLICKED(IDC_RADIO_300DPI2, &CUDlgShadingChecker_3318R::OnRadioResolution),
        ON_BN_CLICKED(IDC_RADIO_600DPI2, &CUDlgShadingChecker_3318R::OnRadioResolution),
    },
    &CShadingGraphDialog::kRangeMessages};
const MessageMapBase* CUDlgShadingChecker_3318R::GetMessageMap() const { return &kMessages; }

// Slicing the buffers here gives m_nPixels and the plane pointers usable values from the start:
// resolution index 1, so 5184 pixels a plane.
CUDlgShadingChecker_3318R::CUDlgShadingChecker_3318R(CWnd* parent) : CShadingGraphDialog(kTemplate, parent) {
    m_bScrollBarForPartialOnly = 1;
    PointPlanes(m_nResolution);
}

// Lays four equal planes end to end over each side's fixed buffer; no byte is moved. At index 0
// green starts at offset 2592, blue at 5184 and the fourth plane at 7776. At index 1 the offsets
// are 5184, 10368 and 15552, and the last plane ends exactly at kBufferBytes, 20736.
void CUDlgShadingChecker_3318R::PointPlanes(int resolution) {
    m_nPlaneResolution = resolution ? 1 : 0;
    m_nPixels = m_nPlaneResolution ? kPixels600 : kPixels300;
    for (size_t k = 0; k < 4; ++k) {
        m_pFrontPlane[k] = m_front.data() + k * static_cast<size_t>(m_nPixels);
        m_pBackPlane[k] = m_back.data() + k * static_cast<size_t>(m_nPixels);
    }
}

void CUDlgShadingChecker_3318R::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    ExchangeGraphControls(dx);
    CResIni& ini = AppIni();
    ini.DDX_Radio(dx, IDC_RADIO_300DPI2, m_nResolution);
    ini.DDX_Check(dx, IDC_CHECK_SHADING_CORRECTION, m_bShadingCorrection);
}

BOOL CUDlgShadingChecker_3318R::OnInitDialog() {
    CDialog::OnInitDialog();
    CResIni& ini = AppIni();
    const int fontFlag = ini.GetDlgFont(kTexts[1], &m_font);
    ini.SetDlgMain(kTexts[0], &m_font, fontFlag, this);
    for (int i = 2; i < kTextCount; ++i) ini.SetDlgCtrl(kTexts[i], &m_font, fontFlag, this);

    // OnDestroy sets the plane pointers to null, so they are set again each time the window is
    // made.
    PointPlanes(m_nResolution);
    SetUpGraphControls();
    m_adjust.m_pInfo = m_pScanner;
    if (m_pScanner) m_adjust.Read();  // the marks stay at the nominal centre when it fails
    NoteLayout({IDCANCEL, IDC_BUTTON_SAVE, IDC_BUTTON_GET, IDC_STATIC_END_DISP}, {IDC_STATIC_START_DISP});
    // The resolution is a choice for a shading run only, so the two radios start disabled and
    // follow the correction box in OnCheckShadingCorrection.
    EnableControl(IDC_RADIO_300DPI2, FALSE);
    EnableControl(IDC_RADIO_600DPI2, FALSE);
    // Until this is set DrawGraph returns at once, because the controls and the range are not
    // ready for it.
    m_bReady = 1;
    UpdateRangeScrollBar();
    UpdateControls(FALSE);
    return TRUE;
}

// m_bReady goes first, so a draw that arrives during the teardown returns before it looks for the
// graph control or the planes.
void CUDlgShadingChecker_3318R::OnDestroy() {
    m_bReady = 0;
    CDialog::OnDestroy();
    m_pFrontPlane.fill(nullptr);
    m_pBackPlane.fill(nullptr);
}

// TRUE takes the members from the controls, FALSE writes the members out to them. Code that has
// just changed the range or the resolution itself must pass FALSE, as TRUE would overwrite the new
// values with what the controls still show.
void CUDlgShadingChecker_3318R::UpdateControls(BOOL fromControls) {
    UpdateData(fromControls);
    SyncRangeEdits(fromControls);
    ApplyRangeControls();
    UpdateRangeScrollBar();
}

// ---------------------------------------------------------------- reading

namespace {

// Waits for the scanner's shading run to end: the lines it holds before
// then are those of the previous shading. TRUE when the run finished well;
// otherwise the reason has been shown (the command layer's own for a
// status read that failed).
BOOL WaitForShadingRun(CScannerInfo* scanner) {
    CResIni& ini = AppIni();
    // Set at the first busy state and not cleared again. It tells an idle scanner that has not
    // begun from one that has finished, and it selects the time limit and the message of a
    // timeout.
    bool taken = false;
    for (int polls = 0;; ++polls) {
        // Lets the window repaint and take input between polls. Clicks get through as well, which
        // is why OnButtonGet and OnCancel test m_bReading.
        PumpMessagesUpTo(kLastPumpedMessage);
        CScannerStatus status(scanner);
        if (!status.Read(FALSE, FALSE)) return FALSE;
        const BYTE end = status.statusBytes[0];
        // Only a busy state shows the run taken: a scanner that has run
        // nothing since power-on reads value 0 while idle.
        if (status.scannerState != 0) taken = true;
        // Must come before the general test for a non-zero end below, which the value 10 would
        // pass too.
        if (status.scannerState == 0 && end == kEndCancelled) {
            AfxMessageBox(ini.LoadStringEX(IDS_ERR_SCANSTOP), MB_OK);
            return FALSE;
        }
        if (status.scannerState == 0 && end != 0) {
            // The row is used only when its code equals the end value and its code text is not
            // empty; otherwise the general failure message is shown.
            const ErrorTableRow& row = status.FindErrorEntry();
            const bool known = row.code == end && row.codeText[0] != '\0';
            AfxMessageBox(known ? ini.LoadStringEX(row.messageId) + " " + ini.LoadStringEX(row.remedyId)
                                : ini.LoadStringEX(IDS_ADJUST_FAILED),
                          MB_OK | MB_ICONSTOP);
            return FALSE;
        }
        // The end value is 0 here, since the idle cases with another value have returned above.
        // Without the test of taken, an idle scanner that has not begun the run could pass for a
        // finished one.
        if (status.scannerState == 0 && taken && status.statusWord == 1) return TRUE;
        // Both limits count from the first poll. A run not seen busy is given up at the 30th
        // status read, when polls is 29; once it has been seen busy, the limit is the 900th read
        // in all, not 900 more.
        const int limit = taken ? kPollsToFinish : kPollsToStart;
        if (polls + 1 >= limit) {
            AfxMessageBox(ini.LoadStringEX(taken ? IDS_ADJUST_TIMED_OUT : IDS_ADJUST_NOT_STARTED),
                          MB_OK | MB_ICONSTOP);
            return FALSE;
        }
        CommandPause(kPollPauseMs);
    }
}

}  // namespace

// Leaves the drawing to OnButtonGet. Each failure after the switch to maintenance mode ends the
// device session before FALSE is returned.
BOOL CUDlgShadingChecker_3318R::ReadShadingPlanes() {
    if (!m_pScanner) return FALSE;
    const BYTE host = m_pScanner->hostAdapterId;
    const BYTE target = m_pScanner->targetId;
    m_pScanner->EnterMaintenanceMode();
    // Brings in the correction box and the resolution radio, which decide what follows. The run is
    // started with the radio's index plus one: 0 is sent as 1, and 1 as 2.
    UpdateControls(TRUE);
    // The lines are read only once the run has measured them.
    if (m_bShadingCorrection &&
        (!StartShadingRun1(host, target, kShadingOperation, static_cast<BYTE>(m_nResolution + 1)) ||
         !WaitForShadingRun(m_pScanner))) {
        EndDeviceSession();
        UpdateData(FALSE);
        return FALSE;
    }
    // The scanner is asked because, without a run started here, its lines may have been measured
    // at either resolution. Any non-zero answer counts as 600 dpi.
    BYTE resolution = 0;
    if (!GetShadingResolution(host, target, &resolution)) {
        EndDeviceSession();
        UpdateData(FALSE);
        return FALSE;
    }
    // The answer replaces the radio's choice, and the planes are sliced to it before the reads
    // fill the buffers.
    m_nResolution = resolution ? 1 : 0;
    PointPlanes(m_nResolution);
    if (!ReadShadingPlane(host, target, m_front.data(), resolution ? 1 : 0, 0) ||
        !ReadShadingPlane(host, target, m_back.data(), resolution ? 1 : 0, 1)) {
        EndDeviceSession();
        return FALSE;
    }
    m_bPlanesRead = 1;
    // The range is counted from 1, so the full display is 1 to 2592 or 1 to 5184.
    if (m_nDispRange == 0) {
        m_nRangeStart = 1;
        m_nRangeEnd = m_nPixels;
    } else {
        // A partial range from the other resolution may lie beyond this line.
        if (m_nRangeStart > m_nPixels) m_nRangeStart = 1;
        // A range of 2000 to 4000 chosen at 5184 pixels becomes 2000 to 2592 on the shorter line;
        // 3000 to 4000 becomes 1 to 2592, as its start is beyond the end too.
        if (m_nRangeEnd > m_nPixels) m_nRangeEnd = m_nPixels;
    }
    UpdateControls(FALSE);
    return TRUE;
}

// ---------------------------------------------------------------- the graph

void CUDlgShadingChecker_3318R::DocumentEdges(int side, int& left, int& right) const {
    const bool at600 = m_nPlaneResolution == 1;
    const double dpi = at600 ? 600.0 : 300.0;
    const double position =
        side == 0 ? m_adjust.values[ADJUST_VALUE_SET::FrontH] : m_adjust.values[ADJUST_VALUE_SET::BackH];
    // The factor 10 / 254 divides by 25.4, as for millimetres, and the added 0.5 makes the cast
    // round a positive result to the nearest pixel. A position of 1 at 600 dpi gives 23.62, so the
    // shift is 24.
    const int shift = static_cast<int>(dpi * position * 10 / 254 + 0.5);
    // The shift moves the two sides in opposite directions. With a shift of 24 at 600 dpi the
    // front centre is 2568, so its edges are 12 and 5124; the back centre is 2616, with edges 60
    // and 5172.
    const int centre = (at600 ? 2592 : 1296) + (side == 0 ? -shift : shift);
    const int half = at600 ? 2556 : 1278;
    left = centre - half;
    right = centre + half;
}

// Paints the background, the point columns, the document edges and the curves in that order, so
// the curves lie on top. Side 0 takes the front planes, any other value the back.
void CUDlgShadingChecker_3318R::DrawGraph(int side) {
    if (!m_bReady) return;
    CWnd* graph = GetDlgItem(IDC_STATIC_FOCUS_DISP);
    if (!graph) return;
    int first = 0;
    int count = 0;
    ShownRange(first, count);
    if (first < 0 || first >= m_nPixels) count = 0;
    // Keeps the indices used below inside the plane. With 2592 pixels, a first of 2500 and a count
    // of 200, the count becomes 92.
    count = std::clamp(count, 0, std::max(0, m_nPixels - first));
    CRect client;
    graph->GetClientRect(&client);
    const long long W = client.Width();
    const long long H = client.Height();
    const std::array<BYTE*, 4>& planes = side == 0 ? m_pFrontPlane : m_pBackPlane;
    const std::array<bool, 3> draw = {m_bShowR != 0, m_bShowG != 0, m_bShowB != 0};
    for (size_t colour = 0; colour < 3; ++colour) {
        std::vector<POINT>& points = m_points[colour];
        // The point arrays grow but are not shrunk here, so their size may exceed what is valid;
        // m_nPointCount holds the number in use.
        if (points.size() < static_cast<size_t>(count)) points.resize(static_cast<size_t>(count));
        if (!draw[colour] || !planes[colour]) continue;
        for (int k = 0; k < count; ++k) {
            // Byte 255 lands at the top, y 0, and byte 0 at the bottom, y H. In a graph 200 high,
            // byte 51 gives 200 - 200 * 51 / 255 = 160.
            const long long b = planes[colour][first + k];
            points[static_cast<size_t>(k)] = POINT{static_cast<LONG>(k * W / count), static_cast<LONG>(H - H * b / 255)};
        }
    }
    m_nPointCount = count;
    {
        // The device context lives only in this block, so it is given back before UpdateWindow is
        // called.
        CClientDC dc(graph);
        PaintBackgroundAndRows(dc, W, H, 1, 1);
        PaintPointColumns(dc, W, H, count);
        if (count > 0) {
            int edges[2] = {0, 0};
            DocumentEdges(side, edges[0], edges[1]);
            CPen pen(PS_SOLID, 1, RGB(0, 0, 0));
            dc.SelectObject(&pen);
            for (const int edge : edges) {
                // Adding half of count rounds to the nearest column, and the test of count above
                // keeps the division from meeting zero. With W 400, first 0 and count 5184, edge
                // 36 lies at 2.78 and is drawn at 3.
                const long long x = (W * (edge - first) + count / 2) / count;
                if (x < 0 || x > W) continue;
                dc.MoveTo(static_cast<int>(x), 0);
                dc.LineTo(static_cast<int>(x), static_cast<int>(H));
            }
            dc.SelectObject(static_cast<CPen*>(nullptr));
        }
        PaintCurves(dc, draw, {kRed, kGreen, kBlue}, count);
    }
    // UpdateWindow asks for an immediate paint, so it is left out while m_bPainting is set.
    if (!m_bPainting) UpdateWindow();
}

// ---------------------------------------------------------------- handlers

void CUDlgShadingChecker_3318R::OnButtonGet() {
    // A click taken by the wait's own message loop starts no second read.
    if (m_bReading) return;
    m_bReading = 1;
    const BOOL read = ReadShadingPlanes();
    m_bReading = 0;
    if (read) DrawGraph(m_nSide);
}

void CUDlgShadingChecker_3318R::OnCancel() {
    if (m_bReading) return;
    CShadingGraphDialog::OnCancel();
}

void CUDlgShadingChecker_3318R::OnCheckShadingCorrection() {
    UpdateData(TRUE);
    EnableControl(IDC_RADIO_300DPI2, m_bShadingCorrection);
    EnableControl(IDC_RADIO_600DPI2, m_bShadingCorrection);
    UpdateData(FALSE);
}

void CUDlgShadingChecker_3318R::OnRadioDisplay() {
    UpdateControls(TRUE);
    DrawGraph(m_nSide);
}

void CUDlgShadingChecker_3318R::OnRadioResolution() {
    const int before = m_nResolution;
    UpdateData(TRUE);
    if (m_nResolution == before) return;
    // Lines that were read keep the resolution they were read at: slicing
    // them at another plane length would mix colours and sides. Only an
    // empty view follows the radio.
    if (m_bPlanesRead) return;
    // The range goes back to the whole line, as one chosen at 5184 pixels could run past the end
    // at 2592.
    PointPlanes(m_nResolution);
    m_nRangeStart = 1;
    m_nRangeEnd = m_nPixels;
    UpdateControls(FALSE);
    DrawGraph(m_nSide);
}

// ---------------------------------------------------------------- saving

BOOL CUDlgShadingChecker_3318R::ChooseSaveFile(std::string& path) {
    std::string chosen;
    std::string proposed;
    if (!ChooseCheckerFile(m_strLastPath, chosen, proposed)) return FALSE;
    path = chosen;
    // Keeps the folder of the chosen file but the name that was proposed. If A002 was proposed and
    // the user saves as test.csv, A002 is remembered. When the choice is refused, the earlier
    // value stays.
    m_strLastPath = FolderOf(chosen) + proposed + ".csv";
    return TRUE;
}

BOOL CUDlgShadingChecker_3318R::WriteSensorLineFile(const std::string& path) {
    UpdateData(TRUE);
    auto lines = std::make_unique<SensorLines>();
    // Samples that the loop below does not reach hold 0.
    for (auto& line : *lines) line.fill(0);
    for (int i = 0; i < m_nPixels && i < kSensorLineSamples; ++i) {
        for (size_t colour = 0; colour < 3; ++colour) {
            (*lines)[colour * 2][static_cast<size_t>(i)] = m_pFrontPlane[colour] ? m_pFrontPlane[colour][i] : 0;
            (*lines)[colour * 2 + 1][static_cast<size_t>(i)] = m_pBackPlane[colour] ? m_pBackPlane[colour][i] : 0;
        }
    }
    SensorLineSettings settings;
    settings.pixels = m_nPixels;
    settings.focusMode = 0;  // three colours per row
    // The resolution of the lines held, not m_nResolution: after a read the radio may already
    // stand at the choice for the next run.
    settings.resolution = m_nPlaneResolution;
    settings.colorMode = 0;
    settings.shadingRevice = m_bSuffixFlag;
    // Saving works without a scanner too; the writer then gets model code 0 and an empty product
    // name.
    const int code = m_pScanner ? m_pScanner->modelCode : 0;
    const std::string product = m_pScanner ? std::string(m_pScanner->productName) : std::string();
    return WriteSensorLineCsv(path, *lines, settings, code, product);
}

void CUDlgShadingChecker_3318R::OnButtonSave() {
    std::string path;
    if (!ChooseSaveFile(path)) return;
    // The CIS focus view opens the remembered file: never one that failed.
    if (!WriteSensorLineFile(path)) return;
    WritePrivateProfileStringA("Setup", "CISFocusDataFile", path.c_str(), (DorvikPath()).c_str());
}
