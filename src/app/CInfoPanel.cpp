/*
 * Prints the scanner's identification and counters as label and value pairs, choosing by model
 * code which rows appear, what they are called and which scanner field fills them. Tables hold
 * that choice, and two separate passes look up the same family in them: one writes texts, the
 * other closes the shown rows up and hides the rest. One pair of controls can carry different
 * facts on different models, so texts and positions must come from the same model code.
 * FillScannerInfoPanel writes the texts before it hands over to CMainLayout, and leaves them alone
 * when asked to save or in display-only operation.
 */
#include "app/CInfoPanel.h"

#include <iterator>
#include <string>
#include <vector>

#include "app/AppResource.h"
#include "app/CLayoutControls.h"
#include "app/CMainLayout.h"
#include "app/StiDeviceName.h"
#include "device/model/ModelCodeSet.h"
#include "device/model/NumberFormat.h"
#include "resources/StringIds.h"

namespace {

using Codes = ModelCodeSet;

// The row kinds of the panel, each a label and a value control.
enum class Row { Firmware, Control, Ifb, Ccdb, Drv, Ga1, Ga2, Ga3, Mem, Bmem, If, Term, Pre, Post, Fb, Compat, UsbId, Poff };

// Ties a row to its two dialog controls. A labelString of 0 makes WriteLabelsAndValues restore the
// caption found under labelKey, so the key has to match the label control.
struct RowKind {
    Row row;
    UINT label;
    const char* labelKey;  // the label's language key
    UINT value;
    UINT labelString;  // the panel's own label text; 0: the template's caption
};

// KindOf indexes this table by the enum's number, so the entries must stand in the order of Row,
// with none left out. Row::Ga1 is 5 and must be the sixth entry; a row inserted in only one of the
// two would shift every later label and value to the wrong controls.
const RowKind kRowKinds[] = {
    {Row::Firmware, IDC_FIRM_VER_TITLE, "IDC_FIRM_VER_TITLE", IDC_FIRM_VER, IDS_FIRM_VER_TITLE},
    {Row::Control, IDC_MAIN_VER_TITLE, "IDC_MAIN_VER_TITLE", IDC_MAIN_VER, IDS_MAIN_VER_TITLE},
    {Row::Ifb, IDC_IF_VER_TITLE, "IDC_IF_VER_TITLE", IDC_IF_VER, IDS_IF_VER_TITLE},
    {Row::Ccdb, IDC_BACK_CCD_VER_TITLE, "IDC_BACK_CCD_VER_TITLE", IDC_BACK_CCD_VER, 0},
    {Row::Drv, IDC_DRIVE_VER_TITLE, "IDC_DRIVE_VER_TITLE", IDC_DRIVE_VER, IDS_DRIVE_VER_TITLE},
    {Row::Ga1, IDC_GA_VER_TITLE, "IDC_GA_VER_TITLE", IDC_GA_VER, IDS_GA_VER_TITLE},
    {Row::Ga2, IDC_GA_VER2_TITLE, "IDC_GA_VER2_TITLE", IDC_GA_VER2, 0},
    {Row::Ga3, IDC_GA_VER3_TITLE, "IDC_GA_VER3_TITLE", IDC_GA_VER3, 0},
    {Row::Mem, IDC_IMAGE_MEM1_TITLE, "IDC_IMAGE_MEM1_TITLE", IDC_IMAGE_MEM1, IDS_MEMORY},
    {Row::Bmem, IDC_IMAGE_MEM2_TITLE, "IDC_IMAGE_MEM2_TITLE", IDC_IMAGE_MEM2, 0},
    {Row::If, IDC_SCSI_ID_TITLE, "IDC_SCSI_ID_TITLE", IDC_SCSI_ID, 0},
    {Row::Term, IDC_TERMINATER_TITLE, "IDC_TERMINATER_TITLE", IDC_TERMINATER, 0},
    {Row::Pre, IDC_IMPRINTER2_TITLE, "IDC_IMPRINTER2_TITLE", IDC_IMPRINTER2, IDS_PRE_IMPRINTER},
    {Row::Post, IDC_IMPRINTER3_TITLE, "IDC_IMPRINTER3_TITLE", IDC_IMPRINTER3, IDS_POST_IMPRINTER},
    {Row::Fb, IDC_FLATBED_TITLE, "IDC_FLATBED_TITLE", IDC_FLATBED, 0},
    {Row::Compat, IDC_COMPATIBLEMODE_TITLE, "IDC_COMPATIBLEMODE_TITLE", IDC_COMPATIBLEMODE, 0},
    {Row::UsbId, IDC_USBID_TITLE, "IDC_USBID_TITLE", IDC_USBID, 0},
    {Row::Poff, IDC_POWER_OFF_TITLE, "IDC_POWER_OFF_TITLE", IDC_POWER_OFF, 0},
};

const RowKind& KindOf(Row row) { return kRowKinds[static_cast<int>(row)]; }

// What a family shows in a row in place of the row kind's own value.
enum class Value {
    // Leaves the choice to the row kind: ValuePageRead and FieldValue both go on to their second
    // switch.
    Default,
    FrontCcdBoard,
    MechaFirmware,
    PreImprinterFirmware,
    PostImprinterFirmware,
    SocVersion,
    ControlBoardId,
    PanelBoardType,
    // The same text as the Ga1 row's own value, for families that show it in another row's
    // controls.
    GaVersion1,
    FrontRelayBoard,
    BackRelayBoard,
    DriveBoard,
    LcdBoard,
    MacAddress,
    IpAddress,
    NetworkStatus,
    WirelessMode,
    PanelFirmware,
    // Named by no family row; WriteLabelsAndValues picks it for the second row of models 33 and
    // 34.
    IfBootFirmware,
};

// When a listed row is shown.
enum class When { Always, FlatbedSupported, ScsiAttached, PreImprinterFitted, PostImprinterFitted };

// One line of a family's list. The defaults let {Row::Ga1} stand for the plain row with its own
// label and value, shown unconditionally.
struct FamilyRow {
    Row row;
    UINT labelString = 0;  // 0: the row kind's label
    Value value = Value::Default;
    When when = When::Always;
};

// The order of rows is the order on screen. A row kind may stand only once in a family, because it
// owns a single pair of controls: a second entry would move that pair again and leave a gap at its
// first position.
struct PanelFamily {
    Codes codes;
    std::vector<FamilyRow> rows;  // after the Firmware and CONTROL rows
};

// The 0 and Value::Default only fill the places before the condition; label and value stay the row
// kind's own.
const FamilyRow kFbIfSupported{Row::Fb, 0, Value::Default, When::FlatbedSupported};
const FamilyRow kTermIfScsi{Row::Term, 0, Value::Default, When::ScsiAttached};
const FamilyRow kGaAsIfb{Row::Ifb, IDS_STR_GA_VERSION, Value::GaVersion1};
// The network families borrow the Ga2 and Ga3 controls for the two addresses, so such a family
// cannot also list those gate rows with their own values.
const FamilyRow kMac{Row::Ga2, IDS_STR_MAC_ADDRESS, Value::MacAddress};
const FamilyRow kIp{Row::Ga3, IDS_STR_IP_ADDRESS, Value::IpAddress};
// Uses the second memory row, which leaves Row::Mem free for kWirelessInMem; models 74, 77 and 78
// show both. Model 84 has no wireless row and puts the network status in Row::Mem instead.
const FamilyRow kNetStatusInBmem{Row::Bmem, IDS_STR_NETWORK_STATUS, Value::NetworkStatus};
const FamilyRow kWirelessInMem{Row::Mem, IDS_STR_WIFI, Value::WirelessMode};
const FamilyRow kPanelFirmware{Row::Ga1, IDS_STR_PANEL_FIRM_VER, Value::PanelFirmware};
// The Ifb, Drv and Ga1 controls are reused as a set here: front relay board, back relay board,
// then the drive board, which moves to Ga1 because Drv is taken.
const FamilyRow kFrontRelay{Row::Ifb, IDS_FRONT_CIS_VER_TITLE, Value::FrontRelayBoard};
const FamilyRow kBackRelay{Row::Drv, IDS_BACK_CIS_VER_TITLE, Value::BackRelayBoard};
const FamilyRow kDriveInGa1{Row::Ga1, IDS_DRIVE_VER_TITLE, Value::DriveBoard};
const FamilyRow kFrontCcd{Row::Ifb, IDS_CCD_BOARD_VERSION, Value::FrontCcdBoard};
const FamilyRow kFrontMemory{Row::Mem, IDS_FRONT_MEMORY};

// The first row also serves codes no row names.
const std::vector<PanelFamily> kPanelFamilies = {
    {Codes{0, {3, 5}, {9, 11}, 15, 24, 30, 31, 35, 36}, {{Row::Ga1}, {Row::If}, kTermIfScsi, {Row::Pre}, kFbIfSupported}},
    {Codes{1, 2, {6, 8}, {37, 41}}, {{Row::Ga1}, {Row::If}, kTermIfScsi, kFbIfSupported}},
    {Codes{12},
     {{Row::Ifb}, {Row::Drv}, {Row::Ga1}, {Row::Ga2}, {Row::Ga3}, {Row::Mem}, {Row::If}, {Row::Pre}, {Row::Compat}}},
    {Codes{13, 28, 29},
     {{Row::Ifb, IDS_TITLE_CENTER_BOARD_VERSION}, {Row::Drv}, {Row::Ga1}, {Row::Ga2}, kFrontMemory, {Row::Bmem},
      {Row::If}, {Row::Pre}}},
    {Codes{14, 16},
     {{Row::Ifb}, {Row::Drv}, {Row::Ga1}, {Row::Ga2}, {Row::Ga3}, {Row::Mem}, {Row::If}, {Row::Pre}, {Row::Post},
      kFbIfSupported, {Row::Compat}}},
    {Codes{{17, 21}},
     {{Row::Drv}, {Row::Ga1}, {Row::Ga2}, {Row::Ga3}, kFrontMemory, {Row::Bmem}, {Row::If}, {Row::Pre}, {Row::Post},
      kFbIfSupported}},
    {Codes{22, 23},
     {kFrontCcd, {Row::Ccdb}, {Row::Drv}, {Row::Ga1}, {Row::Ga2}, {Row::Ga3}, kFrontMemory, {Row::Bmem}, {Row::If},
      {Row::Pre}, kFbIfSupported}},
    {Codes{25, 26, 27, 32},
     {{Row::Ifb}, {Row::Drv}, {Row::Ga1}, {Row::Ga2}, {Row::Ga3}, {Row::Mem}, {Row::If}, {Row::Pre}}},
    {Codes{33, 34},
     {{Row::Ifb, IDS_MC_VER, Value::MechaFirmware},
      {Row::Drv, IDS_PRE_IMPRINTER_VER, Value::PreImprinterFirmware, When::PreImprinterFitted},
      {Row::Ga1, IDS_POST_IMPRINTER_VER, Value::PostImprinterFirmware, When::PostImprinterFitted},
      {Row::Mem}, {Row::If}, {Row::Post}, {Row::Compat}}},
    {Codes{42, 43, {47, 53}},
     {{Row::Ifb, IDS_SOC_VERSION, Value::SocVersion}, {Row::Drv, IDS_CONTROL_BD_TYPE, Value::ControlBoardId},
      {Row::Ga1, IDS_PANEL_BOARD_TYPE, Value::PanelBoardType}, {Row::If}, {Row::Fb}}},
    {Codes{45, 46},
     {kFrontCcd, {Row::Ccdb}, {Row::Drv}, {Row::Ga1}, {Row::Ga2}, {Row::Ga3}, {Row::If}, {Row::Pre}, kFbIfSupported}},
    {Codes{54}, {{Row::Ga1, IDS_STR_GA_VERSION}, {Row::If}, {Row::Post}, kFbIfSupported}},
    {Codes{55, 56}, {{Row::Ga1, IDS_STR_GA_VERSION}, {Row::If}, {Row::Pre}}},
    {Codes{{57, 61}},
     {kFrontRelay, kBackRelay, kDriveInGa1, {Row::Ga2, IDS_LCD_VER_TITLE, Value::LcdBoard}, {Row::If}, {Row::Pre},
      {Row::Post}, kFbIfSupported}},
    {Codes{{62, 66}, {79, 83}},
     {kGaAsIfb, {Row::Drv, IDS_CONTROL_BD_TYPE, Value::ControlBoardId},
      {Row::Ga1, IDS_PANEL_BOARD_TYPE, Value::PanelBoardType}, {Row::If}, kFbIfSupported}},
    {Codes{{67, 70}}, {kGaAsIfb, kMac, kIp, kNetStatusInBmem, {Row::If}, {Row::Fb}}},
    {Codes{{71, 73}}, {kGaAsIfb, {Row::If}, {Row::Fb}}},
    {Codes{74}, {kGaAsIfb, kMac, kIp, kWirelessInMem, kNetStatusInBmem, {Row::If}, {Row::Fb}}},
    {Codes{75, 76}, {kGaAsIfb, kPanelFirmware, kMac, kIp, kNetStatusInBmem, {Row::If}, {Row::Fb}}},
    {Codes{77, 78}, {kGaAsIfb, kPanelFirmware, kMac, kIp, kWirelessInMem, kNetStatusInBmem, {Row::If}, {Row::Fb}}},
    {Codes{84},
     {kFrontRelay, kBackRelay, kDriveInGa1, kMac, kIp, {Row::Mem, IDS_STR_NETWORK_STATUS, Value::NetworkStatus},
      {Row::If}, {Row::Pre}, kFbIfSupported}},
    {Codes{85}, {kFrontRelay, kBackRelay, kDriveInGa1, {Row::If}, {Row::Pre}, kFbIfSupported}},
};

// The first family containing the code wins, so a code should be named in one family only.
const PanelFamily& FamilyOf(int code) {
    for (const PanelFamily& family : kPanelFamilies) {
        if (family.codes.Contains(code)) return family;
    }
    // Reached, for example, by model 44 and by codes above 85. The text pass then still has a list
    // to work from, while the layout pass treats 44 separately.
    return kPanelFamilies.front();
}

// Models whose flatbed counter text is written; for other models that control's text is not
// touched.
constexpr Codes kFlatbedCounterCodes{12, 13, 25, 28, 55, 56, {62, 66}};
// Models for which the layout pass does not turn on the two group frames. It does not hide them
// either.
constexpr Codes kBoxlessCodes{33, 34, {54, 56}};

// Connection kinds 1 and 2 count as SCSI. The test governs both the terminator row's visibility
// and its text, so the two cannot disagree.
bool IsScsiAttached(const CScannerInfo& scanner) {
    return scanner.connectionKind == 1 || scanner.connectionKind == 2;
}

// Decides visibility only. A row refused here still gets its text from WriteLabelsAndValues, and
// the rows after it move up.
bool RowShown(const FamilyRow& row, const CScannerInfo& scanner) {
    switch (row.when) {
    case When::Always: return true;
    case When::FlatbedSupported: return scanner.IsFlatbedOptionSupported() != 0;
    case When::ScsiAttached: return IsScsiAttached(scanner);
    // An invalid scanner counts as having no imprinter, whatever the flag holds.
    case When::PreImprinterFitted: return scanner.valid && scanner.PreImprinter;
    case When::PostImprinterFitted: return scanner.valid && scanner.PostImprinter;
    }
    return false;
}

// A fixed text field of the scanner, up to its terminator or its size.
template <size_t N>
std::string FieldText(const char (&field)[N]) {
    // A field filled to its last byte has no terminator, so the size must be tested before the
    // character is read. A 4-byte field holding "1.02" gives all four characters; "1.0" and a
    // terminator give three.
    size_t length = 0;
    while (length < N && field[length] != '\0') ++length;
    return std::string(field, length);
}

// Whether identification read the page a row's value comes from. The
// network values say "-" for an unread page themselves.
BOOL ValuePageRead(Row row, Value value, const CScannerInfo& scanner) {
    // The value is asked before the row because it can come from another page than the row's own.
    // On model 33 the Drv row shows the pre-imprinter firmware and depends on the firmware page,
    // though a plain Drv row depends on the board page. A new Value needs a case here as well as
    // in FieldValue.
    switch (value) {
    case Value::MechaFirmware:
    case Value::PanelFirmware:
    case Value::IfBootFirmware:
    case Value::PreImprinterFirmware:
    case Value::PostImprinterFirmware: return scanner.firmwarePageRead;
    case Value::FrontCcdBoard:
    case Value::SocVersion:
    case Value::ControlBoardId:
    case Value::PanelBoardType:
    case Value::GaVersion1:
    case Value::FrontRelayBoard:
    case Value::BackRelayBoard:
    case Value::DriveBoard:
    case Value::LcdBoard: return scanner.boardPageRead;
    case Value::MacAddress:
    case Value::IpAddress:
    case Value::NetworkStatus:
    case Value::WirelessMode: return TRUE;
    case Value::Default: break;
    }
    switch (row) {
    case Row::Firmware: return scanner.firmwarePageRead;
    case Row::Control:
    case Row::Ifb:
    case Row::Ccdb:
    case Row::Drv:
    case Row::Ga1:
    case Row::Ga2:
    case Row::Ga3:
    case Row::Term: return scanner.boardPageRead;
    case Row::Mem:
    case Row::Bmem:
    case Row::Pre:
    case Row::Post: return scanner.capabilityPageRead;
    case Row::Fb: return scanner.FlatbedStateKnown();
    case Row::Compat: return scanner.deviceClassRead;
    // These have no page flag to check, so RowValue never replaces them with "-".
    case Row::If:
    case Row::UsbId:
    case Row::Poff: break;
    }
    return TRUE;
}

std::string FieldValue(Row row, Value value, CScannerInfo& scanner, const StringLoader& load) {
    // A family's special value returns here and the row is not looked at. On model 84, Row::Mem
    // with NetworkStatus gives the network text and never reaches FormatMemorySize.
    switch (value) {
    case Value::FrontCcdBoard: return scanner.FormatCcdBoardVersion(TRUE);
    case Value::MechaFirmware: return scanner.FormatMechaFirmwareVersion(TRUE);
    case Value::PreImprinterFirmware: return scanner.valid ? FieldText(scanner.preImprinterFirmwareVersion) : "";
    case Value::PostImprinterFirmware: return scanner.valid ? FieldText(scanner.postImprinterFirmwareVersion) : "";
    case Value::SocVersion: return scanner.FormatSocVersion();
    case Value::ControlBoardId: return scanner.FormatControlBoardId();
    case Value::PanelBoardType: return scanner.FormatPanelBoardType();
    case Value::GaVersion1: return scanner.FormatGaVersion(0);
    case Value::FrontRelayBoard: return scanner.FormatRelayBoardVersion(TRUE);
    case Value::BackRelayBoard: return scanner.FormatRelayBoardVersion(FALSE);
    case Value::DriveBoard: return scanner.FormatDriveBoardVersion();
    case Value::LcdBoard: return scanner.FormatLcdBoardVersion();
    case Value::MacAddress: return scanner.FormatMacAddress();
    case Value::IpAddress: return scanner.FormatIpAddress(FALSE);
    case Value::NetworkStatus: return scanner.FormatNetworkStatus(FALSE);
    case Value::WirelessMode: return scanner.FormatWirelessMode(FALSE, load);
    case Value::PanelFirmware: return scanner.FormatPanelFirmwareVersion(TRUE);
    case Value::IfBootFirmware: return scanner.FormatIfBootFirmwareVersion(TRUE);
    case Value::Default: break;
    }
    switch (row) {
    case Row::Firmware: return scanner.FormatFirmwareVersion(TRUE);
    case Row::Control: return scanner.FormatControlBoardVersion();
    case Row::Ifb: return scanner.FormatIfBoardVersion();
    // FALSE selects the back board; the front one is asked for with TRUE through
    // Value::FrontCcdBoard.
    case Row::Ccdb: return scanner.FormatCcdBoardVersion(FALSE);
    case Row::Drv: return scanner.FormatDriveBoardVersion();
    case Row::Ga1: return scanner.FormatGaVersion(0);
    case Row::Ga2: return scanner.FormatGaVersion(1);
    case Row::Ga3: return scanner.FormatGaVersion(2);
    case Row::Mem: return scanner.FormatMemorySize(0);
    case Row::Bmem: return scanner.FormatMemorySize(1);
    // The device name is looked up on each call, which is why the text pass asks for this row just
    // once.
    case Row::If: return scanner.FormatInterface(FALSE, load) + GetStiDeviceName(scanner);
    // Empty for a connection other than SCSI. RowValue tests the board page first, so an unread
    // page gives "-" even then; the layout hides the row in that case.
    case Row::Term: return scanner.valid && IsScsiAttached(scanner) ? scanner.FormatTerminator(load) : "";
    case Row::Pre: return scanner.FormatImprinter(FALSE, load);
    case Row::Post: return scanner.FormatImprinter(TRUE, load);
    case Row::Fb: return scanner.FormatFlatbedState(load);
    case Row::Compat: return scanner.FormatCompatibleMode(load);
    case Row::UsbId: return scanner.valid ? FieldText(scanner.usbId) : "";
    case Row::Poff: {
        if (!scanner.valid) return "";
        // Zero means the automatic power-off is disabled and has its own wording; another number,
        // such as 15, is put into the sleep time text.
        if (scanner.powerOffMinutes == 0) return load(IDS_STRING_DISABLE);
        return FormatNumbers(load(IDS_SLEEP_TIME), {scanner.powerOffMinutes});
    }
    }
    return "";
}

// A row's value, or "-" where identification could not read its page: the
// zero or empty text the unread field keeps is no version of this scanner.
std::string RowValue(Row row, Value value, CScannerInfo& scanner, const StringLoader& load) {
    // Only a valid scanner can get the dash. For an invalid one the page flags are not consulted,
    // and FieldValue or the format methods decide what appears.
    if (scanner.valid && !ValuePageRead(row, value, scanner)) return "-";
    return FieldValue(row, value, scanner, load);
}

// Places a row's label and value in row `index` of the panel.
class RowStack {
public:
    // Takes the panel's geometry once, before any row is moved. The object keeps a reference to
    // the controls, so they must outlive it.
    explicit RowStack(const CLayoutControls& controls) : m_controls(controls) {
        const CRect firmwareLabel = controls.Rect(IDC_FIRM_VER_TITLE);
        m_labelX = firmwareLabel.left;
        m_valueX = controls.Rect(IDC_FIRM_VER).left;
        m_top = firmwareLabel.top;
        // The row distance is measured from the bottom of the Model label to the bottom of the
        // firmware label, the row below it. With bottoms at 20 and 34 the pitch is 14, and index 2
        // lies 28 below the firmware row.
        m_pitch = firmwareLabel.bottom - controls.Rect(IDC_MODEL_TITLE).bottom;
    }
    void Place(Row row, int index) const {
        const RowKind& kind = KindOf(row);
        // Index 0 is the firmware label's own place. Label and value share this top, so a value
        // control that sat slightly lower is aligned with its label.
        const int top = m_top + index * m_pitch;
        m_controls.MoveTo(kind.label, m_labelX, top);
        m_controls.MoveTo(kind.value, m_valueX, top);
        Show(row, true);
    }
    // Label and value are switched together, so neither is left standing alone.
    void Show(Row row, bool show) const {
        m_controls.Show(KindOf(row).label, show);
        m_controls.Show(KindOf(row).value, show);
    }

private:
    const CLayoutControls& m_controls;
    int m_labelX = 0;
    int m_valueX = 0;
    int m_top = 0;
    int m_pitch = 0;
};

}  // namespace

