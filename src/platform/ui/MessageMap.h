#pragma once
// A dialog's message map: one constant table per class that binds control
// ids and notification codes (and private messages) to member handlers.
//
//   const MessageMap<CDlgSleepMode> CDlgSleepMode::kMessages = {
//       ON_BN_CLICKED(IDC_CHECK_SETSLEEP, &CDlgSleepMode::OnCheckSetsleep),
//       ON_EN_KILLFOCUS(IDC_EDIT_MINUTES, &CDlgSleepMode::OnKillfocusMinutes),
//       ON_MESSAGE(WM_USER + 4, &CDlgSleepMode::OnRefill),
//   };
//   const MessageMapBase* CDlgSleepMode::GetMessageMap() const { return &kMessages; }
//
// The first matching row wins; a map may name its base class's map, which is
// searched after its own rows. Timers, destruction, scrolling and the system
// menu are virtual functions of CWnd (OnTimer, OnDestroy, OnHScroll, ...),
// IDOK and IDCANCEL reach OnOK and OnCancel unless a row takes them.
#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

#include "platform/ui/WinUser.h"

class CWnd;

struct MessageMapEntry {
    UINT message;   // WM_COMMAND, WM_NOTIFY or the message itself
    UINT code;      // notification code (WM_COMMAND, WM_NOTIFY)
    UINT firstId;   // control id range (WM_COMMAND, WM_NOTIFY)
    UINT lastId;
    std::function<LRESULT(CWnd* target, UINT id, WPARAM wParam, LPARAM lParam)> handler;
};

class MessageMapBase {
public:
    MessageMapBase(std::initializer_list<MessageMapEntry> entries, const MessageMapBase* base)
        : m_entries(entries), m_base(base) {}
    // Rows made from data, such as one row per button of a list of ids.
    MessageMapBase(std::vector<MessageMapEntry> entries, const MessageMapBase* base)
        : m_entries(std::move(entries)), m_base(base) {}
    virtual ~MessageMapBase() = default;

    // Finds the row for a message and calls its handler; false when no row.
    bool Dispatch(CWnd* target, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) const;

private:
    std::vector<MessageMapEntry> m_entries;
    const MessageMapBase* m_base;
};

// The map of class T. T only documents and checks whose handlers the rows
// name: every handler must be a member of T or of a base of T.
template <class T>
class MessageMap final : public MessageMapBase {
public:
    MessageMap(std::initializer_list<MessageMapEntry> entries, const MessageMapBase* base = nullptr)
        : MessageMapBase(entries, base) {}
    explicit MessageMap(std::vector<MessageMapEntry> entries, const MessageMapBase* base = nullptr)
        : MessageMapBase(std::move(entries), base) {}
};

namespace msgmap_detail {
template <class C>
MessageMapEntry Command(UINT code, UINT first, UINT last, void (C::*fn)()) {
    return {WM_COMMAND, code, first, last, [fn](CWnd* w, UINT, WPARAM, LPARAM) -> LRESULT {
                (static_cast<C*>(w)->*fn)();
                return 0;
            }};
}
template <class C>
MessageMapEntry CommandRange(UINT code, UINT first, UINT last, void (C::*fn)(UINT)) {
    return {WM_COMMAND, code, first, last, [fn](CWnd* w, UINT id, WPARAM, LPARAM) -> LRESULT {
                (static_cast<C*>(w)->*fn)(id);
                return 0;
            }};
}
}  // namespace msgmap_detail

