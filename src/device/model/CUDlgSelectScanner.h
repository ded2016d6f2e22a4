#pragma once
// The selection dialog: one line per attached scanner (its model name and
// interface), the chosen line's index after IDOK.
#include <string>

#include "device/connection/DeviceRecord.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Font.h"
#include "platform/ui/MessageMap.h"
#include "resources/CResIni.h"

class CScannerInfo;

class CUDlgSelectScanner : public CDialog {
public:
    // `records`: `count` scanners (at most MAX_DEVICES are shown);
    // `preselect`: the record whose line starts chosen, or null;
    // `allowCancel`: FALSE hides Cancel and greys the close box.
    CUDlgSelectScanner(const DeviceRecord* records, int count, const DeviceRecord* preselect,
                       BOOL allowCancel, CScannerInfo* info, CWnd* parent = nullptr);

    CComboBox m_combo;
    CFont m_font;
    int m_nIndex = -1;  // the chosen line
    int m_nCount;
    const DeviceRecord* m_pRecords;
    const DeviceRecord* m_pPreselect;
    BOOL m_bAllowCancel;
    CScannerInfo* m_pInfo;

    static const DialogTemplate kTemplate;
    static const _res_def kTexts[];

    // The line shown for a record (its model name and interface); for the
    // models that share an identification the compatible mode the scanner
    // reports decides, which opens the record (`opened` then set).
    static std::string LineFor(const DeviceRecord& record, bool* opened = nullptr);

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnCancel() override;
    const MessageMapBase* GetMessageMap() const override;

private:
    static const MessageMap<CUDlgSelectScanner> kMessages;
};
