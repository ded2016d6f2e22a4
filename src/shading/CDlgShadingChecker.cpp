/*
 * Shows a scanner's shading data as curves and checks it for dust. SetScanner must run before the
 * dialog opens, since the family it picks decides which of three data objects is read and how its
 * arrays are laid out. Each check reduces the coefficients and medians to the six channels of
 * m_dust, three for the front and three for the back, and the figures and curves come from there.
 * A change of side or display mode therefore only redraws, a change of resolution or colour checks
 * the kept buffers again, and Get Data reads anew.
 */
#include "shading/CDlgShadingChecker.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iterator>

#include "platform/PrivateProfile.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/MessageService.h"
#include "platform/ui/UrlService.h"
#include "resources/StringIds.h"
#include "shading/ShadingObjectKind.h"
#include "shading/ShadingResource.h"

namespace {

// The line length until OnInitDialog sets the one of the family, and the lasting one for the
// default family.
constexpr int kDefaultPixels = 5400;
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kGrey = RGB(0x80, 0x80, 0x80);

// The text is cut at 63 characters. A format with a single conversion simply ignores b.
std::string Format(const char* format, int a, int b = 0) {
    char text[64];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

}  // namespace

// The order of the radio buttons in a group gives the values the code compares with: display mode
// 0 is the data, 1 the median and 2 the dust, colour is 0 and grey 1, 300 dpi is 0 and 600 dpi 1.
// WS_GROUP starts each group, so moving a button or dropping the flag changes what a choice means.
const DialogTemplate CDlgShadingChecker::kTemplate = {
    "IDD_DLG_SHADING_CHECKER", IDD_DLG_SHADING_CHECKER, 470, 290, "Shading Checker", {"MS Shell Dlg", 8},
    {
        // What is shown: the data, the side, colour or grey, the resolution.
        {IDC_RADIO_DISP_MODE1, DlgCtl::RadioButton, "Shading Data", 8, 6, 58, 10, WS_GROUP | WS_TABSTOP},
        {IDC_RADIO_DISP_MODE2, DlgCtl::RadioButton, "Median", 68, 6, 40, 10},
        {IDC_RADIO_DISP_MODE3, DlgCtl::RadioButton, "Dust", 110, 6, 34, 10},
        {IDC_RADIO_FRONT, DlgCtl::RadioButton, "Front", 160, 6, 36, 10, WS_GROUP | WS_TABSTOP},
        {IDC_RADIO_BACK, DlgCtl::RadioButton, "Back", 198, 6, 36, 10},
        {IDC_RADIO_COLOR2, DlgCtl::RadioButton, "Color", 250, 6, 36, 10, WS_GROUP | WS_TABSTOP},
        {IDC_RADIO_GRAY, DlgCtl::RadioButton, "Gray", 288, 6, 36, 10},
        {IDC_RADIO_300DPI2, DlgCtl::RadioButton, "300dpi", 340, 6, 40, 10, WS_GROUP | WS_TABSTOP},
        {IDC_RADIO_600DPI2, DlgCtl::RadioButton, "600dpi", 382, 6, 40, 10},
        // The display range and the curves.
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
        // The graph.
        {IDC_STATIC_LEVEL_100, DlgCtl::Static, "1023", 2, 40, 30, 8, SS_RIGHT},
        {IDC_STATIC_LEVEL_50, DlgCtl::Static, "511", 2, 121, 30, 8, SS_RIGHT},
        {IDC_STATIC_LEVEL_0, DlgCtl::Static, "0", 2, 202, 30, 8, SS_RIGHT},
        {IDC_STATIC_FOCUS_DISP, DlgCtl::Static, "", 34, 40, 428, 170, SS_SUNKEN},
        {IDC_SCROLLBAR, DlgCtl::ScrollBar, "", 34, 212, 428, 10, SBS_HORZ},
        {IDC_STATIC_START_DISP, DlgCtl::Static, "1", 34, 224, 40, 8},
        {IDC_STATIC_END_DISP, DlgCtl::Static, "5400", 422, 224, 40, 8, SS_RIGHT},
        // What the check found on the side shown.
        {IDC_STATIC_MAX_DIFF_R_TITLE, DlgCtl::Static, "Max dust R:", 8, 238, 46, 8},
        {IDC_STATIC_MAX_DIFF_R, DlgCtl::Static, "", 56, 238, 70, 8},
        {IDC_STATIC_MAX_DIFF_G_TITLE, DlgCtl::Static, "Max dust G:", 8, 250, 46, 8},
        {IDC_STATIC_MAX_DIFF_G, DlgCtl::Static, "", 56, 250, 70, 8},
        {IDC_STATIC_MAX_DIFF_B_TITLE, DlgCtl::Static, "Max dust B:", 8, 262, 46, 8},
        {IDC_STATIC_MAX_DIFF_B, DlgCtl::Static, "", 56, 262, 70, 8},
        {IDC_STATIC_NUM_DIFF_R_TITLE, DlgCtl::Static, "Num dust R:", 132, 238, 46, 8},
        {IDC_STATIC_NUM_DIFF_R, DlgCtl::Static, "", 180, 238, 30, 8},
        {IDC_STATIC_NUM_DIFF_G_TITLE, DlgCtl::Static, "Num dust G:", 132, 250, 46, 8},
        {IDC_STATIC_NUM_DIFF_G, DlgCtl::Static, "", 180, 250, 30, 8},
        {IDC_STATIC_NUM_DIFF_B_TITLE, DlgCtl::Static, "Num dust B:", 132, 262, 46, 8},
        {IDC_STATIC_NUM_DIFF_B, DlgCtl::Static, "", 180, 262, 30, 8},
        {IDC_STATIC_MEDIAN_WIDTH__TITLE, DlgCtl::Static, "Median Width:", 220, 238, 52, 8},
        {IDC_STATIC_MEDIAN_WIDTH, DlgCtl::Static, "", 274, 238, 30, 8},
        {IDC_STATIC_THRESHOLD__TITLE, DlgCtl::Static, "Threshold:", 220, 250, 52, 8},
        {IDC_STATIC_THRESHOLD, DlgCtl::Static, "", 274, 250, 30, 8},
        {IDC_BUTTON_GET, DlgCtl::PushButton, "Get Data", 290, 268, 40, 14, WS_TABSTOP},
        {IDC_BUTTON_SAVE, DlgCtl::PushButton, "Save(&A)", 334, 268, 40, 14, WS_TABSTOP},
        {IDC_BUTTON_INFO, DlgCtl::PushButton, "Info", 378, 268, 40, 14, WS_TABSTOP},
        {IDCANCEL, DlgCtl::PushButton, "Close", 422, 268, 40, 14, WS_TABSTOP},
    },
    WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | WS_THICKFRAME};

// The language file's section of this dialog: title and font first, then
// one row per control, each keyed by the control id's own name.
#define ROW(id) _res_def{id, "IDD_DLG_SHADING_CHECKER", #id}
// OnInitDialog takes rows 0 and 1 by index and starts its loop over the controls at row 2, so
// these two must stay in front. The order of the other rows does not matter there.
const _res_def CDlgShadingChecker::kTexts[] = {
    _res_def{0, "IDD_DLG_SHADING_CHECKER", "ID_TITLE"},
    _res_def{0, "IDD_DLG_SHADING_CHECKER", "ID_FONT"},
    ROW(IDC_RADIO_DISP_MODE1), ROW(IDC_RADIO_DISP_MODE2), ROW(IDC_RADIO_DISP_MODE3), ROW(IDC_RADIO_FRONT),
    ROW(IDC_RADIO_BACK), ROW(IDC_RADIO_COLOR2), ROW(IDC_RADIO_GRAY), ROW(IDC_RADIO_300DPI2), ROW(IDC_RADIO_600DPI2),
    ROW(IDC_RADIO1), ROW(IDC_RADIO2), ROW(IDC_EDIT_START_NUM), ROW(IDC_SPIN_START_NUM), ROW(IDC_STATIC_RANGE),
    ROW(IDC_EDIT_END_NUM), ROW(IDC_SPIN_END_NUM), ROW(IDC_BUTTON_LEFT), ROW(IDC_BUTTON_MIDLE), ROW(IDC_BUTTON_RIGHT),
    ROW(IDC_CHECK_R), ROW(IDC_CHECK_G), ROW(IDC_CHECK_B), ROW(IDC_STATIC_LEVEL_100), ROW(IDC_STATIC_LEVEL_50),
    ROW(IDC_STATIC_LEVEL_0), ROW(IDC_STATIC_FOCUS_DISP), ROW(IDC_SCROLLBAR), ROW(IDC_STATIC_START_DISP),
    ROW(IDC_STATIC_END_DISP), ROW(IDC_STATIC_MAX_DIFF_R_TITLE), ROW(IDC_STATIC_MAX_DIFF_R),
    ROW(IDC_STATIC_MAX_DIFF_G_TITLE), ROW(IDC_STATIC_MAX_DIFF_G), ROW(IDC_STATIC_MAX_DIFF_B_TITLE),
    ROW(IDC_STATIC_MAX_DIFF_B), ROW(IDC_STATIC_NUM_DIFF_R_TITLE), ROW(IDC_STATIC_NUM_DIFF_R),
    ROW(IDC_STATIC_NUM_DIFF_G_TITLE), ROW(IDC_STATIC_NUM_DIFF_G), ROW(IDC_STATIC_NUM_DIFF_B_TITLE),
    ROW(IDC_STATIC_NUM_DIFF_B), ROW(IDC_STATIC_MEDIAN_WIDTH__TITLE), ROW(IDC_STATIC_MEDIAN_WIDTH),
    ROW(IDC_STATIC_THRESHOLD__TITLE), ROW(IDC_STATIC_THRESHOLD), ROW(IDC_BUTTON_GET), ROW(IDC_BUTTON_SAVE),
    ROW(IDC_BUTTON_INFO), ROW(IDCANCEL),
};
#undef ROW
const int CDlgShadingChecker::kTextCount = static_cast<int>(std::size(kTexts));

// The radio groups go to different handlers by the work they need: side, mode and range only
// redraw, while colour and resolution may need a new check. The map chains to the base dialog's
// kRangeMessages, so the range controls have no entries here.
const MessageMap<CDlgShadingChecker> CDlgShadingChecker::kMessages = {
    {
        ON_BN_CLICKED(IDC_BUTTON_GET, &CDlgShadingChecker::OnButtonGet),
        ON_BN_CLICKED(IDC_BUTTON_SAVE, &CDlgShadingChecker::OnButtonSave),
        ON_BN_CLICKED(IDC_BUTTON_INFO, &CDlgShadingChecker::OnButtonInfo),
        ON_BN_CLICKED(IDC_RADIO1, &CDlgShadingChecker::OnRadioDisplay),
        ON_BN_CLICKED(IDC_RADIO2, &CDlgShadingChecker::OnRadioDisplay),
        ON_BN_CLICKED(IDC_RADIO_FRONT, &CDlgShadingChecker::OnRadioDisplay),
        ON_BN_CLICKED(IDC_RADIO_BACK, &CDlgShadingChecker::OnRadioDisplay),
        ON_BN_CLICKED(IDC_RADIO_DISP_MODE1, &CDlgShadingChecker::OnRadioDisplay),
        ON_BN_CLICKED(IDC_RADIO_DISP_MODE2, &CDlgShadingChecker::OnRadioDisplay),
        ON_BN_CLICKED(IDC_RADIO_DISP_MODE3, &CDlgShadingChecker::OnRadioDisplay),
        ON_BN_CLICKED(IDC_RADIO_COLOR2, &CDlgShadingChecker::OnRadioColor),
        ON_BN_CLICKED(IDC_RADIO_GRAY, &CDlgShadingChecker::OnRadioColor),
        ON_BN_CLICKED(IDC_RADIO_300DPI2, &CDlgShadingChecker::OnRadioResolution),
        ON_BN_CLICKED(IDC_RADIO_600DPI2, &CDlgShadingChecker::OnRadioResolution),
    },
    &CShadingGraphDialog::kRangeMessages};
const MessageMapBase* CDlgShadingChecker::GetMessageMap() const { return &kMessages; }

CDlgShadingChecker::CDlgShadingChecker(CWnd* parent) : CShadingGraphDialog(kTemplate, parent) {
    m_nPixels = kDefaultPixels;
}

// The pointer is kept and read again by ReadDefaultFamily, so the scanner must live as long as the
// dialog reads data.
void CDlgShadingChecker::SetScanner(CScannerInfo* scanner) {
    m_pScanner = scanner;
    // The family is reset first, so a null or unsupported scanner does not keep the one of an
    // earlier call. OnInitDialog answers None with a message and closes.
    m_family = Family::None;
    if (!scanner) return;
    const BYTE code = scanner->modelCode;
    switch (ShadingObjectFor(*scanner)) {
    case ShadingObjectKind::ShadingData:
        m_family = Family::Default;
        m_shadingData.Init(scanner);
        break;
    case ShadingObjectKind::Code40:
        m_family = Family::Code40;
        m_shadingData40.Init(scanner);
        break;
    case ShadingObjectKind::Code42:
        // Codes 47-53 share the object but not the layout the check reads.
        if (code == 42 || code == 43) {
            m_family = Family::Code42;
            m_shadingData42.Init(scanner);
        }
        // Any other code of this kind leaves the family at None and its object uninitialised.
        break;
    default: break;
    }
}

void CDlgShadingChecker::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    ExchangeGraphControls(dx);
    CResIni& ini = AppIni();
    // Each group is exchanged through its first button, as an index counted from there.
    ini.DDX_Radio(dx, IDC_RADIO_DISP_MODE1, m_nDispMode);
    ini.DDX_Radio(dx, IDC_RADIO_300DPI2, m_nResolution);
    ini.DDX_Radio(dx, IDC_RADIO_COLOR2, m_nColor);
}

