#pragma once
// The image-memory test of the older models: random 256-byte blocks are
// written at every interval-th block of the scanner's memory, read back and
// compared. The run stays inside START, the window kept alive by a message
// pump between blocks; Close is disabled meanwhile. The first failing block
// ends the run with its number in red.
#include <string>

#include "device/model/CScannerInfo.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Font.h"
#include "resources/CResIni.h"

class CUDlgDmaTest : public CDialog {
public:
    explicit CUDlgDmaTest(CWnd* parent = nullptr);

    static constexpr int kMinInterval = 16;
    static constexpr int kMaxInterval = 1008;
    static constexpr int kDefaultInterval = 160;
    static constexpr int kBlockBytes = 256;

    CScannerInfo* m_pScanner = nullptr;  // set by the opener; not owned
    int m_nInterval = kDefaultInterval;
    long m_nTotalBlocks = 0;
    // 1 while the result box shows a failure (red).
    int m_nStatusAlert = 0;

    static const DialogTemplate kTemplate;
    static const _res_def kTexts[];
    static const int kTextCount;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    HBRUSH OnCtlColor(CDC* dc, CWnd* control, UINT ctlColor) override;
    // Enter in the interval edit takes the value; it never ends the dialog.
    void OnOK() override;
    // Close is disabled while the blocks run; Escape does nothing then.
    void OnCancel() override;
    const MessageMapBase* GetMessageMap() const override;

private:
    void OnButtonGo();
    void OnDeltaposSpinInterval(NMHDR* header, LRESULT* result);
    void OnKillfocusInterval();
    void EnableRunControls(BOOL enable);
    void ShowStatus(const std::string& text);

    CFont m_font;
    CEdit m_editStatus;
    CSpinButtonCtrl m_spinInterval;
    BOOL m_bRunning = FALSE;

    static const MessageMap<CUDlgDmaTest> kMessages;
};