CInfoPanel::CInfoPanel(CDialog& dialog, const MainLayoutContext& context) : m_dialog(dialog), m_context(context) {}

// A nonzero saveFlag reads the controls into the dialog's members and refreshes only layout and
// buttons; zero also rewrites the texts.
void CInfoPanel::FillScannerInfoPanel(int saveFlag) {
    // Here only the dialog's own data is written out. No scanner text is formatted and the layout
    // is not applied, whatever saveFlag says.
    if (m_context.bIndicator || m_context.settings->DispOnly == 1) {
        m_dialog.UpdateData(FALSE);
        return;
    }
    // Must come before the texts are written: UpdateData(FALSE) copies members into their controls
    // and could otherwise overwrite them.
    m_dialog.UpdateData(saveFlag ? TRUE : FALSE);
    CMainLayout layout(m_dialog, m_context);
    if (saveFlag) {
        layout.ApplyModelLayout();
        layout.EnableFunctionButtons();
        return;
    }
    WriteLabelsAndValues();
    layout.ApplyModelLayout();
    layout.EnableFunctionButtons();
}

// Writes texts only and shows or hides nothing, so it also fills rows that the layout pass then
// leaves hidden.
void CInfoPanel::WriteLabelsAndValues() {
    const CLayoutControls controls(m_dialog);
    CScannerInfo& scanner = *m_context.scanner;
    const CScannerCounters& counter = *m_context.counter;
    const StringLoader load = LoadLayoutString;
    const int code = scanner.modelCode;
    const PanelFamily& family = FamilyOf(code);

    // Labels: the row kinds' own texts, then the family's, the last one set
    // winning. Template-labelled rows get their own caption back, so no
    // wording of an earlier scanner's family stays.
    for (const RowKind& kind : kRowKinds) {
        if (kind.labelString)
            controls.SetString(kind.label, kind.labelString);
        else
            controls.RestoreCaption(kind.label, kind.labelKey);
    }
    // The first two rows are in no family list, so their labels are changed here by hand. The
    // second row becomes the IF boot version, matching the value chosen for it below.
    if (code == 33 || code == 34) {
        controls.SetString(IDC_MAIN_VER_TITLE, IDS_IF_BOOT_VER);
        controls.SetString(IDC_FIRM_VER_TITLE, IDS_IF_VER);
    }
    for (const FamilyRow& row : family.rows) {
        // On model 84, for example, Row::Mem has just been given the memory label and now gets the
        // network status one. Running this before the loop over the row kinds would lose the
        // family's wording.
        if (row.labelString) controls.SetString(KindOf(row.row).label, row.labelString);
    }

    // Values.
    controls.SetText(IDC_MODEL, scanner.FormatProductName(load));
    controls.SetText(IDC_FIRM_VER, RowValue(Row::Firmware, Value::Default, scanner, load));
    // 33 and 34 show the IF boot firmware in the second row.
    const Value secondRow = code == 33 || code == 34 ? Value::IfBootFirmware : Value::Default;
    controls.SetText(IDC_MAIN_VER, RowValue(Row::Control, secondRow, scanner, load));
    // Written for every model, whether or not its family lists the row.
    controls.SetText(IDC_SCSI_ID, RowValue(Row::If, Value::Default, scanner, load));
    for (const FamilyRow& row : family.rows) {
        if (row.row == Row::If) continue;  // written above: asked only once of the driver
        controls.SetText(KindOf(row.row).value, RowValue(row.row, row.value, scanner, load));
    }

    controls.SetText(IDC_SYS_COUNT, counter.FormatSystemCounter());
    // Models 33 and 34 get the system counter only.
    if (code != 33 && code != 34) {
        if (kFlatbedCounterCodes.Contains(code)) controls.SetText(IDC_FB_COUNT, counter.FormatFlatbedCounter());
        controls.SetText(IDC_WARN_CLEANING, counter.FormatCleanCountWithCaution(load));
        controls.SetText(IDC_WARN_REPLACE, counter.FormatReplaceCountWithCaution(load));
        // Only these two models have the third counter, the paper feed count, written.
        if (code == 37 || code == 38) controls.SetText(IDC_WARN_REPLACE2, counter.FormatPaperFeedCountWithCaution(load));
    }

    // These four are written even where the family does not list them, which replaces an earlier
    // scanner's text. No family gives these rows a special value, so nothing written by the loop
    // is lost; a family that did so would have it overwritten here.
    controls.SetText(IDC_TERMINATER, RowValue(Row::Term, Value::Default, scanner, load));
    controls.SetText(IDC_IMPRINTER2, RowValue(Row::Pre, Value::Default, scanner, load));
    controls.SetText(IDC_IMPRINTER3, RowValue(Row::Post, Value::Default, scanner, load));
    controls.SetText(IDC_FLATBED, RowValue(Row::Fb, Value::Default, scanner, load));
}

