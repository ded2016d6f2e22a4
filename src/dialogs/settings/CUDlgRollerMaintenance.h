#pragma once
// Maintenance Setting: the roller-care data of the scanner (for up to three
// rollers the caution timing and the counter since the last cleaning or
// replacement), the roller and scanning-glass notification switches, the
// feed tray position, the LCD contrast and brightness, and the operation
// noise reduction or feeding assist switch. A timing changes through the
// caution-setting dialog, a counter through its Clear button; OK writes the
// switches and settings. Opened in mode 1 or 3 at start-up, it clears the
// roller counters (each after its confirmation) and presses OK by itself.
#include <functional>

#include "device/model/CFeedAssistSetting.h"
#include "device/model/CHopperPositionSetting.h"
#include "device/model/CLcdSetting.h"
#include "device/model/COperatingSoundSetting.h"
#include "device/model/CScannerCounters.h"
#include "device/model/CScannerInfo.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Font.h"
#include "resources/CResIni.h"

class CUDlgRollerMaintenance : public CDialog {
public:
    explicit CUDlgRollerMaintenance(CWnd* parent = nullptr);

    CScannerInfo* m_pScanner = nullptr;
    // Appends the error log's line for a roller counter brought to 0: kind 0
    // the clean roller, 1 a replaced roller (the owning main window's).
    std::function<void(int kind)> m_writeCounterResetLog;
    int m_nMode = 0;      // 0 normal, 1 "W10", 3 "W20"
    int m_bReserved = 0;  // a session this dialog opened is held
    // Timings as shown, read back after IDOK.
    UINT m_nCleanCycle = 0;
    UINT m_nReplaceCycle = 0;
    UINT m_nReplaceCycle2 = 0;
    // Check states: 1 = notification (or the switch) on.
    int m_nCleanNotify = 0;
    int m_nReplaceNotify = 0;
    int m_nGlassNotify = 0;
    int m_nSoundOrAssist = 0;

    CFont m_font;

    static constexpr COLORREF kWarningColour = 0x0000FFFF;
    static const DialogTemplate kTemplate;
    static const _res_def kTexts[];
    static const int kTextCount;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
    void OnCancel() override;
    HBRUSH OnCtlColor(CDC* dc, CWnd* control, UINT ctlColor) override;
    const MessageMapBase* GetMessageMap() const override;

private:
    void OnButtonCleancycleChange();
    void OnButtonRcycleChange();
    void OnButtonRcycleChange2();
    void OnButtonCleancycleClear();
    void OnButtonRcycleClear();
    void OnButtonRcycleClear2();
    void OnCheck();

    void FillHopperPositionCombo();
    void FillLcdCombos();
    void ApplyCautions(UINT clean, UINT replace, UINT third);
    // 1 when every write went in; the dialog then closes.
    BOOL ApplyMaintenanceSettings();
    void ChangeTimings(const UINT (&focusOrder)[3]);
    void ShowControls(std::initializer_list<UINT> ids, BOOL show);
    void EnableControls(std::initializer_list<UINT> ids, BOOL enable);
    void ShowNumber(UINT id, DWORD value);
    bool HasThirdRow() const;
    void CloseUpHiddenRows();
    static bool SimulationShowsAll();

    CScannerCounters m_counter;
    CHopperPositionSetting m_hopper;
    COperatingSoundSetting m_sound;
    CFeedAssistSetting m_feedAssist;
    CLcdSetting m_lcd;
    COLORREF m_normalColour = 0x00FFFFFF;
    bool m_showAll = false;
    bool m_bReadAll = false;  // every read of the opening went in

    CEdit m_editCleanCount;
    CEdit m_editReplaceCount;
    CEdit m_editPaperFeedCount;
    CComboBox m_comboHopper;
    CComboBox m_comboContrast;
    CComboBox m_comboBrightness;

    static const MessageMap<CUDlgRollerMaintenance> kMessages;
};
