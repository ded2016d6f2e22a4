#pragma once
// The live level of the roller pressure sensor, read every 500 ms while
// the dialog holds the scanner reserved; a failed read blanks the value and
// ends the polling (a failed first read is tried once more, reserved
// again). A refused reservation reads nothing.
#include "device/model/CScannerInfo.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Font.h"
#include "resources/CResIni.h"

class CUDlgFeedRollerPressureLevel : public CDialog {
public:
    explicit CUDlgFeedRollerPressureLevel(CWnd* parent = nullptr);
    // A reservation still held (the dialog destroyed while open) is released.
    ~CUDlgFeedRollerPressureLevel() override;

    CFont m_font;
    CScannerInfo* m_pScanner = nullptr;  // set by the opener, not owned
    int m_bReserved = 0;
    WORD m_wLevel = 0;
    UINT_PTR m_nTimerId = 0;

    static constexpr UINT_PTR kPollTimerId = 1;
    static constexpr UINT kPollMs = 500;

    static const DialogTemplate kTemplate;
    static const _res_def kTexts[];
    static const int kTextCount;

protected:
    BOOL OnInitDialog() override;
    void OnTimer(UINT_PTR id) override;
    void OnCancel() override;

private:
    // Reserves the scanner unless the dialog holds it: TRUE when held.
    BOOL Reserve();
    // Reads and shows the level under the reservation; on failure blanks it
    // and stops the polling.
    BOOL ShowPressureLevel();
    void Release();
};
