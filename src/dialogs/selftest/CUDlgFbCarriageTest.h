#pragma once
// The carriage drive test of the flatbed option unit: flatbed scans one
// after another (100 ms apart, plus the configured pause) until STOP, a
// failed scan or the scan limit, optionally alternating between a phase of
// scans and a phase of rest; chosen scans are saved as "F" + local time +
// ".bmp" in the chosen folder. Each scan opens and ends its own device
// session inside the scan reader.
#include <initializer_list>
#include <optional>
#include <string>

#include "device/model/CScannerInfo.h"
#include "imaging/CUScanRead.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Font.h"
#include "resources/CResIni.h"

class CUDlgFbCarriageTest : public CDialog {
public:
    explicit CUDlgFbCarriageTest(CWnd* parent = nullptr);

    static constexpr UINT_PTR kScanTimerId = 1;
    static constexpr UINT_PTR kCycleTimerId = 2;
    static constexpr UINT kScanTickMs = 100;
    static constexpr int kMaxFolderChars = 255;
    static constexpr int kPaperCount = 11;

    struct ScanParams {
        int xResolution = 600;
        int yResolution = 600;
        DWORD width = 0;   // 1/1200 inch
        DWORD length = 0;  // 1/1200 inch
        int bits = 24;
    };

    // ---- Exchanged with the controls
    int m_nImageType = 2;   // 0 black & white, 1 grey, 2 colour
    int m_nResolution = 0;  // 0 600, 1 300, 2 150 dpi
    int m_nPaper = 1;       // the paper table's index (A4)
    std::string m_folder;   // where saved images go
    int m_nSaveTiming = 0;  // 0 only the first scan, 1 every scan
    int m_bSaveImages = 0;

    CScannerInfo* m_pScanner = nullptr;  // set by the opener; not owned
    std::optional<CUScanRead> m_scanRead;  // bound to the scanner when the dialog opens

    int m_bRunning = 0;
    unsigned int m_nCount = 0;
    int m_bInScan = 0;
    int m_bMoving = 0;
    int m_bResting = 0;  // the pause of a cycle: the run goes on after it
    // [Debug] values, read when the dialog opens.
    int m_nMoveSeconds = 0;
    int m_nSleepSeconds = 0;
    int m_nInsertMs = 0;
    unsigned int m_nSaveInterval = 0;
    unsigned int m_nScanLimit = 0;  // 0: no limit
    CFont m_font;

    // The scan's window from the combo indexes.
    ScanParams GetScanParams() const;
    // Whether the folder text can be used: 1 to 260 characters with none of
    // \ * ? " < > : (no drive letters here). With `create`, a missing
    // folder is made (one level) and the answer is whether it exists then.
    BOOL ValidateFolder(BOOL create);
    // The default work folder for images ("ScanLog"); empty when none can be had.
    static std::string DefaultWorkFolder();

    static const DialogTemplate kTemplate;
    static const _res_def kTexts[];
    static const int kTextCount;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnTimer(UINT_PTR id) override;
    // Close; ignored while a run goes on, its pauses and last scan included.
    void OnCancel() override;
    const MessageMapBase* GetMessageMap() const override;

private:
    void OnButtonStart();
    void OnButtonStop();
    void OnCheckSaveImage();
    void OnButtonRef();
    void OnKillfocusEditFolder();
    void UpdateCarriageControls();
    // One scan, saved when the save rules pick it: 1 done, 0 failed.
    int ScanOnce();
    // Writes the scanned page under a name no earlier file of this folder
    // has: a second file within the same second gets "_2", "_3", ...
    void SaveScan();
    void EndRun();
    void EnableIds(std::initializer_list<UINT> ids, BOOL enable);

    static const MessageMap<CUDlgFbCarriageTest> kMessages;
};
