#pragma once
// The main window's controls as its layout steps see them: by id, in the
// dialog's client coordinates, through the dialog layer only. Every call
// does nothing for an id that the dialog's template lacks, so a layout step
// never fails on a control another template leaves out.
#include <initializer_list>
#include <string>

#include "platform/WinTypes.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Geometry.h"

class CLayoutControls {
public:
    explicit CLayoutControls(CDialog& dialog) : m_dialog(dialog) {}

    CDialog& Dialog() const { return m_dialog; }
    CWnd* Item(UINT id) const;

    // The control's own visibility and enabled state (visible here means
    // not hidden, also while the dialog itself is not yet on the screen).
    bool IsShown(UINT id) const;
    bool IsEnabled(UINT id) const;

    void Show(UINT id, bool show) const;
    void Enable(UINT id, bool enable) const;
    // Shown and enabled, or hidden and disabled.
    void Offer(UINT id, bool offered) const;
    void Offer(std::initializer_list<UINT> ids, bool offered) const;
    // Enabled with `enable` while shown, disabled while hidden.
    void EnableIfShown(UINT id, bool enable) const;

    // The control's rectangle in the dialog's client coordinates, taken from
    // its current window rectangle; empty for a missing control.
    CRect Rect(UINT id) const;
    // Moves without resizing, without a change of z-order or activation.
    void MoveTo(UINT id, int x, int y) const;
    // Resizes without moving.
    void Resize(UINT id, int width, int height) const;

    std::string Text(UINT id) const;
    void SetText(UINT id, const std::string& text) const;
    // The text of a string id through the language file.
    void SetString(UINT id, UINT stringId) const;
    // Gives the control back its own caption: the language file's text of
    // its row `key` in the dialog's section, else the template's caption.
    // Used before a model relabels it, so that no caption of an earlier
    // scanner's family survives a change of scanner.
    void RestoreCaption(UINT id, const char* key) const;

private:
    CDialog& m_dialog;
};

// The text of a string id through the program's language file.
std::string LoadLayoutString(UINT stringId);