// The value at the top edge of the graph in the data and median modes; DrawGraph divides by it.
// UpdateControls writes the same limits as label texts, so both places must change together.
int CDlgShadingChecker::FullScale() const { return m_family == Family::Code42 ? 65535 : 1023; }

// ---------------------------------------------------------------- opening and closing

BOOL CDlgShadingChecker::OnInitDialog() {
    CDialog::OnInitDialog();
    CResIni& ini = AppIni();
    // The font comes first because the title and every control are set with it and with the flag
    // returned here.
    const int fontFlag = ini.GetDlgFont(kTexts[1], &m_font);
    ini.SetDlgMain(kTexts[0], &m_font, fontFlag, this);
    for (int i = 2; i < kTextCount; ++i) ini.SetDlgCtrl(kTexts[i], &m_font, fontFlag, this);

    // A model whose shading area has no layout here is never read: what a
    // wrong decoding would show as dust would mislead the technician.
    if (m_family == Family::None) {
        AfxMessageBox(ini.LoadStringEX(IDS_SHADING_CHECK_NO_LAYOUT), MB_OK | MB_ICONEXCLAMATION);
        // Returning here leaves m_bReady unset by this method, and nothing is read from the
        // scanner.
        EndDialog(IDCANCEL);
        return TRUE;
    }

    // The line length has to be settled before the range is set up and before the first check,
    // which takes m_nPixels as its limit. Each branch takes the 300 dpi length where the family
    // has a choice; OnRadioResolution changes it later.
    if (m_family == Family::Default)
        m_nPixels = kDefaultPixels;
    else if (m_family == Family::Code40)
        m_nPixels = static_cast<int>(m_shadingData40.CheckLineLength(0));
    else
        m_nPixels = static_cast<int>(CShadingDataCode42::kPixels300);
    SetUpGraphControls();
    NoteLayout({IDCANCEL, IDC_BUTTON_SAVE, IDC_BUTTON_INFO, IDC_BUTTON_GET, IDC_STATIC_END_DISP},
               {IDC_STATIC_START_DISP, IDC_STATIC_MAX_DIFF_R_TITLE, IDC_STATIC_MAX_DIFF_R, IDC_STATIC_MAX_DIFF_G_TITLE,
                IDC_STATIC_MAX_DIFF_G, IDC_STATIC_MAX_DIFF_B_TITLE, IDC_STATIC_MAX_DIFF_B, IDC_STATIC_NUM_DIFF_R_TITLE,
                IDC_STATIC_NUM_DIFF_R, IDC_STATIC_NUM_DIFF_G_TITLE, IDC_STATIC_NUM_DIFF_G,
                IDC_STATIC_NUM_DIFF_B_TITLE, IDC_STATIC_NUM_DIFF_B, IDC_STATIC_MEDIAN_WIDTH__TITLE,
                IDC_STATIC_MEDIAN_WIDTH, IDC_STATIC_THRESHOLD__TITLE, IDC_STATIC_THRESHOLD});
    // DrawGraph does nothing until this is set, so the graph cannot be drawn from half prepared
    // controls.
    m_bReady = 1;
    UpdateRangeScrollBar();

    // The default family has one line length, so the choice is hidden; OnRadioResolution returns
    // early for it as well.
    if (m_family == Family::Default) {
        ShowControl(IDC_RADIO_300DPI2, FALSE);
        ShowControl(IDC_RADIO_600DPI2, FALSE);
    }
    // A failed read of the default family does not stop the dialog: m_dust stays as it was, and
    // DrawGraph takes 0 for each value that is not there.
    ReadAndCheckFamily();
    // Grey exists for this family at 600 dpi only. The dialog opens at 300 dpi, so the buttons are
    // shown but disabled until OnRadioResolution enables them. The other families have no such
    // choice and hide them.
    if (m_family == Family::Code42) {
        EnableControl(IDC_RADIO_COLOR2, FALSE);
        EnableControl(IDC_RADIO_GRAY, FALSE);
    } else {
        ShowControl(IDC_RADIO_COLOR2, FALSE);
        ShowControl(IDC_RADIO_GRAY, FALSE);
    }
    UpdateControls(FALSE);
    DrawGraph(m_nSide);
    return TRUE;
}

