/*
 * Moves shading data between the scanner and a file the user picks, and sets which shading source
 * the scanner uses. OnInitDialog prepares the one shading object that ShadingObjectFor names for
 * the model, and GetChosen and PutChosen dispatch to that same object. TransferWaitBox and
 * ReservationRelease undo the wait box and the reservation on leaving scope, so the blocks in the
 * two handlers fix the order of clean-up and messages. On models with a source page, a Put writes
 * the source after the data. Once ScannerGone finds the scanner lost, Get and Put stay disabled.
 */
#include "shading/CUDlgShadingData.h"

#include <cstdio>
#include <iterator>
#include <memory>

#include "device/commands/CmdExecute.h"
#include "device/commands/DeviceSession.h"
#include "device/commands/VendorReadCommands.h"
#include "device/commands/VendorWriteCommands.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/MessageService.h"
#include "resources/StringIds.h"
#include "shading/CUDlgLoadWrite.h"
#include "shading/ShadingObjectKind.h"
#include "shading/ShadingResource.h"

namespace {

// The source value that ticks the Use User Shading box; a clear box is written as 0.
constexpr BYTE kUserShadingSource = 1;

void ShowMessage(UINT id, UINT icon) { AfxMessageBox(AppIni().LoadStringEX(id), MB_OK | icon); }

// The wait box of one transfer: shown (and the dialog disabled) when made,
// removed (and the dialog enabled again) when it goes, on every path. With
// full access there is none and the dialog stays enabled.
class TransferWaitBox {
public:
    TransferWaitBox(CUDlgShadingData& dlg, UINT textId) : m_dlg(dlg) {
        // m_box stays empty here, which makes Remove and the destructor do nothing.
        if (dlg.m_bFullAccess) return;
        dlg.EnableWindow(FALSE);
        m_box = std::make_unique<CUDlgLoadWrite>(&dlg);
        m_box->m_nOwnerKind = 0;
        // The dialog only borrows this pointer. m_box owns the box, so the pointer has to be
        // cleared whenever the box goes.
        dlg.m_pLoadWriteDlg = m_box.get();
        // When the window cannot be made the transfer goes on without a visible box, and Remove
        // still enables the dialog again.
        if (m_box->Create()) m_box->SetDlgItemText(static_cast<int>(IDC_STATIC_EXECUTE), AppIni().LoadStringEX(textId));
    }
    ~TransferWaitBox() { Remove(); }
    TransferWaitBox(const TransferWaitBox&) = delete;
    TransferWaitBox& operator=(const TransferWaitBox&) = delete;

    // May be called more than once: the first call empties m_box and later ones return at once.
    // OnButtonGet uses this to take the box away early, which leaves the destructor nothing to do.
    void Remove() {
        if (!m_box) return;
        // There is no window to destroy when Create failed.
        if (m_box->GetSafeHwnd()) m_box->DestroyWindow();
        m_box->OnCancel();  // clears the dialog's pointer to the box
        m_box.reset();
        m_dlg.m_pLoadWriteDlg = nullptr;
        m_dlg.EnableWindow(TRUE);
    }

private:
    CUDlgShadingData& m_dlg;
    std::unique_ptr<CUDlgLoadWrite> m_box;
};

// Gives back the dialog's reservation when it leaves scope, on every path.
class ReservationRelease {
public:
    // Takes no reservation itself. The handler sets m_bReserved once ReserveScanner has succeeded,
    // so a refused reservation is not released.
    explicit ReservationRelease(CUDlgShadingData& dlg) : m_dlg(dlg) {}
    ~ReservationRelease() {
        if (!m_dlg.m_bReserved) return;
        ReleaseScanner(m_dlg.m_pScanner->hostAdapterId, m_dlg.m_pScanner->targetId);
        // Cleared so that the next transfer reserves anew; the handlers skip ReserveScanner while
        // it is set.
        m_dlg.m_bReserved = 0;
    }
    ReservationRelease(const ReservationRelease&) = delete;
    ReservationRelease& operator=(const ReservationRelease&) = delete;

private:
    CUDlgShadingData& m_dlg;
};

}  // namespace

