#pragma once
// What the Adjust and Test sub-menus share: a template that lays their
// buttons out in a fixed grid (a hidden button leaves its place empty),
// their language texts, and the buttons brought into the states and
// captions of the main window's snapshot.
#include <array>
#include <span>
#include <string>
#include <vector>

#include "app/MenuButtons.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Font.h"
#include "platform/ui/MessageMap.h"
#include "resources/CResIni.h"

struct SubMenuButton {
    UINT id;
    const char* caption;  // the built-in caption
};

// The template of a sub-menu: its buttons in three columns, row by row in
// the given order, and "Close" below them.
DialogTemplate SubMenuTemplate(const char* name, UINT resourceId, const char* caption,
                               std::span<const SubMenuButton> buttons);

// The language section's rows: ID_TITLE, ID_FONT, IDCANCEL, then one row
// per button keyed by its control's name.
struct SubMenuTextRow {
    UINT id;
    const char* key;
};
std::vector<_res_def> SubMenuTexts(const char* section, std::span<const SubMenuTextRow> buttons);

// The message map's rows of a sub-menu: one per button, each handing the
// button's id to the sub-menu's handler.
template <class Menu, size_t N>
std::vector<MessageMapEntry> SubMenuMessageRows(const std::array<UINT, N>& ids, void (Menu::*handler)(UINT)) {
    std::vector<MessageMapEntry> rows;
    for (UINT id : ids) rows.push_back(ON_CONTROL_RANGE(BN_CLICKED, id, id, handler));
    return rows;
}

// Applies the language texts: the font into `font` first, then the title
// and every control row.
void ApplySubMenuTexts(CDialog& menu, const std::vector<_res_def>& texts, CFont& font);

// Brings each button into its snapshot state: a shown entry is shown,
// enabled as recorded, and takes the recorded caption where it has one; any
// other is hidden and disabled.
void ShowSnapshotButtons(CDialog& menu, std::span<const UINT> ids, std::span<const MENU_BUTTON_STATE> states,
                         std::span<const UINT> captionIds,
                         std::span<const char[MENU_BUTTON_CAPTION_SIZE]> captions);
