#pragma once
// The live state of the scanner's operator keys, paper-path sensors, door
// switches and detectors, read every 500 ms and shown as ON/OFF per row.
// One row layout serves every family; each family uses some of its rows,
// under its own labels and bits. The opener holds the scanner's session;
// the dialog neither reserves nor releases.
#include <array>

#include "device/model/CScannerInfo.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Font.h"
#include "resources/CResIni.h"

class CUDlgKeyTest : public CDialog {
public:
    explicit CUDlgKeyTest(CWnd* parent = nullptr);

    // One row of the layout: title, ON-column value, OFF-column value.
    struct KeyTestRow {
        UINT title, on, off;
    };
    static constexpr int kRowCount = 35;
    static const std::array<KeyTestRow, kRowCount> kRows;

    CFont m_font;
    CScannerInfo* m_pScanner = nullptr;  // not owned; set by the opener
    // [Debug] Aging ORed with the engineering keyword; exactly 1 shows the
    // two-column view (ON and OFF each in its own column).
    int m_nEngineering = 0;
    // The last status page (bytes 0-5) and byte 0 of the extra status page.
    std::array<BYTE, 6> m_status{};
    BYTE m_extra = 0;
    UINT_PTR m_nTimerId = 0;

    static constexpr UINT_PTR kPollTimerId = 1;
    static constexpr UINT kPollMs = 500;

    static const DialogTemplate kTemplate;
    static const _res_def kTexts[];
    static const int kTextCount;

    // Reads the family's status pages and rewrites its rows: 1, or 0 when a
    // read failed (the status function has shown why; nothing is rewritten).
    BOOL UpdateKeyStates();

protected:
    BOOL OnInitDialog() override;
    void OnTimer(UINT_PTR id) override;

private:
    // kind 0 on/off, 1 size-detector text, 2 bit-string text.
    enum class ValueKind { OnOff = 0, Size = 1, Bits = 2 };
    void ShowOnOffRow(UINT on, UINT off, int bit);
    void ShowRowValue(ValueKind kind, UINT on, UINT off, BYTE value);
    void EnableModelRows();
    // Codes 84 and 85 lay their rows out from a table of their own.
    void HideAllRows();
    void ShowTableRows();
    void GreyTableRow(UINT label);
    void UpdateTableRows();
    void ShowControl(UINT id, bool show);
    void EnableControl(UINT id, bool enable);
};