void CDlgShadingChecker::OnDestroy() {
    // Cleared before the window goes, so that a late request to draw finds the dialog closed for
    // drawing.
    m_bReady = 0;
    CDialog::OnDestroy();
    // These two families keep their buffers while the dialog is open, for checks at another
    // resolution or colour. The default family frees its own after each use and needs nothing
    // here.
    if (m_family == Family::Code40) m_shadingData40.FreeBuffers();
    if (m_family == Family::Code42) m_shadingData42.FreeBuffers();
}

// ---------------------------------------------------------------- reading and checking

void CDlgShadingChecker::ReadCheckSettings() {
    // Each family has a section of its own. The settings are read with the data, at opening and on
    // Get Data, so an edited file takes effect without reopening the dialog; a change of
    // resolution or colour goes on with the values already held.
    const char* section = m_family == Family::Code40   ? "ShadingCheckT4412R"
                          : m_family == Family::Code42 ? "ShadingCheckT2279R"
                                                       : "ShadingCheck";
    const std::string dorvik = DorvikPath();
    // A negative width has no window: it counts as a window of one. A median
    // over more than a thousand pixels no longer follows the line's local
    // level, and a mistyped width of billions would ask for gigabytes of
    // windows and minutes of sorting.
    m_nMedianWidth = std::clamp(static_cast<int>(GetPrivateProfileIntA(section, "MedianWidth", 15, dorvik.c_str())),
                                0, kLargestMedianWidth);
    m_nThreshold = static_cast<int>(GetPrivateProfileIntA(section, "Threshold", 50, dorvik.c_str()));
}

