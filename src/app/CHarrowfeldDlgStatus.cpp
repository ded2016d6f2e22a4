// The main window's status refresh: the status box, the two error-code
// fields and the alert colour from the scanner's status page, the option
// unit's status, the network error, the roller warnings of the counters and
// the caution bytes of the lamps, plates, rollers and ion outlets.
#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <iterator>
#include <span>

#include "app/AppResource.h"
#include "app/CHarrowfeldDlg.h"
#include "device/commands/ReportCommandResult.h"
#include "device/commands/VendorReadCommands.h"
#include "device/connection/ConnectionLibrary.h"
#include "device/model/CScannerStatus.h"
#include "platform/BigEndian.h"
#include "platform/Locale.h"
#include "platform/ui/WindowActivation.h"
#include "resources/StringIds.h"

namespace {

constexpr DWORD kRefreshLockTimeoutMs = 500;
// Compared with lastStatus after a status read: the device is held by another user, which is not
// the same as being disconnected.
constexpr WORD kInUseByOther = 0x1E5;
constexpr BYTE kCautionDue = 100;    // a roller caution level at its limit
constexpr BYTE kCautionLamp = 255;   // a lamp, plate or ion-outlet caution
// A status whose first byte has this value is treated as no error, even though the four bytes are
// not zero.
constexpr BYTE kErrorFirstByteNotShown = 0x10;
constexpr BYTE kStateBecomingReady = 3;
constexpr int kNetworkErrorHoldMs = 10000;
constexpr BYTE kSensorDirtyCode = 24;

// Warning bits of the refresh.
constexpr int kWarnClean = 0x1;
// GetRollerWarnings returns its result in these same bits, so the values here must stay in step
// with it. The paper-feed bit comes from there alone; the caution bytes never set it.
constexpr int kWarnReplace = 0x2;
constexpr int kWarnPaperFeed = 0x4;
constexpr int kWarnLampOrPlate = 0x8;

// The network error codes that [Debug] CErrorCheck steps through.
constexpr BYTE kNetworkTestCodes[] = {0,  8,  9,  16, 32,  33,  34,  35,  36,  48,  64,  65,  96,
                                      97, 98, 99, 100, 101, 112, 113, 114, 115, 116, 117, 128, 129};

// Both ends are included.
bool InRange(BYTE code, BYTE first, BYTE last) { return code >= first && code <= last; }

// The caution groups of the reference plates.
enum class PlateGroup { Standard, Background, Plate4, BackgroundPlate, Other };

// Decides which pair of texts a worn plate gets. Models in none of the lists, including those
// below 12 that name no family, end in Other, which has a message but no remedy text.
PlateGroup PlateGroupOf(const CScannerInfo& s) {
    const BYTE c = s.modelCode;
    if (c == 12 || c == 13 || c == 22 || c == 23 || InRange(c, 25, 29) || c == 32 || c == 45 || c == 46 ||
        InRange(c, 54, 56) || s.IsModelCode47to53() || s.IsModelCode62to66())
        return PlateGroup::Standard;
    if (c == 84 || c == 85) return PlateGroup::Background;
    if (InRange(c, 37, 43) || s.IsModelCode71to73() || s.IsModelCode74() || s.IsModelCode67to70() ||
        s.IsModelCode75to78() || s.IsModelCode79to83())
        return PlateGroup::Plate4;
    if (s.IsModelCode57or59or60() || s.IsModelCode58or61()) return PlateGroup::BackgroundPlate;
    return PlateGroup::Other;
}

// The code alone is not enough: the sensor list is added just for the models FormatSensorList has
// a table for, 54, 57 to 61, 84 and 85. Keep the two in step.
bool IsSensorDirtyError(const CScannerInfo& scanner, const ErrorTableRow& row) {
    const BYTE c = scanner.modelCode;
    return row.code == kSensorDirtyCode && (c == 54 || InRange(c, 57, 61) || c == 84 || c == 85);
}

// "( name, name )" of the sensors whose bits the error's second byte sets,
// in the model's order; empty when none is set.
std::string FormatSensorList(const CScannerInfo& scanner, BYTE sensors, const CResIni& ini) {
    struct Sensor {
        BYTE mask;
        UINT name;
    };
    constexpr Sensor kWaiting{0x40, IDS_ERR_U18_WAITING_SENSOR_NAME};
    constexpr Sensor kStarting{0x20, IDS_ERR_U18_STARTING_SENSOR_NAME};
    constexpr Sensor kPaperJam{0x10, IDS_ERR_U18_PAPER_JAM_SENSOR_NAME};
    // Shares its bit with the paper jam sensor, so a model's table may hold one of the two but not
    // both.
    constexpr Sensor kSlip{0x10, IDS_ERR_U18_SLIP_DETECTOR_SENSOR_NAME};
    constexpr Sensor kExit{0x08, IDS_ERR_U18_EXIT_SENSOR_NAME};
    constexpr Sensor kJam{0x04, IDS_ERR_U18_JAM_SENSOR_NAME};
    constexpr Sensor kSkew{0x03, IDS_ERR_U18_SKEW_SENSOR_NAME};  // bit 1 or bit 0

    const BYTE c = scanner.modelCode;
    static constexpr Sensor k54[] = {kWaiting, kStarting, kPaperJam, kExit};
    static constexpr Sensor k57[] = {kWaiting, kStarting, kSlip, kExit, kJam, kSkew};
    static constexpr Sensor k58[] = {kWaiting, kStarting, kSlip, kExit, kJam};
    static constexpr Sensor k84[] = {kWaiting, kStarting, kSlip, kSkew};
    static constexpr Sensor k85[] = {kWaiting, kStarting, kSlip};
    // Stays empty for a model without a table, so the loop finds nothing and the result is an
    // empty string.
    std::span<const Sensor> sensorsOfModel;
    if (c == 54) sensorsOfModel = k54;
    else if (c == 57 || c == 59 || c == 60) sensorsOfModel = k57;
    else if (c == 58 || c == 61) sensorsOfModel = k58;
    else if (c == 84) sensorsOfModel = k84;
    else if (c == 85) sensorsOfModel = k85;

    std::string names;
    // For model 57 and the byte 0x61, the bits 0x40, 0x20 and 0x01 give the waiting, starting and
    // skew names, in table order and separated by commas.
    for (const Sensor& sensor : sensorsOfModel) {
        if (!(sensors & sensor.mask)) continue;
        if (!names.empty()) names += ", ";
        names += ini.LoadStringEX(sensor.name);
    }
    return names.empty() ? std::string() : "( " + names + " )";
}

// Padded with zeros to eight lower-case digits: 0x1F becomes "0000001f".
std::string Hex8(DWORD value) {
    char text[16];
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(value));
    return text;
}

}  // namespace