// Commands and control notifications (WM_COMMAND)
template <class C> MessageMapEntry ON_COMMAND(UINT id, void (C::*fn)()) { return msgmap_detail::Command(0, id, id, fn); }
template <class C> MessageMapEntry ON_CONTROL(UINT code, UINT id, void (C::*fn)()) { return msgmap_detail::Command(code, id, id, fn); }
template <class C> MessageMapEntry ON_BN_CLICKED(UINT id, void (C::*fn)()) { return msgmap_detail::Command(BN_CLICKED, id, id, fn); }
template <class C> MessageMapEntry ON_BN_DOUBLECLICKED(UINT id, void (C::*fn)()) { return msgmap_detail::Command(BN_DOUBLECLICKED, id, id, fn); }
template <class C> MessageMapEntry ON_STN_CLICKED(UINT id, void (C::*fn)()) { return msgmap_detail::Command(STN_CLICKED, id, id, fn); }
template <class C> MessageMapEntry ON_EN_CHANGE(UINT id, void (C::*fn)()) { return msgmap_detail::Command(EN_CHANGE, id, id, fn); }
template <class C> MessageMapEntry ON_EN_UPDATE(UINT id, void (C::*fn)()) { return msgmap_detail::Command(EN_UPDATE, id, id, fn); }
template <class C> MessageMapEntry ON_EN_SETFOCUS(UINT id, void (C::*fn)()) { return msgmap_detail::Command(EN_SETFOCUS, id, id, fn); }
template <class C> MessageMapEntry ON_EN_KILLFOCUS(UINT id, void (C::*fn)()) { return msgmap_detail::Command(EN_KILLFOCUS, id, id, fn); }
template <class C> MessageMapEntry ON_EN_MAXTEXT(UINT id, void (C::*fn)()) { return msgmap_detail::Command(EN_MAXTEXT, id, id, fn); }
template <class C> MessageMapEntry ON_CBN_SELCHANGE(UINT id, void (C::*fn)()) { return msgmap_detail::Command(CBN_SELCHANGE, id, id, fn); }
template <class C> MessageMapEntry ON_CBN_EDITCHANGE(UINT id, void (C::*fn)()) { return msgmap_detail::Command(CBN_EDITCHANGE, id, id, fn); }
template <class C> MessageMapEntry ON_CBN_KILLFOCUS(UINT id, void (C::*fn)()) { return msgmap_detail::Command(CBN_KILLFOCUS, id, id, fn); }
template <class C> MessageMapEntry ON_CBN_DROPDOWN(UINT id, void (C::*fn)()) { return msgmap_detail::Command(CBN_DROPDOWN, id, id, fn); }
template <class C> MessageMapEntry ON_CBN_CLOSEUP(UINT id, void (C::*fn)()) { return msgmap_detail::Command(CBN_CLOSEUP, id, id, fn); }
template <class C> MessageMapEntry ON_LBN_SELCHANGE(UINT id, void (C::*fn)()) { return msgmap_detail::Command(LBN_SELCHANGE, id, id, fn); }
// A handler for a range of ids gets the id of the control that sent it.
template <class C> MessageMapEntry ON_COMMAND_RANGE(UINT first, UINT last, void (C::*fn)(UINT)) { return msgmap_detail::CommandRange(0, first, last, fn); }
template <class C> MessageMapEntry ON_CONTROL_RANGE(UINT code, UINT first, UINT last, void (C::*fn)(UINT)) { return msgmap_detail::CommandRange(code, first, last, fn); }

// Notifications of list views and spin buttons (WM_NOTIFY)
template <class C>
MessageMapEntry ON_NOTIFY(UINT code, UINT id, void (C::*fn)(NMHDR*, LRESULT*)) {
    return {WM_NOTIFY, code, id, id, [fn](CWnd* w, UINT, WPARAM, LPARAM lp) -> LRESULT {
                LRESULT result = 0;
                (static_cast<C*>(w)->*fn)(reinterpret_cast<NMHDR*>(lp), &result);
                return result;
            }};
}

// Any other message (private messages posted to oneself, WM_DEVICECHANGE, ...)
template <class C>
MessageMapEntry ON_MESSAGE(UINT message, LRESULT (C::*fn)(WPARAM, LPARAM)) {
    return {message, 0, 0, 0, [fn](CWnd* w, UINT, WPARAM wp, LPARAM lp) -> LRESULT {
                return (static_cast<C*>(w)->*fn)(wp, lp);
            }};
}