// On TRUE the buffers stay filled and the caller must free them, as ReadAndCheck and OnButtonSave
// do. Without a scanner the packed reading is kept as it is.
BOOL CDlgShadingChecker::ReadDefaultFamily() {
    if (!m_shadingData.GetShadingDataForCheck()) return FALSE;
    if (!m_pScanner || UsesPackedShadingEncoding(m_pScanner->modelCode)) return TRUE;
    // The word encoding's models: decoded again from the image just read,
    // into cleared arrays so that nothing of the packed reading stays.
    for (int i = 0; i < static_cast<int>(CShadingData::kArrayCount); ++i) {
        std::span<WORD> array = m_shadingData.ArrayOf(i);
        std::fill(array.begin(), array.end(), WORD{0});
    }
    if (!m_shadingData.UnpackImageBE32()) {
        // A failed second decoding leaves the arrays partly filled, so they are released here and
        // the caller has nothing to free.
        m_shadingData.FreeBuffers();
        return FALSE;
    }
    return TRUE;
}

// The steps depend on each other: the settings give the median width, the read fills the arrays,
// the coefficients are computed from them and the medians from the coefficients. When the read
// fails, m_dust keeps the result of the check before.
BOOL CDlgShadingChecker::ReadAndCheck() {
    ReadCheckSettings();
    if (!ReadDefaultFamily()) return FALSE;
    m_shadingData.ComputeWhiteCoefficients();
    m_shadingData.FilterWhiteCoefficients(m_nPixels, m_nMedianWidth);
    ShadingDustInput coefficients;
    ShadingDustInput medians;
    for (int k = 0; k < kDustChannels; ++k) {
        // These are views into the data object's arrays, not copies, so they are valid only until
        // FreeBuffers.
        coefficients[static_cast<size_t>(k)] = m_shadingData.ArrayOf(CShadingData::CHECK_WORK + k);
        medians[static_cast<size_t>(k)] = m_shadingData.ArrayOf(CShadingData::CHECK_MEDIAN + k);
    }
    CheckWorkArrays(coefficients, medians);
    // Freed only after the check, whose results lie in vectors of m_dust and do not need these
    // arrays any more.
    m_shadingData.FreeBuffers();
    return TRUE;
}

