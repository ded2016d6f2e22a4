#pragma once
// The small modeless box that says a long operation is running ("Now
// loading", "Now writing"). Its owner creates it just before the operation,
// disables itself, runs the operation and removes the box afterwards. The
// box has no logic of its own beyond its texts: its OK button stays
// disabled, and its cancel step only tells the owner that it is gone.
#include "platform/ui/Dialog.h"
#include "platform/ui/Font.h"
#include "resources/CResIni.h"

class CUDlgLoadWrite : public CDialog {
public:
    // The owner is also the parent of the box.
    explicit CUDlgLoadWrite(CWnd* owner);

    // The modeless window under the owner (another parent when given);
    // non-zero when it was made. It shows itself at once.
    BOOL Create(CWnd* parent = nullptr) override;
    // Tells the owner of kind 0 (the shading data dialog) that the box is
    // gone by clearing its pointer to the box. The window is not ended
    // here: the owner runs this step when it removes the box.
    void OnCancel() override;

    CWnd* m_pOwner = nullptr;
    // Whom the cancel step tells: 0 the shading data dialog. The wireless
    // test (1) and the main window (others) are told by their own code.
    int m_nOwnerKind = 0;
    int m_nTemplateId;

    static const DialogTemplate kTemplate;
    static const _res_def kTexts[];
    static const int kTextCount;

protected:
    BOOL OnInitDialog() override;

private:
    CFont m_font;
};
