/*
 * Keeps a menu as a tree: each CMenu holds its items in order, and an item with a sub-menu owns
 * it. Several methods start with Find, whose pointer lasts only until the item list changes.
 * AppendMenu, ModifyMenu, DeleteMenu and EnableMenuItem run the change hook last, so the hook sees
 * the finished edit.
 */
#include "platform/ui/Menu.h"

#include <algorithm>

BOOL CMenu::CreateMenu() {
    m_items.clear();
    return TRUE;
}

BOOL CMenu::CreatePopupMenu() { return CreateMenu(); }

BOOL CMenu::DestroyMenu() {
    m_items.clear();
    return TRUE;
}

BOOL CMenu::AppendMenu(UINT flags, UINT_PTR idOrSubMenu, LPCSTR text) {
    if (flags & MF_POPUP) return FALSE;  // sub-menus go through AppendPopup
    Item item;
    item.flags = flags;
    item.id = (flags & MF_SEPARATOR) ? 0 : idOrSubMenu;
    if (text && !(flags & MF_SEPARATOR)) item.text = text;
    m_items.push_back(std::move(item));
    if (m_changeHook) m_changeHook();
    return TRUE;
}

BOOL CMenu::AppendPopup(std::unique_ptr<CMenu> subMenu, LPCSTR text, UINT flags) {
    if (!subMenu) return FALSE;
    Item item;
    item.flags = flags | MF_POPUP;
    item.text = text ? text : "";
    item.sub = std::move(subMenu);
    m_items.push_back(std::move(item));
    return TRUE;
}

CMenu::Item* CMenu::Find(UINT idOrPosition, UINT flags) {
    return const_cast<Item*>(static_cast<const CMenu*>(this)->Find(idOrPosition, flags));
}

// By position, only this menu is looked at, and an item of any kind can be returned. By id, the
// search goes depth first in item order and the first command wins; separators and sub-menu items
// never match, but the sub-menu's contents do.
const CMenu::Item* CMenu::Find(UINT idOrPosition, UINT flags) const {
    if (flags & MF_BYPOSITION) return idOrPosition < m_items.size() ? &m_items[idOrPosition] : nullptr;
    for (const Item& item : m_items) {
        if (!(item.flags & (MF_POPUP | MF_SEPARATOR)) && item.id == idOrPosition) return &item;
        if (item.sub)
            if (const Item* found = item.sub->Find(idOrPosition, flags)) return found;
    }
    return nullptr;
}

BOOL CMenu::ModifyMenu(UINT position, UINT flags, UINT_PTR newId, LPCSTR text) {
    Item* item = Find(position, flags);
    if (!item) return FALSE;
    UINT keep = item->flags & MF_POPUP;
    // A sub-menu item stays one even when flags lacks MF_POPUP, and so keeps its sub-menu. The
    // other state is replaced, so a check mark not repeated in flags is lost; MF_BYPOSITION only
    // says how to read position and is not stored.
    item->flags = (flags & ~MF_BYPOSITION) | (flags & MF_POPUP ? 0 : keep);
    if (!(item->flags & MF_POPUP)) {
        item->id = newId;
        item->sub.reset();
    }
    item->text = (text && !(flags & MF_SEPARATOR)) ? text : "";
    if (m_changeHook) m_changeHook();
    return TRUE;
}

// An id is matched only against this menu's own commands. Erasing a sub-menu item also destroys
// the sub-menu, so pointers to it from GetSubMenu end here.
BOOL CMenu::DeleteMenu(UINT position, UINT flags) {
    if (flags & MF_BYPOSITION) {
        if (position >= m_items.size()) return FALSE;
        m_items.erase(m_items.begin() + position);
    } else {
        auto it = std::find_if(m_items.begin(), m_items.end(), [&](const Item& i) {
            return !(i.flags & (MF_POPUP | MF_SEPARATOR)) && i.id == position;
        });
        if (it == m_items.end()) return FALSE;
        m_items.erase(it);
    }
    if (m_changeHook) m_changeHook();
    return TRUE;
}

UINT CMenu::EnableMenuItem(UINT idOrPosition, UINT flags) {
    Item* item = Find(idOrPosition, flags);
    if (!item) return static_cast<UINT>(-1);
    UINT previous = item->flags & (MF_GRAYED | MF_DISABLED);
    // Both bits are cleared first, so flags with neither of them enables the item.
    item->flags = (item->flags & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
    if (m_changeHook) m_changeHook();
    return previous;
}

UINT CMenu::CheckMenuItem(UINT idOrPosition, UINT flags) {
    Item* item = Find(idOrPosition, flags);
    if (!item) return static_cast<UINT>(-1);
    UINT previous = item->flags & MF_CHECKED;
    item->flags = (item->flags & ~MF_CHECKED) | (flags & MF_CHECKED);
    return previous;
}

UINT CMenu::GetMenuItemID(int position) const {
    if (position < 0 || static_cast<size_t>(position) >= m_items.size()) return static_cast<UINT>(-1);
    const Item& item = m_items[position];
    if (item.flags & MF_POPUP) return static_cast<UINT>(-1);
    return static_cast<UINT>(item.id);
}

UINT CMenu::GetMenuState(UINT idOrPosition, UINT flags) const {
    const Item* item = Find(idOrPosition, flags);
    if (!item) return static_cast<UINT>(-1);
    UINT state = item->flags & ~MF_BYPOSITION;
    // The item count goes above the low byte: a sub-menu of 3 items adds 0x300.
    if (item->sub) state |= static_cast<UINT>(item->sub->GetMenuItemCount()) << 8;
    return state;
}

int CMenu::GetMenuString(UINT idOrPosition, std::string& text, UINT flags) const {
    const Item* item = Find(idOrPosition, flags);
    text = item ? item->text : std::string();
    return static_cast<int>(text.size());
}

CMenu* CMenu::GetSubMenu(int position) const {
    if (position < 0 || static_cast<size_t>(position) >= m_items.size()) return nullptr;
    return m_items[position].sub.get();
}

void CMenu::SetChangeHook(std::function<void()> hook) { m_changeHook = std::move(hook); }
