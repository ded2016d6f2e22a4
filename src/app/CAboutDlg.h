#pragma once
// The About box: the program's name, icon and file version, the version of
// the network scanner setting tool when it is installed, the legal notice,
// the supported models and the notices of the libraries the program uses.
#include "platform/ui/Dialog.h"
#include "platform/ui/Font.h"
#include "resources/CResIni.h"

class CAboutDlg : public CDialog {
public:
    CAboutDlg();

    int m_bServiceMode = 0;  // copied from the main window before DoModal

    static const DialogTemplate kTemplate;
    static const _res_def kTexts[];
    static const int kTextCount;

protected:
    BOOL OnInitDialog() override;

private:
    CFont m_font;  // the language file's font: lives as long as the dialog
};
