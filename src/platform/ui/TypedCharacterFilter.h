#pragma once
// The program-wide filter of typed characters: while it lives, a character
// typed into any control of the program's dialogs reaches the control only
// when the control is an edit field or a combo box (the combo box's own
// edit field and drop-down list included). Anywhere else, in list views,
// list boxes and on buttons, typed letters have no effect (no search by
// letter, no plain-letter mnemonics). Keys that dialogs handle as keys, not
// characters (Enter, Escape, Tab, the space bar, arrows), and keys pressed
// with Ctrl or Alt pass as they are. Windows that are not the program's
// dialogs (message boxes, file pickers) are left alone; a character typed
// while no window has the focus is dropped.
//
// The program's application object holds one while its main window runs.
#include <memory>

class TypedCharacterFilter {
public:
    TypedCharacterFilter();
    ~TypedCharacterFilter();
    TypedCharacterFilter(const TypedCharacterFilter&) = delete;
    TypedCharacterFilter& operator=(const TypedCharacterFilter&) = delete;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
