#pragma once
// The Adjust sub-menu: the main window's Adjust buttons as the last layout
// pass left them (shown or not, enabled or not, some with the model's
// caption); each button runs the main window's handler of the same id.
#include "app/MenuButtons.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Font.h"

class CHarrowfeldDlg;

class CUDlgTopAdjust : public CDialog {
public:
    explicit CUDlgTopAdjust(CWnd* parent = nullptr);

    CHarrowfeldDlg* m_pOwner = nullptr;           // set by the opener
    const ADJUST_MENU_BUTTONS* m_pButtons = nullptr;  // the main window's snapshot, set by the opener

protected:
    BOOL OnInitDialog() override;
    const MessageMapBase* GetMessageMap() const override;

private:
    void OnMenuButton(UINT id);

    CFont m_font;  // the language file's font: lives as long as the dialog
    static const MessageMap<CUDlgTopAdjust> kMessages;
};
