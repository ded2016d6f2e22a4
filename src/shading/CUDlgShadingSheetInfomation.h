#pragma once
// A read-only list of the shading sheet each group of scanner models uses,
// by part number.
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Font.h"
#include "resources/CResIni.h"

class CUDlgShadingSheetInfomation : public CDialog {
public:
    explicit CUDlgShadingSheetInfomation(CWnd* parent = nullptr);

    CFont m_font;
    CListCtrl m_list;

    // The table, row by row: the model group and its sheet's part number.
    static constexpr int kSheetRows = 20;
    static const char* const kModelGroups[kSheetRows];
    static const char* const kPartNumbers[kSheetRows];
    // The width of the part-number column, in pixels.
    static constexpr int kPartNumberWidth = 150;

    static const DialogTemplate kTemplate;
    static const _res_def kTexts[];
    static const int kTextCount;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
};
