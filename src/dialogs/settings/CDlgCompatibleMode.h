#pragma once
// Compatible Mode: the model the scanner answers as towards drivers, chosen
// from the models its device class can stand in for. A value holder: the
// opener reads the device class and the current model before DoModal and
// writes the chosen one after OK.
#include "device/model/CScannerInfo.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Font.h"
#include "resources/CResIni.h"

class CDlgCompatibleMode : public CDialog {
public:
    explicit CDlgCompatibleMode(CWnd* parent = nullptr);

    // One model the scanner may answer as; a row with a zero ends a list.
    struct Emulation {
        BYTE id;
        UINT nameId;  // string id of the model's name
    };
    static constexpr int kMaxRows = 5;
    // The list a device class offers; nullptr for a class that offers none.
    static const Emulation* TableFor(BYTE deviceClass);
    // The device class offers a list and it names the model: the only
    // values the page can hold.
    static bool Lists(BYTE deviceClass, BYTE compatible);

    CScannerInfo* m_pScanner = nullptr;
    BOOL m_bServiceMode = FALSE;
    BYTE m_byDeviceClass = 0;  // the scanner's own class: chooses the list
    BYTE m_byCompatible = 0;   // the model answered as; the chosen one after IDOK
    int m_nIndex = -1;         // the selected row of the list

    CFont m_font;
    CComboBox m_combo;

    static const DialogTemplate kTemplate;
    static const _res_def kTexts[];
    static const int kTextCount;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;

private:
    const Emulation* m_pTable = nullptr;
};
