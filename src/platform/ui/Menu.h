#pragma once
// Menus as the dialogs use them: the system menu of a dialog (its Close item
// can be greyed, items appended) and menus whose texts are translated. A menu
// is a list of items; an item is a command, a separator or a sub-menu.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/WinUser.h"

class CMenu {
public:
    CMenu() = default;
    ~CMenu() = default;
    CMenu(const CMenu&) = delete;
    CMenu& operator=(const CMenu&) = delete;

    BOOL CreateMenu();
    BOOL CreatePopupMenu();
    BOOL DestroyMenu();

    BOOL AppendMenu(UINT flags, UINT_PTR idOrSubMenu = 0, LPCSTR text = nullptr);
    // MF_POPUP items take their sub-menu from `subMenu` (moved in).
    BOOL AppendPopup(std::unique_ptr<CMenu> subMenu, LPCSTR text, UINT flags = MF_STRING);
    BOOL ModifyMenu(UINT position, UINT flags, UINT_PTR newId = 0, LPCSTR text = nullptr);
    BOOL DeleteMenu(UINT position, UINT flags);
    BOOL RemoveMenu(UINT position, UINT flags) { return DeleteMenu(position, flags); }
    // Returns the previous state (MF_ENABLED/MF_GRAYED/MF_DISABLED) or -1 when no such item.
    UINT EnableMenuItem(UINT idOrPosition, UINT flags);
    UINT CheckMenuItem(UINT idOrPosition, UINT flags);

    int GetMenuItemCount() const { return static_cast<int>(m_items.size()); }
    // The command id at a position; -1 for a sub-menu, 0 for a separator.
    UINT GetMenuItemID(int position) const;
    UINT GetMenuState(UINT idOrPosition, UINT flags) const;  // -1 when no such item
    int GetMenuString(UINT idOrPosition, std::string& text, UINT flags) const;
    CMenu* GetSubMenu(int position) const;

    // Called when an item's state changes (the system menu tells its window).
    void SetChangeHook(std::function<void()> hook);

private:
    struct Item {
        UINT flags = 0;
        UINT_PTR id = 0;
        std::string text;
        std::unique_ptr<CMenu> sub;
    };
    Item* Find(UINT idOrPosition, UINT flags);
    const Item* Find(UINT idOrPosition, UINT flags) const;

    std::vector<Item> m_items;
    std::function<void()> m_changeHook;
};
