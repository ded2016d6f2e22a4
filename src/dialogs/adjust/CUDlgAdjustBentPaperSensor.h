#pragma once
// The thresholds of the bent-paper sensors (up to three each side of the
// paper path), whether each one sees paper now, and the scanner's own
// adjustment of them. The dialog commands the scanner itself and holds a
// reservation only while it writes or adjusts; Cancel puts back the levels
// the scanner had when the dialog opened.
//
// The adjustment is watched on a timer, so that the window stays alive
// while the scanner works; a status page that cannot be read once does not
// end the run: the watch goes on, reserved anew, until the run ends or its
// bound of looks is reached. A scanner found gone ends everything at once
// with one box, and the dialog then only closes.
#include "device/model/CScannerInfo.h"
#include "device/model/ScannerGoneWatch.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Font.h"
#include "resources/CResIni.h"

class CUDlgAdjustBentPaperSensor : public CDialog {
public:
    // The rows, in the order of the level members.
    enum Row { kLeft1, kLeft2, kLeft3, kRight1, kRight2, kRight3, kRows };

    explicit CUDlgAdjustBentPaperSensor(CWnd* parent = nullptr);
    ~CUDlgAdjustBentPaperSensor() override;

    CScannerInfo* m_pScannerInfo = nullptr;  // set by the opener; not owned
    int m_nLevel[kRows] = {};
    // The levels of the first successful read, which Cancel writes back.
    int m_nOpeningLevel[kRows] = {};
    int m_bFirstRead = 1;
    int m_bReserved = 0;
    BYTE m_bySensorStatus = 0;

    // Status polls of the adjustment: every 200 ms, at most this many, then
    // 1000 ms for the scanner to settle before its levels are read.
    static constexpr UINT_PTR kPollTimerId = 1;
    static constexpr UINT_PTR kSettleTimerId = 2;
    static constexpr UINT kPollMs = 200;
    static constexpr UINT kSettleMs = 1000;
    static constexpr int kMaxPolls = 300;
    BOOL IsAdjusting() const { return m_bAdjusting; }

    static const DialogTemplate kTemplate;
    static const _res_def kTexts[];
    static const int kTextCount;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
    void OnCancel() override;
    void OnTimer(UINT_PTR id) override;
    const MessageMapBase* GetMessageMap() const override;

private:
    void OnButtonUpdate();
    void OnButtonAdjustBentPaperSensor();
    void OnKillfocusLevel();

    int Model() const;
    BOOL FourSensors() const;
    BOOL RowsSwapped() const;
    int LowerLimit() const;
    // Reads the levels and the sensor states into the controls; TRUE when
    // both reads succeeded, `levelsShown` when the levels did.
    BOOL ReadAndShow(BOOL* levelsShown = nullptr);
    // Reads the level page into rows, the held levels of the missing
    // sensors filled in.
    BOOL ReadLevels(int (&read)[kRows]);
    // Writes the given levels (rows) in the page's order.
    BOOL WriteLevels(const int (&levels)[kRows]);
    // The write of Update under a reservation of the dialog's own when it
    // holds none; then the levels are read back. TRUE when written.
    BOOL WriteAndReadBack();
    BOOL Reserve();
    void ReleaseOwnReservation();
    // Ends the watch of an adjustment, however it ended.
    void StopAdjusting();
    // `ended`: the scanner was seen to finish rather than outlast the
    // bound.
    void FinishAdjusting(BOOL ended);
    // One look at the status page during the run, reserved anew when a
    // failed look gave the reservation back. FALSE when it was not read.
    BOOL LookAtRun(BYTE* state);
    // After a run whose measured levels were never read, the levels the
    // technician left as shown are read again before they are written;
    // FALSE (said in a box) when that read fails: nothing is written then.
    BOOL TakeLevelsAfterRun();
    // Asked after a failed command: the scanner gone stops the watch, says
    // so once and leaves Close as the only way on.
    bool ScannerGone();
    // Update and OK only once levels were read: until then the dialog
    // knows nothing it could write.
    void EnableWrites();

    CFont m_font;
    CSpinButtonCtrl m_spin[kRows];
    BOOL m_bAdjusting = FALSE;
    BOOL m_bAdjustReserved = FALSE;  // the adjustment took the reservation
    int m_nPolls = 0;
    // A run was started and the levels it measured have not been read
    // since it was seen to end.
    BOOL m_bRunUnread = FALSE;
    // The levels as last read, in the rows' order: a level still showing
    // them was not typed by the technician.
    int m_nReadLevel[kRows] = {};
    ScannerGoneWatch m_gone{*this, {kPollTimerId, kSettleTimerId}};

    static const MessageMap<CUDlgAdjustBentPaperSensor> kMessages;
};