const DialogTemplate CUDlgShadingData::kTemplate = {
    "IDD_DLG_SHADING_DATA", IDD_DLG_SHADING_DATA, 327, 96, "Shading data", {"MS Shell Dlg", 8},
    {
        {IDC_STATIC_SH_DATA_VETR_TITLE, DlgCtl::GroupBox, "Version", 7, 7, 110, 42},
        {IDC_STATIC_300DPI, DlgCtl::Static, "300DPI", 15, 20, 40, 8},
        {IDC_STATIC_600DPI, DlgCtl::Static, "600DPI", 15, 33, 40, 8},
        {IDC_STATIC_300DPI_VER, DlgCtl::Static, "0", 60, 20, 50, 8},
        {IDC_STATIC_600DPI_VER, DlgCtl::Static, "0", 60, 33, 50, 8},
        {IDC_BUTTON_GET, DlgCtl::PushButton, "Get Shading Data", 125, 7, 95, 14, WS_TABSTOP},
        {IDC_BUTTON_PUT, DlgCtl::PushButton, "Put  Shading Data", 125, 25, 95, 14, WS_TABSTOP},
        {IDC_CHECK_USE_USER_SHADING, DlgCtl::CheckBox, "Use User Shading", 125, 45, 100, 10, WS_TABSTOP},
        {IDC_STATIC_ADDRESS, DlgCtl::Static, "Address:0x0c0000", 7, 56, 110, 8},
        {IDC_CHECK_RAWDATA, DlgCtl::CheckBox, "Get or Put Raw Shading Data", 125, 59, 130, 10, WS_TABSTOP},
        {IDC_BUTTON_CONV_TO, DlgCtl::PushButton, "Convert To", 228, 7, 92, 14, WS_TABSTOP},
        {IDC_BUTTON_CONV_FROM, DlgCtl::PushButton, "Convert From", 228, 25, 92, 14, WS_TABSTOP},
        {IDCANCEL, DlgCtl::PushButton, "Close", 270, 75, 50, 14, WS_TABSTOP},
    }};

// The language file's section of this dialog: title and font first, then
// one row per control, each keyed by the control id's own name.
#define ROW(id) _res_def{id, "IDD_DLG_SHADING_DATA", #id}
const _res_def CUDlgShadingData::kTexts[] = {
    _res_def{0, "IDD_DLG_SHADING_DATA", "ID_TITLE"},
    _res_def{0, "IDD_DLG_SHADING_DATA", "ID_FONT"},
    ROW(IDC_STATIC_SH_DATA_VETR_TITLE), ROW(IDC_STATIC_300DPI), ROW(IDC_STATIC_600DPI),
    ROW(IDC_STATIC_300DPI_VER), ROW(IDC_STATIC_600DPI_VER), ROW(IDC_BUTTON_GET), ROW(IDC_BUTTON_PUT),
    ROW(IDC_CHECK_USE_USER_SHADING), ROW(IDC_STATIC_ADDRESS), ROW(IDC_CHECK_RAWDATA), ROW(IDC_BUTTON_CONV_TO),
    ROW(IDC_BUTTON_CONV_FROM), ROW(IDCANCEL),
};
#undef ROW
const int CUDlgShadingData::kTextCount = static_cast<int>(std::size(kTexts));

// The conversions between the two file forms are not offered: their buttons
// stay hidden and have no handlers.
const MessageMap<CUDlgShadingData> CUDlgShadingData::kMessages = {
    ON_BN_CLICKED(IDC_BUTTON_GET, &CUDlgShadingData::OnButtonGet),
    ON_BN_CLICKED(IDC_BUTTON_PUT, &CUDlgShadingData::OnButtonPut),
    ON_BN_CLICKED(IDC_CHECK_RAWDATA, &CUDlgShadingData::OnCheckRawdata),
    ON_BN_CLICKED(IDC_CHECK_USE_USER_SHADING, &CUDlgShadingData::OnCheckUseUserShading),
};
const MessageMapBase* CUDlgShadingData::GetMessageMap() const { return &kMessages; }

CUDlgShadingData::CUDlgShadingData(CWnd* parent) : CDialog(kTemplate, parent) {}

