#pragma once
// The key and sensor test of model code 32: one value column, the size detector among its rows. The status page is read every 500 ms;
// each row shows "ON" or "OFF". The opener holds the scanner's session.
#include <array>

#include "device/model/CScannerInfo.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Font.h"
#include "resources/CResIni.h"

class CUDlgKeyTestQE : public CDialog {
public:
    explicit CUDlgKeyTestQE(CWnd* parent = nullptr);

    CFont m_font;
    CScannerInfo* m_pScanner = nullptr;  // not owned; set by the opener
    std::array<BYTE, 4> m_status{};      // the last status page read
    UINT_PTR m_nTimerId = 0;

    static constexpr UINT_PTR kPollTimerId = 1;
    static constexpr UINT kPollMs = 500;

    static const DialogTemplate kTemplate;
    static const _res_def kTexts[];
    static const int kTextCount;

    // Reads the status page and rewrites every row: 1, or 0 when the read
    // failed (reported by the read; nothing rewritten).
    BOOL UpdateKeyStates();

protected:
    BOOL OnInitDialog() override;
    void OnTimer(UINT_PTR id) override;
    void OnCancel() override;
};
