#pragma once
// Individual Setting: three of the scanner's special flags (the double-feed
// error page in the image, MTF mode, imprinter double width), shown where
// the scanner supports them. The dialog reads the flags when it opens and
// writes them on OK when a box changed.
#include "device/model/CScannerInfo.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Font.h"
#include "resources/CResIni.h"

class CDlgIndSpecialSetting : public CDialog {
public:
    explicit CDlgIndSpecialSetting(CWnd* parent = nullptr);

    void SetScanner(CScannerInfo* scanner) { m_pScanner = scanner; }

    // Flag bits of byte 0 (the settings) and byte 2 (what the scanner supports).
    static constexpr BYTE kDoubleFeedPage = 0x40;
    static constexpr BYTE kMtfMode = 0x10;
    static constexpr BYTE kImprinterDoubleWidth = 0x08;

    // Check states (BST_*), and as read.
    int m_nDoubleFeed = BST_UNCHECKED;
    int m_nMtf = BST_UNCHECKED;
    int m_nImprinter = BST_UNCHECKED;
    int m_nDoubleFeedRead = BST_UNCHECKED;
    int m_nMtfRead = BST_UNCHECKED;
    int m_nImprinterRead = BST_UNCHECKED;

    CFont m_font;

    static const DialogTemplate kTemplate;
    static const _res_def kTexts[];
    static const int kTextCount;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;

private:
    void HideAndClear(UINT id, int& state);

    CScannerInfo* m_pScanner = nullptr;
    // Bytes 0 and 1 as read, the base of the write; only valid after a
    // read that succeeded, and nothing is written without one.
    BYTE m_flags[2] = {};
    bool m_bFlagsRead = false;
};
