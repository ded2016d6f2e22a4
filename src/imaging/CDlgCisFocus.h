#pragma once
// The technician's live view of the contact image sensors: the scanner is
// put into a line-read mode, the newest sensor line of every colour and side
// is read on a timer and drawn as a graph while focus and light level are
// adjusted. Opened from "CIS Focus..." (focus mode) and from "Image Sensor
// Output..." (image-sensor mode). Line data can be saved to and loaded from
// sensor-line data files.
#include <array>
#include <string>
#include <vector>

#include "device/model/CFocusProfiles.h"
#include "device/model/CLineProfiles.h"
#include "device/model/ScannerGoneWatch.h"
#include "foundation/DebugSettings.h"
#include "imaging/CAdjustValues.h"
#include "imaging/SensorLineCsv.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Font.h"
#include "resources/CResIni.h"

class CDlgCisFocus : public CDialog {
public:
    explicit CDlgCisFocus(CWnd* parent = nullptr);
    ~CDlgCisFocus() override;

    static constexpr int kMaxPixels = kSensorLineSamples;
    static constexpr UINT_PTR kMeasureTimerId = 1;

    CSpinButtonCtrl m_spinGain;
    CSpinButtonCtrl m_spinEnd;
    CSpinButtonCtrl m_spinStart;
    CSpinButtonCtrl m_spinOffset;
    int m_nDispMode = 0;       // 0 Full Display, 1 Partial Display
    int m_nSide = 0;           // 0 front, 1 back
    int m_nColorMode = 0;      // 0 Color, 1 Gray
    int m_nBackground = 1;     // 0 Black, 1 White, 2 White Level
    BOOL m_bShowB = 0;
    BOOL m_bShowG = 0;
    BOOL m_bShowR = 0;
    UINT m_nGain = 128;        // 0..255
    int m_nOrigGain[6] = {};   // codes 22, 23 in image mode: put back on destroy
    BOOL m_bGainsRead = 0;     // the gain fields (m_nOrigGain too) hold what the scanner had
    UINT m_nOffset = 0;        // subtracted from 16-bit samples
    int m_nReviceView = 0;     // 0 Standard
    int m_nMeasureMode = 0;    // 0 WHITE, 1 MTF, 2 VMDK, 3 Ostra
    BOOL m_bShadingRevice = 0;
    int m_nLineCycle = 266;    // 150..2000
    int m_nTestRange = 0;      // 0 Effective, 1 Possible
    BOOL m_bReady = 0;
    BOOL m_bRunning = 0;
    UINT_PTR m_nTimerId = 0;
    BOOL m_bReserved = 0;
    BOOL m_bFocusMode = 1;
    int m_nPixels = 0;
    BOOL m_bEdgeMarkers = 0;
    // Set by the opener with the engineering flag; the view itself offers
    // both sides on every model.
    BOOL m_bBackSide = 1;
    int m_nRangeStart = 1;     // 1-based, inclusive
    int m_nRangeEnd = 1;
    // Colour 0 front, colour 0 back, colour 1 front, colour 1 back, colour 2
    // front, colour 2 back (red, green, blue).
    SensorLines m_line{};
    int m_nLine1Percent = 60;
    int m_nLine2Percent = 10;
    std::string m_strDataFile;

    struct SavedSleep {
        int sleepEnabled = 1;
        BYTE sleepMinutes = 15;
        int powerOffEnabled = 1;
        WORD powerOffMinutes = 30;
    };
    SavedSleep m_savedSleep;
    // The line-read mode START put the scanner in (0: none), the one STOP
    // ends: the background and paper source may change meanwhile.
    BYTE m_nRunLineMode = 0;
    // By paper path: front 300, back 300, front 600, back 600 dpi, flatbed
    // 300, flatbed 600 dpi.
    BYTE m_gainLevel[6] = {128, 128, 128, 128, 128, 128};
    // The m_gainLevel slots the technician set in the gain field (both
    // sides' where the field is one gain for both): where the gains are
    // read again at START, these keep their value.
    bool m_gainTyped[6] = {};
    // The gain page as the scanner held it at its last read (as the view
    // opened, or at START): every gain block is this page with the gains
    // the view sets, so the bytes beside them (the LED levels, the gains of
    // the paths not set) go back as they were.
    BYTE m_gainPage[12] = {};
    BOOL m_bGainPageRead = 0;
    // START has sent the measurement's gains: Close puts m_gainPage back.
    BOOL m_bGainsSet = 0;
    CAdjustValues m_adjust;
    int m_nTimerMs = 100;
    BOOL m_bTimerSave = 0;
    BOOL m_bAllPix = 1;
    CFocusProfiles* m_pFocusProfiles = nullptr;
    CLineProfiles* m_pLineProfiles = nullptr;
    DebugSettings* m_pSettings = nullptr;
    int m_nResolution = 1;     // 0 300 dpi, 1 600 dpi
    int m_nPaperSource = 0;    // 0 ADF, 1 Flatbed

    // The readers the opener binds to its scanner and points the slots at.
    CFocusProfiles m_focusProfiles;
    CLineProfiles m_lineProfiles;

