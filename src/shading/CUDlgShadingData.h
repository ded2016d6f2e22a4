#pragma once
// The technician's copy of the scanner's shading data between its flash and
// a CSV file: "Get Shading Data" reads the flash shading area and saves it,
// "Put Shading Data" loads a file and writes it into the scanner. A check
// box chooses the raw form (the undecoded image) over the decoded one
// (one column per array), another which shading data the scanner uses
// afterwards. The dialog picks the shading data object of the scanner's
// family and lets it do the work, with a wait box while a transfer runs.
#include <string>

#include "device/model/CScannerInfo.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Font.h"
#include "resources/CResIni.h"
#include "shading/CShadingData.h"
#include "shading/CShadingDataCode40.h"
#include "shading/CShadingDataCode42.h"
#include "shading/CShadingDataCode54.h"
#include "shading/CShadingDataCode55.h"
#include "shading/CShadingDataCode57.h"
#include "shading/CShadingDataCode62.h"

class CUDlgLoadWrite;

class CUDlgShadingData : public CDialog {
public:
    explicit CUDlgShadingData(CWnd* parent = nullptr);
    ~CUDlgShadingData() override;

    int m_bUseUserShading = 0;  // "Use User Shading"
    int m_bRawData = 0;         // "Get or Put Raw Shading Data"
    // Set by the opener before the dialog runs; not owned.
    CScannerInfo* m_pScanner = nullptr;
    // One object per family; only the one the scanner's model chooses is
    // initialised. The last serves codes 84 and 85, the one before 62-83.
    CShadingData m_shadingData;
    CShadingDataCode40 m_shadingData40;
    CShadingDataCode42 m_shadingData42;
    CShadingDataCode54 m_shadingData54;
    CShadingDataCode55 m_shadingData55;
    CShadingDataCode57 m_shadingData57;
    CShadingDataCode62 m_shadingData62;
    CShadingDataCode62 m_shadingData84;
    // The wait box while a transfer runs, else null.
    CUDlgLoadWrite* m_pLoadWriteDlg = nullptr;
    // Set by the opener: every control is offered and no wait box is shown.
    int m_bFullAccess = 0;
    int m_bReserved = 0;  // the dialog holds a reservation (inside a handler only)

    // The factory shading version of codes 40, 41, 45 and 46 whose area
    // carries the parameter block; the group is left as it is otherwise.
    void ShowShadingVersion();

    static const DialogTemplate kTemplate;
    static const _res_def kTexts[];
    static const int kTextCount;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    const MessageMapBase* GetMessageMap() const override;

private:
    void OnButtonGet();
    void OnButtonPut();
    void OnCheckRawdata();
    void OnCheckUseUserShading();

    // The operations of the object the scanner's model chooses.
    void InitChosen();
    DWORD ChosenAddress() const;
    BOOL GetChosen(const std::string& path);
    BOOL PutChosen(const std::string& path);
    void SetRawFlags(int raw);

    // Codes 47-53 and 54 have no choice of shading source.
    BOOL HasShadingSource() const;
    // The scanner's shading source and the page's second byte; FALSE when
    // the query failed, came back without both bytes, or answered other
    // than the factory (0) or the user (1) source.
    BOOL QueryShadingSource(BYTE& source, BYTE& second) const;
    void HideAndDisable(std::initializer_list<UINT> ids);
    // Asked after a failed command: true when the scanner is gone (the
    // command layer has said so). Get and Put are then greyed: the dialog
    // says and sends nothing more, and Close closes it.
    bool ScannerGone();

    CFont m_font;
    // "Use User Shading" shows the scanner's source, or the technician's
    // choice: false while the query at opening has failed and the box was
    // not clicked.
    bool m_sourceShown = false;
    bool m_scannerGone = false;
    static const MessageMap<CUDlgShadingData> kMessages;
};