// The buffers are left filled on purpose: CheckCode40 works on them again when the resolution
// changes, without another read.
BOOL CDlgShadingChecker::ReadCode40() {
    ReadCheckSettings();
    return m_shadingData40.GetShadingDataForCheck();
}

BOOL CDlgShadingChecker::ReadCode42() {
    ReadCheckSettings();
    return m_shadingData42.GetShadingDataForCheck();
}

void CDlgShadingChecker::CheckCode40() {
    CShadingDataCode40& data = m_shadingData40;
    data.ComputeWhiteCoefficients();
    data.FilterWhiteCoefficients(m_nMedianWidth);
    const int front = m_nResolution == 1 ? 2 : 0;
    ShadingDustInput coefficients;
    ShadingDustInput medians;
    for (int side = 0; side < 2; ++side) {
        for (int colour = 0; colour < 3; ++colour) {
            // The front's three channels come first: the back's second colour is 1 * 3 + 1 = 4.
            // UpdateControls and DrawGraph rely on this order when they start at 0 or 3.
            const size_t k = static_cast<size_t>(side * 3 + colour);
            coefficients[k] = data.ArrayOf(CShadingDataCode40::CheckCoefficientArray(front + side, colour));
            medians[k] = data.ArrayOf(CShadingDataCode40::CheckMedianArray(front + side, colour));
        }
    }
    CheckWorkArrays(coefficients, medians);
}

