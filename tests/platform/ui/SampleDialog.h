#pragma once
// A dialog that uses every kind of control of the layer, written as the
// program's dialogs are: a constant template, a message map, data exchange.
#include <string>
#include <vector>

#include "platform/ui/Controls.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/Dialog.h"

constexpr UINT IDC_STATIC_NAME = 1001;
constexpr UINT IDC_GROUP_SETTINGS = 1002;
constexpr UINT IDC_EDIT_COUNT = 1003;
constexpr UINT IDC_SPIN_COUNT = 1004;
constexpr UINT IDC_EDIT_NAME = 1005;
constexpr UINT IDC_EDIT_STATUS = 1006;
constexpr UINT IDC_CHECK_ENABLE = 1007;
constexpr UINT IDC_RADIO_SLOW = 1008;
constexpr UINT IDC_RADIO_FAST = 1009;
constexpr UINT IDC_COMBO_MODE = 1010;
constexpr UINT IDC_LIST_RESULTS = 1011;
constexpr UINT IDC_SCROLL_LEVEL = 1012;
constexpr UINT IDC_PROGRESS_RUN = 1013;
constexpr UINT IDC_BUTTON_START = 1014;
constexpr UINT IDC_EDIT_RATIO = 1015;
constexpr UINT IDC_STATIC_COUNT = 1016;
constexpr UINT IDC_STATIC_RATIO = 1017;
constexpr UINT IDC_STATIC_MODE = 1018;
constexpr UINT IDC_STATIC_LEVEL = 1019;
constexpr UINT WM_SAMPLE_ADDROW = WM_USER + 4;
constexpr UINT_PTR kProgressTimer = 1;

class CSampleDialog : public CDialog {
public:
    explicit CSampleDialog(CWnd* parent = nullptr);

    // Values exchanged with the controls
    int m_nCount = 3;
    std::string m_strName = "Scanner";
    double m_dRatio = 1.0;
    int m_bEnable = BST_CHECKED;
    int m_nSpeed = 0;
    int m_nMode = 0;

    // What the handlers saw
    int m_nameChanges = 0;
    int m_nameKillFocus = 0;
    int m_modeChanges = 0;
    int m_rowsAdded = 0;
    int m_ticks = 0;
    int m_lastScrollCode = -1;
    int m_spinScrolls = 0;
    std::vector<NMUPDOWN> m_spinPresses;  // the count spin's notifications
    bool m_destroyed = false;

    // What the owner of the count spin does with a press: the position it
    // sets meanwhile (none when negative) and its answer (nonzero refuses).
    int m_spinOwnerPos = -1;
    LRESULT m_spinAnswer = 0;

    CEdit m_editName;  // bound by DDX_Control
    static const DialogTemplate kTemplate;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    const MessageMapBase* GetMessageMap() const override { return &kMessages; }
    void OnTimer(UINT_PTR id) override;
    void OnDestroy() override;
    void OnHScroll(UINT code, UINT pos, CScrollBar* bar) override;
    void OnVScroll(UINT code, UINT pos, CScrollBar* bar) override;

private:
    void OnButtonStart();
    void OnCheckEnable();
    void OnChangeName();
    void OnKillfocusName();
    void OnSelchangeMode();
    void OnDeltaposCount(NMHDR* header, LRESULT* result);
    LRESULT OnAddRow(WPARAM wParam, LPARAM lParam);

    static const MessageMap<CSampleDialog> kMessages;
};