// Starts from the family's list each time, so it can run again after a change of scanner. Texts
// are left alone except for the USB ID and power-off rows at the end.
void CInfoPanel::LayoutInfoPanelRows() {
    const CLayoutControls controls(m_dialog);
    CScannerInfo& scanner = *m_context.scanner;
    const int code = scanner.modelCode;
    const RowStack stack(controls);

    for (Row row : {Row::UsbId, Row::Poff, Row::Ccdb}) stack.Show(row, false);
    // The Model row heads the panel for every model.
    controls.Show(IDC_MODEL_TITLE, true);
    controls.Show(IDC_MODEL, true);

    // Model 44 shows the flatbed state alone, in the firmware row's place. The return also skips
    // the group frames and the extra rows below.
    if (code == 44) {
        for (const RowKind& kind : kRowKinds) stack.Show(kind.row, false);
        stack.Place(Row::Fb, 0);
        return;
    }

    // Indexed by Row like kRowKinds, and sized from it so the two stay equal in length.
    bool placed[std::size(kRowKinds)] = {};
    stack.Place(Row::Firmware, 0);
    stack.Place(Row::Control, 1);
    placed[static_cast<int>(Row::Firmware)] = placed[static_cast<int>(Row::Control)] = true;
    // Only a shown row takes a number, so hidden ones leave no gap. Model 1 on connection kind 1
    // without flatbed support has Ga1 at 2, If at 3 and Term at 4; on a connection other than SCSI
    // Term is skipped and the next free row is 4.
    int next = 2;
    for (const FamilyRow& row : FamilyOf(code).rows) {
        if (!RowShown(row, scanner)) continue;
        stack.Place(row.row, next++);
        placed[static_cast<int>(row.row)] = true;
    }
    // Hides what an earlier model may have left visible. It has to run before the USB ID and
    // power-off rows are placed, since those are not marked in placed and would be hidden again.
    for (const RowKind& kind : kRowKinds) {
        if (!placed[static_cast<int>(kind.row)]) stack.Show(kind.row, false);
    }

    if (!kBoxlessCodes.Contains(code)) {
        controls.Show(IDC_STATIC_ENV, true);
        controls.Show(IDC_STATIC_COUNTER, true);
    }

    // The extra rows continue from the next free number, below the family's last shown row. Their
    // values are written here because the text pass does not cover them.
    if (m_context.settings->Shipment || m_context.bFactorySwitch) {
        const StringLoader load = LoadLayoutString;
        controls.SetText(IDC_USBID, RowValue(Row::UsbId, Value::Default, scanner, load));
        stack.Place(Row::UsbId, next++);
        if (scanner.PowerOffSupport || scanner.StandbySupport) {
            controls.SetText(IDC_POWER_OFF, RowValue(Row::Poff, Value::Default, scanner, load));
            // Standby decides the label when the scanner supports both. The other branch restores
            // the caption, so a standby label set for an earlier scanner does not remain.
            if (scanner.StandbySupport)
                controls.SetString(IDC_POWER_OFF_TITLE, IDS_STANDBY2);
            else
                controls.RestoreCaption(IDC_POWER_OFF_TITLE, "IDC_POWER_OFF_TITLE");
            stack.Place(Row::Poff, next++);
        }
    }
}