void CDlgShadingChecker::CheckCode42() {
    CShadingDataCode42& data = m_shadingData42;
    data.ComputeWhiteCoefficients();
    data.FilterWhiteCoefficients(m_nMedianWidth);
    // The resolution is tested first because grey counts at 600 dpi only; at 300 dpi the colour
    // setting has no influence on the block.
    const int block = m_nResolution == 0   ? CShadingDataCode42::CHECK_300
                      : m_nColor == 1      ? CShadingDataCode42::CHECK_GREY
                                           : CShadingDataCode42::CHECK_600;
    ShadingDustInput coefficients;
    ShadingDustInput medians;
    for (int side = 0; side < 2; ++side) {
        // The third index is a place in the block, not always a colour. In grey, DrawGraph shows
        // only the curve of place 0.
        for (int place = 0; place < 3; ++place) {
            const size_t k = static_cast<size_t>(side * 3 + place);
            coefficients[k] = data.WorkArray(CShadingDataCode42::CheckCoefficientWork(block, side, place));
            medians[k] = data.WorkArray(CShadingDataCode42::CheckMedianWork(block, side, place));
        }
    }
    CheckWorkArrays(coefficients, medians);
}

void CDlgShadingChecker::ReadAndCheckFamily() {
    switch (m_family) {
    case Family::Default: ReadAndCheck(); break;
    case Family::Code40:
        ReadCode40();
        CheckCode40();
        break;
    case Family::Code42:
        ReadCode42();
        CheckCode42();
        break;
    case Family::None: break;
    }
}

// Every family ends here with six channels in the same order, so the view code needs to know
// nothing of the families' buffers. The threshold and the line length are taken from the members,
// which must be up to date before the call.
void CDlgShadingChecker::CheckWorkArrays(const ShadingDustInput& coefficients, const ShadingDustInput& medians) {
    CheckShadingDust(coefficients, medians, m_nPixels, m_nThreshold, m_dust);
}

// ---------------------------------------------------------------- the view

void CDlgShadingChecker::UpdateControls(BOOL fromControls) {
    // TRUE takes the user's input into the members, FALSE shows the members in the controls. It
    // must come first, since the side and the display mode used below are among them.
    UpdateData(fromControls);
    SyncRangeEdits(fromControls);
    ApplyRangeControls();
    // The first of the three channels in m_dust that belong to the side shown.
    const size_t base = m_nSide == 0 ? 0 : 3;
    const UINT maxIds[3] = {IDC_STATIC_MAX_DIFF_R, IDC_STATIC_MAX_DIFF_G, IDC_STATIC_MAX_DIFF_B};
    const UINT numIds[3] = {IDC_STATIC_NUM_DIFF_R, IDC_STATIC_NUM_DIFF_G, IDC_STATIC_NUM_DIFF_B};
    for (size_t colour = 0; colour < 3; ++colour) {
        const ShadingDustChannel& channel = m_dust[base + colour];
        // A largest deviation of 37 at pixel 1204 reads "0037 [P:1204]".
        SetDlgItemText(maxIds[colour], Format("%04d [P:%04d]", channel.maxDeviation, channel.maxPixel));
        SetDlgItemText(numIds[colour], Format("%04d", channel.dustCount));
    }
    SetDlgItemText(IDC_STATIC_MEDIAN_WIDTH, Format("%d", m_nMedianWidth));
    SetDlgItemText(IDC_STATIC_THRESHOLD, Format("%d %%", m_nThreshold));
    const bool dust = m_nDispMode == 2;
    const bool wide = m_family == Family::Code42;
    // The labels name the top, middle and bottom of DrawGraph's scale. In dust mode that scale
    // runs from 0 to 100 with its middle at 50, so a stored 50 stands at "0", 0 at "-100%" and 100
    // at "100%".
    SetDlgItemText(IDC_STATIC_LEVEL_100, dust ? "100%" : wide ? "65535" : "1023");
    SetDlgItemText(IDC_STATIC_LEVEL_50, dust ? "0" : wide ? "32767" : "511");
    SetDlgItemText(IDC_STATIC_LEVEL_0, dust ? "-100%" : "0");
}