// A transfer's wait box and reservation end inside its handler; nothing is
// left to give back here.
CUDlgShadingData::~CUDlgShadingData() = default;

void CUDlgShadingData::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    CResIni& ini = AppIni();
    ini.DDX_Check(dx, static_cast<int>(IDC_CHECK_USE_USER_SHADING), m_bUseUserShading);
    ini.DDX_Check(dx, static_cast<int>(IDC_CHECK_RAWDATA), m_bRawData);
}

// ---------------------------------------------------------------- the chosen object

void CUDlgShadingData::InitChosen() {
    // All eight objects are members, but only the one chosen here is initialised. This and the
    // next three methods each work out the choice anew from the scanner, so a new kind needs a
    // case in all four switches.
    switch (ShadingObjectFor(*m_pScanner)) {
        case ShadingObjectKind::ShadingData: m_shadingData.Init(m_pScanner); break;
        case ShadingObjectKind::Code40: m_shadingData40.Init(m_pScanner); break;
        case ShadingObjectKind::Code42: m_shadingData42.Init(m_pScanner); break;
        case ShadingObjectKind::Code54: m_shadingData54.Init(m_pScanner); break;
        case ShadingObjectKind::Code55: m_shadingData55.Init(m_pScanner); break;
        case ShadingObjectKind::Code57: m_shadingData57.Init(m_pScanner); break;
        case ShadingObjectKind::Code62: m_shadingData62.Init(m_pScanner); break;
        case ShadingObjectKind::Code62Second: m_shadingData84.Init(m_pScanner); break;
    }
}

// Has a meaning only after InitChosen, which prepares the object asked here.
DWORD CUDlgShadingData::ChosenAddress() const {
    switch (ShadingObjectFor(*m_pScanner)) {
        case ShadingObjectKind::ShadingData: return m_shadingData.GetAddress();
        case ShadingObjectKind::Code40: return m_shadingData40.GetAddress();
        case ShadingObjectKind::Code42: return m_shadingData42.GetAddress();
        case ShadingObjectKind::Code54: return m_shadingData54.GetAddress();
        case ShadingObjectKind::Code55: return m_shadingData55.GetAddress();
        case ShadingObjectKind::Code57: return m_shadingData57.GetAddress();
        case ShadingObjectKind::Code62: return m_shadingData62.GetAddress();
        case ShadingObjectKind::Code62Second: return m_shadingData84.GetAddress();
    }
    // Reached only for a kind that the switch does not list.
    return 0;
}

BOOL CUDlgShadingData::GetChosen(const std::string& path) {
    switch (ShadingObjectFor(*m_pScanner)) {
        case ShadingObjectKind::ShadingData: return m_shadingData.GetShadingDataFile(path);
        case ShadingObjectKind::Code40: return m_shadingData40.GetShadingDataFile(path);
        case ShadingObjectKind::Code42:
            // One object serves two groups of models here, each with its own file method.
            // PutChosen makes the same test, and the two must agree so that a file is put back by
            // the counterpart of the method that got it.
            return m_pScanner->IsModelCode47to53() ? m_shadingData42.GetShadingDataFile47(path)
                                                   : m_shadingData42.GetShadingDataFile(path);
        case ShadingObjectKind::Code54: return m_shadingData54.GetShadingDataFile(path);
        case ShadingObjectKind::Code55: return m_shadingData55.GetShadingDataFile(path);
        case ShadingObjectKind::Code57: return m_shadingData57.GetShadingDataFile(path);
        case ShadingObjectKind::Code62: return m_shadingData62.GetShadingDataFile(path);
        case ShadingObjectKind::Code62Second: return m_shadingData84.GetShadingDataFile84(path);
    }
    return 0;
}