    // The measurement.
    void StartFocusMeasure();
    void StopFocusMeasure();
    // Paints the lines of one side (0 front, else back) into the graph.
    void DrawFocusGraph(int side);
    // The points of the last drawing, per colour (0 red, 1 green, 2 blue),
    // and how many of each were drawn.
    const std::vector<POINT>& GraphPoints(int colour) const { return m_points[colour]; }
    int GraphPointCount() const { return m_nPointCount; }

    // The sensor-line data file: TRUE when written (a file error has been
    // shown otherwise) / when loaded into the lines and the settings.
    BOOL SaveReviceData(const std::string& path);
    BOOL LoadReviceData(const std::string& path);
    // The file the user chooses for Save (FALSE: cancelled), and the name of
    // a timed save.
    BOOL SaveFocusCsv(std::string& path);
    void MakeFocusLogName(std::string& path);

    static const DialogTemplate kTemplate;
    static const _res_def kTexts[];
    static const int kTextCount;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnCancel() override;
    void OnTimer(UINT_PTR id) override;
    void OnDestroy() override;
    void OnPaint() override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnGetMinMaxInfo(MINMAXINFO* info) override;
    void OnHScroll(UINT sbCode, UINT pos, CScrollBar* scrollBar) override;
    const MessageMapBase* GetMessageMap() const override;

private:
    void OnButtonStart() { StartFocusMeasure(); }
    void OnButtonStop() { StopFocusMeasure(); }
    void OnButtonSave();
    void OnRadioSide();
    void OnRadioColorMode();
    void OnRadioResolution();
    void OnRadioPaperSource();
    void OnRadioBackground();
    void OnChangeGain();
    void OnDeltaposGain(NMHDR* header, LRESULT* result);
    void OnDeltaposStart(NMHDR* header, LRESULT* result);
    void OnDeltaposEnd(NMHDR* header, LRESULT* result);
    void OnChangeRangeEdit();
    void OnKillfocusRangeEdit();
    void OnRadioDispMode();
    void OnButtonRangeToStart();
    void OnButtonRangeToMiddle();
    void OnButtonRangeToEnd();
    void OnCheckLines();
    void OnCheckShadingRevice();

    BYTE Model() const;
    CScannerInfo* Scanner() const;
    std::string DorvikPath() const;
    // Shows or hides a control and enables it alike.
    void ShowControl(UINT id, BOOL show);
    void EnableControl(UINT id, BOOL enable);
    void HideAndDisable(std::initializer_list<UINT> ids);
    // The line length of the model at the chosen resolution (CISFocusWidth
    // replaces it only when the view opens).
    int ModelPixels() const;
    // The m_gainLevel slot of the current side, resolution and paper path.
    int GainSlot() const;
    // The gain field edits the slot of the current path alone.
    bool GainPerPath() const;
    void ChooseSideGain();
    void ClearLines();
    void MoveRange(int start, int end);
    void UpdateRangeControls();
    void UpdateRangeScrollBar();
    void SetCloseEnabled(BOOL enable);
    // FALSE, writing nothing, while the gain page was never read: its bytes
    // beside the gains are not known.
    BOOL WriteGainBlock(const BYTE (&block)[12]);
    // The model reads the scanner's gains as the view opens, in this mode;
    // its START writes a gain block from them.
    bool ReadsGains() const;
    // The model's START writes a gain block in this mode.
    bool WritesGains() const;
    // The gain page into m_gainPage; FALSE when it cannot be read or came
    // back garbled (a message has said so).
    BOOL ReadGainPage();
    // The scanner's gains into the gain fields of the model (22 and 23 also
    // keep them to put back at close); FALSE when they cannot be read.
    BOOL ReadGains();
    void SendLineCycle();
    // Gives the scanner's reservation back when the view holds one.
    void ReleaseReservation();
    // START could not start the measurement: the session and the
    // reservation go back, and a scanner gone is said once (START greyed).
    void StartEnded();
    // The line-read mode START selected off: TRUE when the scanner took it
    // (a refused stop gives FALSE and the reservation back).
    BOOL LineModeOff();
    BOOL SelectLineMode(BYTE parameter, BOOL skip, int optionA = 0, int optionB = 0, int lineKind = 0,
                        BOOL alternate = FALSE);
    SensorLineSettings CurrentFileSettings() const;

    // Layout captured by OnInitDialog: the client and window size and every
    // control's rectangle, for OnSize and OnGetMinMaxInfo.
    struct LayoutRecord {
        int clientWidth = 0;
        int clientHeight = 0;
        int windowWidth = 0;
        int windowHeight = 0;
        std::vector<std::pair<UINT, CRect>> controls;
    };
    LayoutRecord m_layout;

    CFont m_font;
    int m_nWidthOverride = 0;      // DebugSettings CISFocusWidth, capped to the arrays
    BOOL m_bShipment = 0;
    BOOL m_bSettingRange = 0;      // the range edits are being rewritten
    BOOL m_bPainting = 0;          // inside OnPaint: the graph does not ask for another paint
    std::array<std::vector<POINT>, 3> m_points;
    int m_nPointCount = 0;
    // A command found the scanner gone: nothing more is sent, and Close
    // closes.
    ScannerGoneWatch m_gone;
    static const MessageMap<CDlgCisFocus> kMessages;
};