void CHarrowfeldDlg::EnableErrorFields(BOOL errNo, BOOL errNo2) {
    if (CWnd* field = GetDlgItem(IDC_EDIT_ERRNO)) field->EnableWindow(errNo);
    if (CWnd* field = GetDlgItem(IDC_EDIT_ERRNO2)) field->EnableWindow(errNo2);
}

// Called on every refresh that reaches its end with the alert on, so the taskbar flashes again
// while the window stays in the background.
void CHarrowfeldDlg::FlashIfInBackground() {
    if (!IsForegroundWindow(this)) FlashWindowTray(this, 10, 500);
}

// Works in stages: read the scanner, then the option unit if the scanner has no error to show,
// then build the text as error, roller warnings, ion outlets, lamps and plates. A nonzero reread
// also attaches the counters anew and refills the information panel at the end. Several states
// return early, each having to set the controls itself.
void CHarrowfeldDlg::RefreshScannerStatus(int reread) {
    // Kept to tell at the end whether anything changed, so that an unchanged status does not
    // redraw the controls at each poll.
    const std::string oldErrNo = m_strErrNo;
    const std::string oldStatus = m_strStatus;
    const std::string oldErrNo2 = m_strErrNo2;
    const int oldAlert = m_editStatus.m_nStatus;

    PollingInProgress = 1;
    DevSetLockTimeout(kRefreshLockTimeoutMs);
    // Every path out of the refresh restores the command layer.
    struct Restore {
        ~Restore() {
            PollingInProgress = 0;
            DevSetLockTimeout(DEV_DEFAULT_LOCK_TIMEOUT_MS);
        }
    } restore;

    // The codes are cleared up front, but the status text is not: it stays until the first write
    // with replace set, and on some paths it is meant to stay.
    m_strErrNo2.clear();
    m_strErrNo.clear();

    const CResIni& ini = AppIni();
    // The first text written replaces the box and later ones are appended. Both helpers below
    // share this flag, so whichever section speaks first clears the old text.
    int replace = 1;
    auto write = [&](UINT id) {
        SetStatusText(id, replace);
        replace = 0;
    };
    auto cautionBlock = [&](std::initializer_list<UINT> ids) {
        SetStatusText(IDS_WARNING, replace);
        replace = 0;
        for (UINT id : ids) SetStatusText(id, 0);
    };
    auto updateControls = [&] {
        m_bUpdating = true;
        UpdateData(FALSE);
        m_bUpdating = false;
        // A colour change alone is shown too.
        if (m_editStatus.m_nStatus != oldAlert) m_editStatus.Invalidate();
    };
    auto fillPanel = [&] {
        FillScannerInfoPanel(0);
        if (m_editStatus.m_nStatus != oldAlert) m_editStatus.Invalidate();
    };
    auto alert = [&](int on) { m_editStatus.m_nStatus = on; };

    const BYTE code = m_scanner.modelCode;
    CScannerStatus status(&m_scanner);
    const ErrorTableRow* row = nullptr;
    const ErrorTableRow* lanRow = nullptr;
    bool errorShown = false;
    bool flatbedErrorShown = false;
    bool networkErrorShown = false;
    bool becomingReady = false;
    int warnings = 0;
    // By index: 0 roller cleaning, 1 roller replacement, 2 front lamp, 3 back lamp, 4 front plate,
    // 5 back plate, 6 ion outlets.
    BYTE cautions[7] = {};
    bool cautionsRead = false;

    // Not connected: the red "not connected" text, unless another program
    // holds the device lock (then the old text stays).
    auto notConnected = [&](bool evenWhileLocked) {
        if (evenWhileLocked || !m_bMutexBusy) {
            alert(1);
            SetStatusText(IDS_ERR_NOTCONNECT, 1);
        }
        updateControls();
        ShowOptionUnitErrorMarker(FALSE);
        EnableErrorFields(FALSE, FALSE);
    };
    // Being in use elsewhere is no fault, so the alert colour is switched off. The callers update
    // the controls and error fields themselves.
    auto inUseByOther = [&] {
        alert(0);
        SetStatusText(IDS_ERR_ScanUsed, 1);
        ShowOptionUnitErrorMarker(FALSE);
        m_bUsedByOther = 1;
    };

    // This model skips all scanner reads: row stays null, no cautions are read, and its state
    // comes from the option unit section below.
    if (code == 44) {
        // The flatbed option unit itself is the device.
        if (!m_scanner.valid) {
            notConnected(true);
            return;
        }
    } else {
        if (reread || (InRange(code, 37, 39) && m_scanner.valid)) {
            // A failed attach ends the refresh before any status text is written.
            if (!m_counter.Attach(&m_scanner, 1)) return;
        }
        if (!m_scanner.valid) {
            notConnected(false);
            return;
        }

        const BOOL read = status.Read(1, 1);
        // Tested before the read's result: otherwise a scanner another program is using could be
        // marked as not connected.
        if (status.lastStatus == kInUseByOther) {
            inUseByOther();
            updateControls();
            EnableErrorFields(FALSE, FALSE);
            return;
        }
        m_bUsedByOther = 0;
        if (!read) {
            // Later refreshes then stop at the check above, without a status read, until valid is
            // set again.
            m_scanner.valid = 0;
            alert(1);
            SetStatusText(IDS_ERR_NOTCONNECT, 1);
            ShowOptionUnitErrorMarker(FALSE);
            fillPanel();
            EnableErrorFields(FALSE, FALSE);
            return;
        }

        // These four models take no warnings from the counters; the caution bytes below can still
        // add some.
        if (code != 33 && code != 34 && code != 42 && code != 43) warnings = m_counter.GetRollerWarnings();

        if (code >= 12) {
            cautionsRead = GetCautionStatus(m_scanner.hostAdapterId, m_scanner.targetId, &cautions[0],
                                            &cautions[1], &cautions[2], &cautions[3], &cautions[4],
                                            &cautions[5], &cautions[6], 1) != 0;
            if (cautionsRead) {
                // Cleared before the tests below, so the back side raises neither a warning bit
                // here nor a text in the lamp section.
                if (m_scanner.SideID == 1) {
                    cautions[3] = 0;  // back lamp
                    cautions[5] = 0;  // back plate
                }
                if (cautions[0] == kCautionDue) warnings |= kWarnClean;
                // Models 37 and 38 take their replacement warning from the counters alone. The
                // level must be exactly 100 to count.
                if (cautions[1] == kCautionDue && code != 37 && code != 38) warnings |= kWarnReplace;
                for (int i = 2; i <= 5; ++i)
                    if (cautions[i] == kCautionLamp) warnings |= kWarnLampOrPlate;
            } else {
                // Nothing a failed read may have left in the bytes is used later.
                std::fill(std::begin(cautions), std::end(cautions), 0);
            }
        }

        if (m_scanner.HasLanInterface()) {
            // Each refresh shows the next test code in place of the real one. The index wraps with
            // the table's size: after entry 25, the last of 26, comes 0.
            if (m_settings.CErrorCheck) {
                status.networkErrorCode = kNetworkTestCodes[m_nNetworkTestIndex];
                m_nNetworkTestIndex = (m_nNetworkTestIndex + 1) % static_cast<int>(std::size(kNetworkTestCodes));
                status.networkErrorFlag |= 0x01;
            }
            if (status.networkErrorFlag & 0x01) {
                networkErrorShown = true;
                // Set together with networkErrorShown, so lanRow may be used without a null check
                // wherever that flag is true.
                lanRow = &status.FindLanErrorEntry();
            }
        }

        // The first status byte is the highest: the bytes 18 40 00 00 give 0x18400000, shown as
        // "18400000".
        const DWORD value = be::Get32(status.statusBytes);
        row = &status.FindErrorEntry();
        if (value != 0 && status.statusBytes[0] != kErrorFirstByteNotShown) {
            m_strErrNo2 = Hex8(value);
            // A status the table has no message for still shows its hex value, but it does not
            // count as an error and leaves the alert off.
            errorShown = row->messageId != IDS_ERR_NONE;
        } else {
            becomingReady = status.scannerState == kStateBecomingReady;
        }
    }

    // The flatbed option unit's own status.
    if (!errorShown && m_scanner.IsFlatbedConnected()) {
        const BOOL read = status.ReadOptionUnitStatus(1);
        if (status.lastStatus == kInUseByOther) {
            inUseByOther();
            fillPanel();
            EnableErrorFields(FALSE, FALSE);
            return;
        }
        // Unlike a failed scanner read, this does not clear m_scanner.valid, so the next refresh
        // asks the scanner again.
        if (!read) {
            ShowOptionUnitErrorMarker(FALSE);
            fillPanel();
            EnableErrorFields(FALSE, FALSE);
            return;
        }
        m_bUsedByOther = 0;
        const DWORD value = be::Get32(status.statusBytes);
        const ErrorTableRow& flatbedRow = status.FindFlatbedErrorEntry();
        if (value != 0 && flatbedRow.messageId != IDS_ERR_NONE) {
            m_strErrNo2 = Hex8(value);
            flatbedErrorShown = true;
            // From here the code text, message and remedy are the unit's, not those of the
            // scanner's row.
            row = &flatbedRow;
            ShowOptionUnitErrorMarker(TRUE);
        } else {
            // The unit's state replaces the scanner's, so with a unit connected it is the unit
            // that decides whether "becoming ready" is shown.
            becomingReady = status.scannerState == kStateBecomingReady;
            ShowOptionUnitErrorMarker(FALSE);
        }
    }

    // Only model 44 gets here without a row; for the others the scanner section has set one or
    // returned.
    if (!row) {
        // The option unit itself without an error has no row of its own:
        // it still says how it is, rather than keeping an older text.
        alert(0);
        SetStatusText(becomingReady ? IDS_ERR_BecomeReady : IDS_ERR_NONE, 1);
    } else {
        if (!errorShown && !flatbedErrorShown && !networkErrorShown) {
            alert(0);
            // Returns before the warnings, so roller, lamp and plate texts wait until the device
            // is ready.
            if (becomingReady) {
                SetStatusText(IDS_ERR_BecomeReady, 1);
                fillPanel();
                EnableErrorFields(FALSE, FALSE);
                return;
            }
            m_strErrNo = row->codeText;
        } else {
            alert(1);
            // A network error on its own shows its own code and no hex value. Beside a scanner or
            // unit error, the code fields belong to that error.
            if (networkErrorShown && !errorShown && !flatbedErrorShown) {
                m_strErrNo = lanRow->codeText;
                m_strErrNo2.clear();
            } else {
                m_strErrNo = row->codeText;
            }
        }

        // With no error but a warning pending, the "no error" text is left out, and the warning's
        // first block replaces the old text instead.
        if (warnings == 0 || m_editStatus.m_nStatus == 1) {
            if (errorShown || flatbedErrorShown) {
                write(row->messageId);
                SetStatusText(row->remedyId, 0);
                if (errorShown && IsSensorDirtyError(m_scanner, *row)) {
                    SetStatusText(IDS_ERR_REMAINDOC_ADD_MESSAGE, 0);
                    // statusBytes still hold the scanner's reply here: errorShown means the option
                    // unit was not read.
                    const std::string sensors = FormatSensorList(m_scanner, status.statusBytes[1], ini);
                    if (!sensors.empty()) SetStatusText(sensors, 0);
                }
                if (flatbedErrorShown) {
                    char unitCode[16];
                    // The unit's first status byte in decimal, at least three digits: 5 gives
                    // "(005)".
                    std::snprintf(unitCode, sizeof unitCode, "(%03d)", status.statusBytes[0]);
                    SetStatusText(std::string(unitCode), 0);
                    fillPanel();
                    // A unit error ends the refresh, so no roller, ion outlet, lamp or plate text
                    // is added to it.
                    return;
                }
                if (networkErrorShown && m_scanner.HasLanInterface()) {
                    SetStatusText(lanRow->messageId, 0);
                    SetStatusText(lanRow->remedyId, 0);
                    // The longer hold belongs to the stepping test, so that a test code stays
                    // readable before the next one; real network errors do not change it.
                    if (m_settings.CErrorCheck) m_nStatusHoldMs = kNetworkErrorHoldMs;
                }
            } else if (networkErrorShown) {
                write(lanRow->messageId);
                SetStatusText(lanRow->remedyId, 0);
                if (m_settings.CErrorCheck) m_nStatusHoldMs = kNetworkErrorHoldMs;
            } else {
                write(row->messageId);
                SetStatusText(row->remedyId, 0);
            }
        }

        // With just the lamp-or-plate bit, the alert is switched on but nothing is written here.
        // replace is then still 1 if no error was shown, and the lamp section's first block clears
        // the box.
        if (warnings != 0) {
            alert(1);
            const bool afterRoller = m_scanner.hasAfterRollerCounters != 0;
            // For models 37 and 38 this bit can only have come from the counters, and the second
            // replacement counter selects their own pair of texts.
            if (warnings & kWarnReplace) {
                if ((code == 37 || code == 38) && m_scanner.secondReplaceCounter)
                    cautionBlock({IDS_ERR_DFP_REP, IDS_DEAL_DFP_REP2});
                else
                    cautionBlock({IDS_ERR_REP2, afterRoller ? IDS_DEAL_REP3 : IDS_DEAL_REP2});
            }
            if (warnings & kWarnPaperFeed)
                cautionBlock({IDS_ERR_PF_REP, afterRoller ? IDS_DEAL_PF_REP2 : IDS_DEAL_PF_REP});
            // The parts list is appended straight to m_strStatus, so one of the two blocks above
            // must have run first to replace the old text. Cleaning is left out when a replacement
            // is due: bits 0x3 give the replacement text and the kit, not the cleaning text.
            if (warnings & (kWarnReplace | kWarnPaperFeed)) {
                // The kit's text brings its own line break. The kit's part
                // numbers follow the machine's language, not the user's.
                m_strStatus += m_scanner.FormatRollerKitParts(GetSystemDefaultLangID(),
                                                              [&ini](UINT id) { return ini.LoadStringEX(id); });
            } else if (warnings & kWarnClean) {
                cautionBlock({IDS_ERR_CLEAN, afterRoller ? IDS_DEAL_CLEAN2 : IDS_DEAL_CLEAN});
            }
        }

        // The ion outlet byte is not part of warnings, so this block follows whatever was written
        // above, even the "no error" text.
        if (cautionsRead && cautions[6] == kCautionLamp) {
            alert(1);
            cautionBlock({IDS_ERR_IONIZER});
        }
    }

    // Lamps and reference plates.
    if (code >= 12 && cautionsRead) {
        const bool frontLamp = cautions[2] == kCautionLamp;
        const bool backLamp = cautions[3] == kCautionLamp;
        const bool frontPlate = cautions[4] == kCautionLamp;
        const bool backPlate = cautions[5] == kCautionLamp;
        if (frontLamp || backLamp || frontPlate || backPlate) alert(1);
        if (frontLamp) cautionBlock({IDS_ERR_FLAMP, IDS_DEAL_FLAMP});
        if (backLamp) cautionBlock({IDS_ERR_BLAMP, IDS_DEAL_BLAMP});
        const PlateGroup group = PlateGroupOf(m_scanner);
        if (frontPlate) {
            switch (group) {
            case PlateGroup::Standard: cautionBlock({IDS_ERR_FPLATE, IDS_DEAL_FPLATE}); break;
            case PlateGroup::Background: cautionBlock({IDS_ERR_FBACKGROUND, IDS_DEAL_BACKGROUND}); break;
            case PlateGroup::Plate4: cautionBlock({IDS_ERR_FBPLATE4, IDS_DEAL_FBPLATE4}); break;
            case PlateGroup::BackgroundPlate: cautionBlock({IDS_ERR_BACKGROUNDPLATE, IDS_DEAL_BACKGROUNDPLATE}); break;
            case PlateGroup::Other: cautionBlock({IDS_ERR_FBPLATE3}); break;
            }
        }
        // In the first two groups a worn back plate has its own message, so both plates can be
        // listed one after the other.
        if (backPlate) {
            switch (group) {
            case PlateGroup::Standard: cautionBlock({IDS_ERR_BPLATE, IDS_DEAL_BPLATE}); break;
            case PlateGroup::Background: cautionBlock({IDS_ERR_BBACKGROUND, IDS_DEAL_BACKGROUND}); break;
            // Both plates share one text in these groups: shown once.
            case PlateGroup::Plate4:
                if (!frontPlate) cautionBlock({IDS_ERR_FBPLATE4, IDS_DEAL_FBPLATE4});
                break;
            case PlateGroup::BackgroundPlate:
                if (!frontPlate) cautionBlock({IDS_ERR_BACKGROUNDPLATE, IDS_DEAL_BACKGROUNDPLATE});
                break;
            case PlateGroup::Other:
                if (!frontPlate) cautionBlock({IDS_ERR_FBPLATE3});
                break;
            }
        }
    }

    // The long part of the refresh is over, so the normal timeout is back before the window is
    // updated. The Restore object sets it again on return, and PollingInProgress stays 1 until
    // then.
    DevSetLockTimeout(DEV_DEFAULT_LOCK_TIMEOUT_MS);
    if (m_editStatus.m_nStatus == 1) FlashIfInBackground();

    // When the texts are the same and just the colour differs, redrawing the status box is enough.
    if (m_strErrNo != oldErrNo || m_strStatus != oldStatus || m_strErrNo2 != oldErrNo2) {
        updateControls();
    } else if (m_editStatus.m_nStatus != oldAlert) {
        m_editStatus.Invalidate();
    }
    // A code field is enabled only while it has something to show.
    EnableErrorFields(m_strErrNo.empty() ? FALSE : TRUE, m_strErrNo2.empty() ? FALSE : TRUE);
    std::string marker;
    GetDlgItemText(IDC_EDIT_ERR_QQ517, marker);
    // The option unit's marker field is disabled here when empty; this step does not enable it
    // again.
    if (marker.empty()) {
        if (CWnd* field = GetDlgItem(IDC_EDIT_ERR_QQ517)) field->EnableWindow(FALSE);
    }
    if (reread) fillPanel();
}