BOOL CUDlgShadingData::PutChosen(const std::string& path) {
    switch (ShadingObjectFor(*m_pScanner)) {
        case ShadingObjectKind::ShadingData: return m_shadingData.PutShadingDataFile(path);
        case ShadingObjectKind::Code40: return m_shadingData40.PutShadingDataFile(path);
        case ShadingObjectKind::Code42:
            return m_pScanner->IsModelCode47to53() ? m_shadingData42.PutShadingDataFile47(path)
                                                   : m_shadingData42.PutShadingDataFile(path);
        case ShadingObjectKind::Code54: return m_shadingData54.PutShadingDataFile(path);
        case ShadingObjectKind::Code55: return m_shadingData55.PutShadingDataFile(path);
        case ShadingObjectKind::Code57: return m_shadingData57.PutShadingDataFile(path);
        case ShadingObjectKind::Code62: return m_shadingData62.PutShadingDataFile(path);
        case ShadingObjectKind::Code62Second: return m_shadingData84.PutShadingDataFile84(path);
    }
    return 0;
}

// Sets the flag on all eight objects without asking which is chosen. That also covers
// m_shadingData, whose file choice both handlers use for every model.
void CUDlgShadingData::SetRawFlags(int raw) {
    m_shadingData.m_bRawData = raw;
    m_shadingData40.m_bRawData = raw;
    m_shadingData42.m_bRawData = raw;
    m_shadingData54.m_bRawData = raw;
    m_shadingData55.m_bRawData = raw;
    m_shadingData57.m_bRawData = raw;
    m_shadingData62.m_bRawData = raw;
    m_shadingData84.m_bRawData = raw;
}

// ---------------------------------------------------------------- helpers

BOOL CUDlgShadingData::HasShadingSource() const {
    // For the models that give FALSE here the source page is neither read nor written, and the Use
    // User Shading box is hidden.
    return (m_pScanner->IsModelCode47to53() || m_pScanner->modelCode == 54) ? FALSE : TRUE;
}

BOOL CUDlgShadingData::QueryShadingSource(BYTE& source, BYTE& second) const {
    // A source outside 0-1 is refused by the read itself.
    return GetShadingSourcePage(m_pScanner->hostAdapterId, m_pScanner->targetId, &source, &second, 0) == 1 ? TRUE
                                                                                                           : FALSE;
}

// Ids without a control are skipped, and hiding a control twice does no harm: the restricted view
// in OnInitDialog names the two conversion buttons a second time.
void CUDlgShadingData::HideAndDisable(std::initializer_list<UINT> ids) {
    for (UINT id : ids) {
        if (CWnd* control = GetDlgItem(static_cast<int>(id))) {
            control->ShowWindow(SW_HIDE);
            control->EnableWindow(FALSE);
        }
    }
}

// ---------------------------------------------------------------- start-up

BOOL CUDlgShadingData::OnInitDialog() {
    CDialog::OnInitDialog();
    CResIni& ini = AppIni();
    const int fontFlag = ini.GetDlgFont(kTexts[1], &m_font);
    ini.SetDlgMain(kTexts[0], &m_font, fontFlag, this);
    for (int i = 2; i < kTextCount; ++i) ini.SetDlgCtrl(kTexts[i], &m_font, fontFlag, this);
    // Without a scanner the dialog still opens with its texts set, and the null tests in Get and
    // Put make those buttons do nothing.
    if (!m_pScanner) return TRUE;

    // Comes before ChosenAddress, which reads the address from the object prepared here.
    InitChosen();
    if (!HasShadingSource()) HideAndDisable({IDC_CHECK_USE_USER_SHADING});
    HideAndDisable({IDC_BUTTON_CONV_TO, IDC_BUTTON_CONV_FROM});
    char address[32];
    // Pads with zeros to at least six digits, so 0xc0000 is shown as 0x0c0000. Eight digits, the
    // most a 32-bit value needs, fit as well: 10 characters of text, 8 digits and the terminator
    // take 19 of the 32 bytes.
    std::snprintf(address, sizeof(address), "Address:0x%06x", static_cast<unsigned>(ChosenAddress()));
    SetDlgItemText(static_cast<int>(IDC_STATIC_ADDRESS), address);

    m_pScanner->EnterMaintenanceMode();  // the reads follow whatever it answers
    if (HasShadingSource()) {
        BYTE source = 0;
        BYTE second = 0;  // the Put reads the page again before it writes
        // A failed query is reported; the dialog still completes its set-up,
        // so that the restricted view and the raw flags hold all the same.
        // The clear box then shows no source of the scanner's.
        if (!QueryShadingSource(source, second)) {
            if (!ScannerGone()) ShowMessage(IDS_ADJUST_FAILED, MB_ICONSTOP);
        } else {
            m_bUseUserShading = source == kUserShadingSource ? 1 : 0;
            // From now on the state of the box counts as a choice. While this is false,
            // OnButtonPut keeps the source it finds in the scanner instead of writing what the box
            // shows.
            m_sourceShown = true;
        }
    }

    // Without full access a maker's or partner's scanner offers the Get only.
    const int brand = m_pScanner->brandKind;
    // Concerns kinds 0 and 1 only; other kinds keep the Put and the two boxes even without full
    // access.
    if ((brand == 0 || brand == 1) && !m_bFullAccess)
        HideAndDisable({IDC_BUTTON_PUT, IDC_BUTTON_CONV_FROM, IDC_STATIC_ADDRESS, IDC_CHECK_USE_USER_SHADING,
                        IDC_CHECK_RAWDATA, IDC_BUTTON_CONV_TO});

    // The version group starts hidden, and ShowShadingVersion brings it back only for models that
    // have a version to read.
    for (UINT id : {IDC_STATIC_SH_DATA_VETR_TITLE, IDC_STATIC_300DPI, IDC_STATIC_600DPI, IDC_STATIC_300DPI_VER,
                    IDC_STATIC_600DPI_VER})
        if (CWnd* control = GetDlgItem(static_cast<int>(id))) control->ShowWindow(SW_HIDE);
    ShowShadingVersion();

    // Puts the source found above into its box; until here only the member holds it.
    UpdateData(FALSE);
    // Init left the objects raw; the box, clear at first, decides.
    SetRawFlags(m_bRawData);
    return TRUE;
}

