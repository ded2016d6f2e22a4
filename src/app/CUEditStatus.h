#pragma once
// The read-only status box whose text turns red while its owner flags an
// alert: the main window's status box and the result boxes of the memory,
// DMA and ionizer tests. The owner binds it to its edit control
// (DDX_Control), sets m_nStatus and then sets or refreshes the text; the
// repaint asks for the colours again.
#include "platform/ui/Controls.h"
#include "platform/ui/Gdi.h"

class CUEditStatus : public CEdit {
public:
    CUEditStatus();
    ~CUEditStatus() override;

    // 1: the text in red; any other value: the system's window-text colour.
    int m_nStatus = 0;

    // The colour request reflected from the parent: text in red or in the
    // window-text colour, background in the window colour of construction.
    HBRUSH CtlColor(CDC* dc, UINT ctlColor) override;

private:
    CBrush m_brBack;
    COLORREF m_crText = 0;
    COLORREF m_crBack = 0;
};
