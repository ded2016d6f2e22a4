#pragma once
// Initialize for shipping: the scanner's settings initialised, the settings
// of the destination chosen here written, the buzzer and compatible mode set
// to their delivery values and a USB identifier written, in one sequence
// that stops at the first step that fails. Scanners of codes 67-85 are
// restarted at the end and the window waits for them to come back. The
// "Scanner Condition" group shows what the scanner holds afterwards.
#include <functional>
#include <string>
#include <vector>

#include "device/model/CScannerCounters.h"
#include "device/model/CScannerInfo.h"
#include "device/model/CSleepTimers.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Font.h"
#include "resources/CResIni.h"

class CUDlgSetShipment : public CDialog {
public:
    // The main window's restart wait (codes 67-85) with its own open
    // parameters: 1 when the scanner could be opened again, 0 when not.
    using RestartWaiter = std::function<int(BYTE restartArgument)>;

    explicit CUDlgSetShipment(CWnd* parent = nullptr);

    // Called before DoModal. The objects stay the caller's.
    void SetParam(RestartWaiter waitForRestart, CScannerInfo* scanner, CScannerCounters* counters,
                  CSleepTimers* sleepTimers, const std::string& prefix);

    std::string m_strUsbId;      // at most 16 characters
    int m_nDestination = -1;     // index in the destination group, -1 none
    int m_bClearUsbId = 0;
    int m_bShipped = 0;          // the last run of the sequence completed: read by the opener
    int m_bInspectionMode = 0;
    int m_bSerialNoMode = 0;
    int m_bDestinationCtrl = 0;
    int m_bPaperSizeModel = 0;
    int m_bShowFeedSpeed = 0;
    int m_bPaperExitOn = 0;
    int m_bPowerOffSupport = 0;
    int m_bStandbySupport = 0;
    int m_bWrnDsp = 0;
    int m_bReserved = 0;         // this dialog holds the scanner reserved
    int m_nShipmentModel = 0;    // the hidden shipment-model buttons: nothing reads it
    CScannerInfo* m_pScanner = nullptr;
    CScannerCounters* m_pCounters = nullptr;
    CSleepTimers* m_pSleepTimers = nullptr;
    std::string m_strPrefix;

    CFont m_font;

    static const DialogTemplate kTemplate;
    static const _res_def kTexts[];
    static const int kTextCount;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override {}
    void OnCancel() override;
    const MessageMapBase* GetMessageMap() const override;

private:
    void OnButtonGo();
    void OnCheckSerial();
    void OnCheckSerial2();
    void OnChangeEditSerialno();

    // The layout of both groups by model and support flags.
    void LayOut();
    // The destination group: its title and the button texts, or hidden.
    void ShowDestinationGroup(UINT title, std::initializer_list<UINT> buttons);
    void HideDestinationGroup();
    void ReadSwitches();
    // The scanner's settings into the "Scanner Condition" group.
    void ShowScannerCondition();
    // A detected paper size read from the scanner into the Paper Mode row
    // and the choice; FALSE for a size that is neither Letter nor A4.
    BOOL ShowPaperSize(BYTE size);
    // The paper size read again when none was read at opening nor chosen.
    BOOL ReadPaperSizeChoice();
    // The sequence: 1 every step succeeded, 0 it ran through but a step
    // left it incomplete, -1 it stopped (the failing command's message
    // shown). m_failedStep names the step that failed.
    int RunSequence();
    BOOL ReadPaperExitMode();
    BOOL SetPaperExitModeOff();
    // Codes 33 and 34: the scanner's own device class (byte 0 of the
    // compatible-mode page), read as it is written back; a class that does
    // not name this model is a bad reply, reported and refused.
    BOOL ReadOwnDeviceClass(BYTE* ownClass);
    // The roller-caution block (18 bytes read; bytes 8-17 written back).
    // A caution above the model's limits is refused by the read.
    BOOL ReadCautionBlock(BYTE* page18);
    BOOL WriteCautionBlock(const BYTE* block10);
    // The destination's caution-block change of codes 57-61.
    BOOL ChangeCautionBlock(int destination);
    // Under InspectionMode: the user's settings the initialisation replaces,
    // read once, before the first attempt.
    BOOL ReadUserSettings();
    // Under InspectionMode the sleep timers go back on every model whose
    // timers the window reads (all but 33 and 34): the initialisation sets
    // every model's sleep time to 15 minutes, not only theirs with a
    // power-off or standby time.
    bool UserTimersKept() const;
    // One put-back, sent as a stop is: reserved, and once more reserved
    // anew after a refusal. False when the scanner took neither.
    bool PutBack(const std::function<bool()>& write);
    // The caution block as the scanner now holds it with the user's
    // replace-roller caution and its warning switch.
    bool PutBackCautionBlock();
    // Says which of the user's settings (string ids of their names) the
    // scanner did not take back, and what it holds for them.
    void ShowNotPutBack(const std::vector<UINT>& names);
    // Every serial number the technician types; never a generated one.
    bool SerialNumberMode() const;
    std::string GeneratedUsbId() const;
    void Show(UINT id, bool show);
    void Grey(UINT title, UINT value);
    void Release();
    // Asked after a read or a run that failed: true when the scanner is gone
    // (the command layer has said so). "Initialize for shipping" is then
    // greyed: the dialog says and sends nothing more, and Close closes it.
    bool ScannerGone();

    RestartWaiter m_waitForRestart;
    int m_bClearEnable = 1;
    int m_bUsbIdPreset = 0;
    int m_nDestinationButtons = 0;  // destination buttons the layout shows
    UINT m_failedStep = 0;  // string id of the step's name, 0 none
    // The user's settings under InspectionMode as read before the first
    // attempt: every attempt puts these back, never what a failed attempt
    // left in the scanner.
    int m_bUserSettingsRead = 0;
    CSleepTimers m_userTimers{nullptr};
    BYTE m_userPaperSize = 0;
    BYTE m_userCautionPage[18] = {};
    bool m_scannerGone = false;

    static const MessageMap<CUDlgSetShipment> kMessages;
};