// Runs at start-up and again after a completed Put. For a model outside the four codes, or without
// the parameter block, it returns before it touches a control, so the group stays hidden.
void CUDlgShadingData::ShowShadingVersion() {
    if (!m_pScanner) return;
    const int code = m_pScanner->modelCode;
    if (code != 40 && code != 41 && code != 45 && code != 46) return;
    if (!m_shadingData40.HasShadingParamBlock()) return;
    WORD version300 = 0;
    WORD version600 = 0;
    std::string text300;
    std::string text600;
    // A failed read leaves both texts empty. The group is still shown, so after a Put the fields
    // go blank instead of keeping the version from before it.
    if (m_shadingData40.ReadShadingVersion(version300, version600) == 1) {
        text300 = std::to_string(version300);
        text600 = std::to_string(version600);
    }
    SetDlgItemText(static_cast<int>(IDC_STATIC_300DPI_VER), text300);
    SetDlgItemText(static_cast<int>(IDC_STATIC_600DPI_VER), text600);
    for (UINT id : {IDC_STATIC_SH_DATA_VETR_TITLE, IDC_STATIC_300DPI, IDC_STATIC_600DPI, IDC_STATIC_300DPI_VER,
                    IDC_STATIC_600DPI_VER})
        if (CWnd* control = GetDlgItem(static_cast<int>(id))) control->ShowWindow(SW_SHOW);
}

// ---------------------------------------------------------------- handlers

void CUDlgShadingData::OnCheckRawdata() {
    // The flag is passed on at the click, so the objects already hold it when a transfer begins.
    UpdateData(TRUE);
    SetRawFlags(m_bRawData);
}

// A click makes the box the user's own choice even when the query at start-up failed, and the next
// Put then writes it. The state of the box is fetched later, by UpdateData in OnButtonPut.
void CUDlgShadingData::OnCheckUseUserShading() { m_sourceShown = true; }

// On first finding the scanner lost, disables both transfers; the answer stays true from then on.
// Callers also use it to hold back their own failure message when the scanner is lost.
bool CUDlgShadingData::ScannerGone() {
    if (m_scannerGone) return true;
    if (!CmdScannerGone() && !CmdScannerGoneSaid()) return false;
    m_scannerGone = true;
    for (UINT id : {IDC_BUTTON_GET, IDC_BUTTON_PUT})
        if (CWnd* control = GetDlgItem(static_cast<int>(id))) control->EnableWindow(FALSE);
    // The focus may be on a button that has just been disabled, where the keyboard would no longer
    // work; Close can still be used.
    GotoDlgCtrl(GetDlgItem(IDCANCEL));
    return true;
}

