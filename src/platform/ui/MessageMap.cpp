/*
 * Finds the handler for a message by walking the class's own rows in order and then its base maps,
 * so an own row hides a matching base row.
 */
#include "platform/ui/MessageMap.h"

bool MessageMapBase::Dispatch(CWnd* target, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) const {
    UINT id = 0;
    UINT code = 0;
    if (message == WM_COMMAND) {
        id = LOWORD(wParam);
        code = HIWORD(wParam);
    } else if (message == WM_NOTIFY) {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (!header) return false;
        id = static_cast<UINT>(header->idFrom);
        code = header->code;
    }
    for (const MessageMapEntry& e : m_entries) {
        if (e.message != message) continue;
        // Other messages match by number alone, and their handler gets id 0.
        if (message == WM_COMMAND || message == WM_NOTIFY) {
            if (e.code != code || id < e.firstId || id > e.lastId) continue;
        }
        result = e.handler(target, id, wParam, lParam);
        return true;
    }
    return m_base && m_base->Dispatch(target, message, wParam, lParam, result);
}
