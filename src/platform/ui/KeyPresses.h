#pragma once
// Typing as a keyboard does, for tests: where DialogTester::Type sets an
// edit's text, these keys travel through the application one by one, so the
// program's key handling (its filter of typed characters, a list's search
// by letter) sees each of them.
#include <string>

class CWnd;

// Gives the focus to the control `id` of the open dialog, then presses and
// releases one key per character of `text` (ASCII) on whatever control has
// the focus. False, pressing nothing, when the control is missing, hidden,
// disabled or takes no focus.
bool PressKeys(CWnd& dialog, int id, const std::string& text);