void CUDlgShadingData::OnButtonGet() {
    if (!m_pScanner || m_scannerGone) return;
    UpdateData(TRUE);
    std::string path;
    // Leaving the file choice ends the handler before anything is reserved or disabled.
    if (!m_shadingData.ChooseShadingCsvFile(path, 0, 0)) return;

    // Declared outside the block so that the completion message can wait until the box is gone,
    // the dialog is enabled and the reservation is given back.
    BOOL got = 0;
    {
        // Declared before the wait box, so it is destroyed after it: the reservation is the last
        // thing given back on each way out.
        ReservationRelease release(*this);
        TransferWaitBox wait(*this, IDS_STR_LOADING);
        if (!m_bReserved) {
            if (!ReserveScanner(m_pScanner)) {  // the busy prompt has been shown
                // The dialog has to be enabled again before ScannerGone can move the focus to
                // Close. The release has nothing to do on this path, as m_bReserved is still 0.
                wait.Remove();
                ScannerGone();
                return;
            }
            m_bReserved = 1;
        }
        got = GetChosen(path);
        wait.Remove();  // before the reservation goes back
    }
    // A failed Get has shown its own message. A whole file is complete
    // even where the release after it found the scanner gone; nothing more
    // is offered then.
    ScannerGone();
    if (got) ShowMessage(IDS_STR_COMPLETE, MB_ICONINFORMATION);
}

// Works in two stages: the data first, then the source on models that have one. A failure in the
// second stage returns without the completion message, although the data has already been written.
void CUDlgShadingData::OnButtonPut() {
    if (!m_pScanner || m_scannerGone) return;
    UpdateData(TRUE);
    std::string path;
    if (!m_shadingData.ChooseShadingCsvFile(path, 1, 1)) return;

    BOOL put = 0;
    {
        // The block takes the box away and enables the dialog before any of the messages below
        // appears.
        TransferWaitBox wait(*this, IDS_STR_WRITING);
        put = PutChosen(path);
    }
    if (!put) {  // the operation has shown its own message
        ScannerGone();
        return;
    }

    if (HasShadingSource()) {
        BYTE source = 0;
        BYTE second = 0;  // not edited here: written back as held
        // OnInitDialog does not keep the second value, so the page is read again here to have it
        // for the write.
        if (!QueryShadingSource(source, second)) {
            if (!ScannerGone()) ShowMessage(IDS_ADJUST_FAILED, MB_ICONSTOP);
            return;
        }
        // A box that shows no source of the scanner's chooses nothing: the
        // scanner keeps the source this query found.
        if (!m_sourceShown) {
            // A scanner found at source 1 ticks the box, and the write below then sends 1 again;
            // one found at 0 is sent 0.
            m_bUseUserShading = source == kUserShadingSource ? 1 : 0;
            m_sourceShown = true;
            UpdateData(FALSE);
        }
        // Kept outside the block so that the reservation is given back before a failure message
        // waits for the user.
        int set = 0;
        {
            ReservationRelease release(*this);
            if (!m_bReserved) {
                // A refused reservation ends the Put between its two stages: the data is written,
                // the source is left as it was.
                if (!ReserveScanner(m_pScanner)) {
                    ScannerGone();
                    return;
                }
                m_bReserved = 1;
            }
            set = SetShadingSourcePage(m_pScanner->hostAdapterId, m_pScanner->targetId,
                                       m_bUseUserShading ? kUserShadingSource : 0, second);
        }
        if (set != 1) {
            if (!ScannerGone()) ShowMessage(IDS_ADJUST_FAILED, MB_ICONSTOP);
            return;
        }
    }
    // Written and taken; where the release after it found the scanner gone
    // no version is read.
    const bool gone = ScannerGone();
    ShowMessage(IDS_STR_COMPLETE, MB_ICONINFORMATION);
    // The Put may have replaced the data whose version is on show, so it is read again.
    if (!gone) ShowShadingVersion();
}