void CDlgShadingChecker::DrawGraph(int side) {
    if (!m_bReady) return;
    CWnd* graph = GetDlgItem(IDC_STATIC_FOCUS_DISP);
    if (!graph) return;
    int first = 0;
    int count = 0;
    ShownRange(first, count);
    // Only pixels of the line are drawn; a range spun empty draws no curve.
    if (first < 0 || first >= m_nPixels) count = 0;
    // The range is cut at the end of the line: with 5400 pixels, a start index of 5300 and a count
    // of 200 leave 100.
    count = std::clamp(count, 0, std::max(0, m_nPixels - first));
    CRect client;
    graph->GetClientRect(&client);
    // The sizes are widened so that the products below, such as H * v with v up to 65535, are
    // formed in 64 bits.
    const long long W = client.Width();
    const long long H = client.Height();
    const long long scale = m_nDispMode == 2 ? 100 : FullScale();
    const size_t base = side == 0 ? 0 : 3;
    for (size_t colour = 0; colour < 3; ++colour) {
        std::vector<POINT>& points = m_points[colour];
        // The point buffers only grow, so a narrower range needs no new memory. Entries beyond
        // m_nPointCount are left from an earlier drawing and must not be used.
        if (points.size() < static_cast<size_t>(count)) points.resize(static_cast<size_t>(count));
        const ShadingDustChannel& channel = m_dust[base + colour];
        const std::vector<int>& values = m_nDispMode == 0   ? channel.coefficient
                                         : m_nDispMode == 1 ? channel.median
                                                            : channel.dustGraph;
        for (int k = 0; k < count; ++k) {
            const size_t at = static_cast<size_t>(first + k);
            // An index past the end of the data counts as 0, which also covers channels that no
            // check has filled. The clamp keeps outliers at the edge of the graph instead of
            // outside it.
            const long long v = std::clamp<long long>(at < values.size() ? values[at] : 0, 0, scale);
            // y runs downwards, so the value is taken from the height: with H = 200 and a scale of
            // 1023, 1023 gives y = 0 and 511 gives 200 - 99 = 101. With an empty range the loop
            // does not run, so count is never a zero divisor.
            points[static_cast<size_t>(k)] =
                POINT{static_cast<LONG>(k * W / count), static_cast<LONG>(H - H * v / scale)};
        }
    }
    m_nPointCount = count;
    {
        // The device context lives only in this block and is released before UpdateWindow below.
        // Background and grid come first, because what is drawn later covers them.
        CClientDC dc(graph);
        PaintBackgroundAndRows(dc, W, H, 0, 1);
        PaintStepColumns(dc, W, H, count);
        if (m_nDispMode == 2) {
            // The threshold is drawn on both sides of the middle. For 50 % the green line lies at
            // H - H * 50 / 200, three quarters down, which is -50 % on the labels, and the red one
            // at H - H * 150 / 200, one quarter down, which is +50 %.
            PaintHorizontalLine(dc, W, static_cast<int>(H - H * (100 - m_nThreshold) / 200), kGreen);
            PaintHorizontalLine(dc, W, static_cast<int>(H - H * (100 + m_nThreshold) / 200), kRed);
        }
        // Grey has a single curve, drawn in grey in the place of the first one. It still follows
        // m_bShowR, although OnRadioColor disables that check box.
        const bool grey = m_family == Family::Code42 && m_nColor == 1;
        PaintCurves(dc, {m_bShowR != 0, m_bShowG != 0 && !grey, m_bShowB != 0 && !grey},
                    {grey ? kGrey : kRed, kGreen, kBlue}, count);
    }
    // Skipped while a paint is under way, so that drawing from a paint does not ask for the next
    // one.
    if (!m_bPainting) UpdateWindow();
}

// ---------------------------------------------------------------- handlers

void CDlgShadingChecker::OnButtonGet() {
    if (m_family == Family::None) return;
    // The check must be finished before the two calls below, which show the figures and curves it
    // leaves in m_dust.
    ReadAndCheckFamily();
    UpdateControls(FALSE);
    DrawGraph(m_nSide);
}

void CDlgShadingChecker::OnRadioDisplay() {
    // No new check is needed: m_dust holds both sides and, for each channel, the values of all
    // three display modes.
    UpdateControls(TRUE);
    DrawGraph(m_nSide);
}

void CDlgShadingChecker::OnRadioColor() {
    // The old value is kept to compare with, so a click on the button already chosen costs no new
    // check.
    const int before = m_nColor;
    UpdateData(TRUE);
    if (m_nColor == before || m_family != Family::Code42) return;
    const BOOL colour = m_nColor == 0;
    // The boxes choose among three colour curves, and grey has only one.
    for (UINT id : {IDC_CHECK_R, IDC_CHECK_G, IDC_CHECK_B}) EnableControl(id, colour);
    // Works on the buffers of the last read. Only the block is chosen anew, so nothing is
    // requested from the scanner.
    CheckCode42();
    UpdateControls(FALSE);
    DrawGraph(m_nSide);
}

void CDlgShadingChecker::OnRadioResolution() {
    const int before = m_nResolution;
    UpdateData(TRUE);
    if (m_nResolution == before) return;
    if (m_family == Family::Code40) {
        m_nPixels = static_cast<int>(m_shadingData40.CheckLineLength(m_nResolution == 1 ? 2 : 0));
        CheckCode40();
    } else if (m_family == Family::Code42) {
        m_nPixels = static_cast<int>(m_nResolution == 1 ? CShadingDataCode42::kPixels600
                                                        : CShadingDataCode42::kPixels300);
        // Grey is not available at 300 dpi, so the colour goes back to 0, in the member and on the
        // button. Left at 1, DrawGraph would show the 300 dpi data as a single grey curve, and the
        // curve boxes would stay disabled.
        if (m_nResolution == 0) {
            m_nColor = 0;
            CheckRadioButton(IDC_RADIO_COLOR2, IDC_RADIO_GRAY, IDC_RADIO_COLOR2);
            for (UINT id : {IDC_CHECK_R, IDC_CHECK_G, IDC_CHECK_B}) EnableControl(id, TRUE);
        }
        EnableControl(IDC_RADIO_COLOR2, m_nResolution == 1);
        EnableControl(IDC_RADIO_GRAY, m_nResolution == 1);
        CheckCode42();
    } else {
        // The default family has nothing to switch, so its range and graph stay as they are.
        return;
    }
    // The range of the new line length before anything is drawn from it.
    m_nRangeStart = 1;
    // The range is counted from 1 and includes its end, so 1 to m_nPixels is the whole line.
    m_nRangeEnd = m_nPixels;
    UpdateControls(FALSE);
    UpdateRangeScrollBar();
    DrawGraph(m_nSide);
}

