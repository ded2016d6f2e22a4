/*
 * Lays out, captions and updates the buttons of a sub-menu dialog. SubMenuTemplate places them in
 * a three-column grid above a Close button, SubMenuTexts lists the keys of their texts, and
 * ApplySubMenuTexts reads that list by position, so the two must agree on its order.
 * ShowSnapshotButtons sets visibility, enabling and captions from the snapshot records.
 */
#include "app/SubMenuButtons.h"

#include <algorithm>
#include <cstring>

namespace {

// The grid in dialog units.
constexpr int kMargin = 7;
constexpr int kButtonWidth = 110;
constexpr int kButtonHeight = 14;
constexpr int kColumnPitch = kButtonWidth + 6;
constexpr int kRowPitch = kButtonHeight + 5;
constexpr int kColumns = 3;
constexpr int kCloseWidth = 50;

}  // namespace

DialogTemplate SubMenuTemplate(const char* name, UINT resourceId, const char* caption,
                               std::span<const SubMenuButton> buttons) {
    // Rounds up, so a part-filled row counts: 25 buttons give 27 / 3 = 9 rows, and no buttons give
    // 0.
    const int rows = static_cast<int>((buttons.size() + kColumns - 1) / kColumns);
    const int width = 2 * kMargin + (kColumns - 1) * kColumnPitch + kButtonWidth;
    // With 9 rows this is 7 + 171 + 4 = 182, and the dialog is 182 + 14 + 7 = 203 units high.
    const int closeTop = kMargin + rows * kRowPitch + 4;
    DialogTemplate t{name, resourceId, width, closeTop + kButtonHeight + kMargin, caption, {"MS Shell Dlg", 8}, {}};
    for (size_t i = 0; i < buttons.size(); ++i) {
        // Rows fill from left to right: button 4 goes to column 1, row 1, at x 123 and y 26.
        const int column = static_cast<int>(i % kColumns);
        const int row = static_cast<int>(i / kColumns);
        t.controls.push_back({buttons[i].id, DlgCtl::PushButton, buttons[i].caption, kMargin + column * kColumnPitch,
                              kMargin + row * kRowPitch, kButtonWidth, kButtonHeight, WS_TABSTOP});
    }
    // Right-aligned with the grid: the width is 356, so Close starts at 356 - 7 - 50 = 299.
    t.controls.push_back({IDCANCEL, DlgCtl::PushButton, "Close", width - kMargin - kCloseWidth, closeTop,
                          kCloseWidth, kButtonHeight, WS_TABSTOP});
    return t;
}

std::vector<_res_def> SubMenuTexts(const char* section, std::span<const SubMenuTextRow> buttons) {
    // Title and font belong to no control and carry id 0; Close comes third, where the loop over
    // the controls begins.
    std::vector<_res_def> rows = {{0, section, "ID_TITLE"}, {0, section, "ID_FONT"}, {IDCANCEL, section, "IDCANCEL"}};
    for (const SubMenuTextRow& button : buttons) rows.push_back({button.id, section, button.key});
    return rows;
}

void ApplySubMenuTexts(CDialog& menu, const std::vector<_res_def>& texts, CFont& font) {
    CResIni& ini = AppIni();
    // The font is read first because the title and every control are set with it and its flag.
    const int fontFlag = ini.GetDlgFont(texts[1], &font);
    ini.SetDlgMain(texts[0], &font, fontFlag, &menu);
    for (size_t i = 2; i < texts.size(); ++i) ini.SetDlgCtrl(texts[i], &font, fontFlag, &menu);
}

void ShowSnapshotButtons(CDialog& menu, std::span<const UINT> ids, std::span<const MENU_BUTTON_STATE> states,
                         std::span<const UINT> captionIds,
                         std::span<const char[MENU_BUTTON_CAPTION_SIZE]> captions) {
    // Entry i of the states belongs to entry i of the ids; the shorter span ends the loop.
    for (size_t i = 0; i < ids.size() && i < states.size(); ++i) {
        CWnd* button = menu.GetDlgItem(static_cast<int>(ids[i]));
        if (!button) continue;
        if (!states[i].shown) {
            button->ShowWindow(SW_HIDE);
            button->EnableWindow(FALSE);
            continue;
        }
        // Captions have an order of their own, so the index is found by id: IDC_BUTTON_SHADING is
        // button 0 of the Adjust record but caption 3. A button without an entry keeps its text.
        const auto caption = std::find(captionIds.begin(), captionIds.end(), ids[i]);
        const auto index = static_cast<size_t>(caption - captionIds.begin());
        if (caption != captionIds.end() && index < captions.size()) {
            const char* text = captions[index];
            // The record holds at most 127 characters and its terminator.
            button->SetWindowText(std::string(text, strnlen(text, MENU_BUTTON_CAPTION_SIZE)));
        }
        button->ShowWindow(SW_SHOW);
        button->EnableWindow(states[i].enabled ? TRUE : FALSE);
    }
}
