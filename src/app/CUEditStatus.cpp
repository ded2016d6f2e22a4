/*
 * Answers each colour request with a text colour chosen from m_nStatus at that moment and one
 * brush kept for the object's whole life.
 */
#include "app/CUEditStatus.h"

namespace {
constexpr COLORREF kAlertColour = RGB(255, 0, 0);
}

CUEditStatus::CUEditStatus() : m_crBack(GetSysColor(COLOR_WINDOW)) { m_brBack.CreateSolidBrush(m_crBack); }

CUEditStatus::~CUEditStatus() { m_brBack.DeleteObject(); }

HBRUSH CUEditStatus::CtlColor(CDC* dc, UINT /*ctlColor*/) {
    m_crText = m_nStatus == 1 ? kAlertColour : GetSysColor(COLOR_WINDOWTEXT);
    if (dc) {
        dc->SetTextColor(m_crText);
        dc->SetBkColor(m_crBack);
    }
    // The brush stays owned by this object; the caller must not delete it.
    return m_brBack.GetSafeHandle();
}