// ---------------------------------------------------------------- files

BOOL CDlgShadingChecker::ChooseSaveFiles(std::string& path, std::string& dustPath) {
    // On entry path is the file saved last, on success the one chosen now. A cancelled choice
    // returns FALSE and leaves dustPath alone.
    std::string chosen;
    std::string proposed;
    if (!ChooseCheckerFile(path, chosen, proposed)) return FALSE;
    path = chosen;
    // The dust file goes into the chosen folder but takes the proposed name, not the one typed:
    // with "D:\logs\a.csv" chosen and "X" proposed it is "D:\logs\X-DustInfo.txt". The parts are
    // joined without a separator, so FolderOf must return one at its end.
    dustPath = FolderOf(chosen) + proposed + "-DustInfo.txt";
    return TRUE;
}

BOOL CDlgShadingChecker::WriteDustInfo(const std::string& path) {
    return WriteDustInfoFile(path, m_dust, m_nMedianWidth, m_nThreshold);
}

BOOL CDlgShadingChecker::SaveFamilyCsv(const std::string& path) {
    switch (m_family) {
    case Family::Default: return m_shadingData.SaveCsv(path, TRUE);
    case Family::Code40:
        // Within this family one layout has a CSV writer of its own, so the data object is asked
        // which applies.
        return m_shadingData40.IsLayout45() ? m_shadingData40.SaveCsv45(path, TRUE)
                                            : m_shadingData40.SaveCsv(path, TRUE);
    case Family::Code42: return m_shadingData42.SaveCsv(path, TRUE);
    case Family::None: break;
    }
    return FALSE;
}

void CDlgShadingChecker::OnButtonSave() {
    const std::string dorvik = DorvikPath();
    char last[261] = {};
    GetPrivateProfileStringA("Setup", "ShadingGraphDataFile", "", last, sizeof last, dorvik.c_str());
    std::string path = last;
    std::string dustPath;
    // Cancelling ends here, before any data is read.
    if (!ChooseSaveFiles(path, dustPath)) return;
    // The data is read again for the file, as the default family has freed its buffers since the
    // check. The check itself is not repeated, so m_dust and the figures on screen do not change.
    BOOL read = FALSE;
    switch (m_family) {
    case Family::Default: read = ReadDefaultFamily(); break;
    case Family::Code40: read = m_shadingData40.GetShadingDataForCheck(); break;
    case Family::Code42: read = m_shadingData42.GetShadingDataForCheck(); break;
    case Family::None: break;
    }
    if (!read) return;
    // A CSV that cannot be written has said so in its own message. No dust
    // information goes beside a file that is not there, and the remembered
    // path keeps naming the last file that was saved.
    const BOOL saved = SaveFamilyCsv(path);
    // Done before the result is tested, so the buffers are released whether or not the file was
    // written.
    if (m_family == Family::Default) m_shadingData.FreeBuffers();
    if (!saved) return;
    // Writes the results of the last check, together with the median width and threshold now held.
    WriteDustInfo(dustPath);
    WritePrivateProfileStringA("Setup", "ShadingGraphDataFile", path.c_str(), dorvik.c_str());
}

void CDlgShadingChecker::OnButtonInfo() {
    char last[261] = {};
    GetPrivateProfileStringA("Setup", "ShadingGraphDataFile", "", last, sizeof last, DorvikPath().c_str());
    std::string folder = FolderOf(last);
    std::error_code error;
    // The file goes beside the last one saved, or into the scan log folder when no path is
    // remembered or its folder is gone. The overload with an error code reports a bad path as
    // false instead of throwing.
    if (folder.empty() || !std::filesystem::is_directory(folder, error)) folder = ScanLogFolder();
    if (folder.empty()) return;
    const std::string path = folder + "ShadingDustInf.txt";
    // The file is opened only once it has been written, so a failed write never shows an older
    // one.
    if (!WriteDustInfo(path)) return;
    GetUrlService().Open(path);
}
