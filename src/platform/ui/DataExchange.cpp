/*
 * Moves values between a dialog's controls and its members, in the direction m_bSaveAndValidate
 * gives, and checks them when saving. A DDX routine finds its control through PrepareCtrl or
 * PrepareEditCtrl, which record it in the CDataExchange. The DDV routines take no control id and
 * use that record, so a check has to follow the DDX of its own control directly. A refused value
 * ends in Fail, which throws out of DoDataExchange: members exchanged earlier keep their new
 * values and later ones are not read.
 */
#include "platform/ui/DataExchange.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string_view>

#include "platform/ui/Controls.h"
#include "platform/ui/DataExchangeText.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/MessageService.h"
#include "platform/ui/WndImpl.h"

using namespace ui_detail;

// One object serves one pass in one direction. Until the first PrepareCtrl the last control is
// null, so a Fail before it only throws.
CDataExchange::CDataExchange(CWnd* dlgWnd, BOOL saveAndValidate)
    : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dlgWnd) {}

// The lookup comes before any member changes, so the throw leaves the previous last control
// recorded. UpdateData catches only CUserException, so this logic_error passes through it to the
// caller.
HWND CDataExchange::PrepareCtrl(int id) {
    CWnd* control = m_pDlgWnd ? m_pDlgWnd->GetDlgItem(id) : nullptr;
    if (!control) {
        std::string dialog;
        if (auto* d = dynamic_cast<CDialog*>(m_pDlgWnd); d && d->GetTemplate().name) dialog = d->GetTemplate().name;
        throw std::logic_error("data exchange with control id " + std::to_string(id) + " that dialog " + dialog +
                               " does not have");
    }
    m_hWndLastControl = control->m_hWnd;
    m_idLastControl = static_cast<UINT>(id);
    // Cleared for each control, so that the edit flag of an earlier one does not carry over.
    // PrepareEditCtrl therefore sets it after this call, not before.
    m_bEditLastControl = FALSE;
    return control->m_hWnd;
}

HWND CDataExchange::PrepareEditCtrl(int id) {
    HWND h = PrepareCtrl(id);
    m_bEditLastControl = TRUE;
    return h;
}

// Moves the focus only in a saving pass and only while the last control still exists; otherwise it
// just throws.
void CDataExchange::Fail() {
    if (m_bSaveAndValidate && IsLive(m_hWndLastControl)) {
        CWnd* control = CWnd::FromHandle(m_hWndLastControl);
        if (auto* dialog = dynamic_cast<CDialog*>(m_pDlgWnd))
            dialog->GotoDlgCtrl(control);
        else
            control->SetFocus();
        // Start 0 and end -1 select the whole text, so typing replaces it. GotoDlgCtrl does this
        // for the Edit kind alone; the flag also covers other controls that were exchanged as
        // text.
        if (m_bEditLastControl) control->SendMessage(EM_SETSEL, 0, static_cast<LPARAM>(-1));
    }
    throw CUserException();
}

// ---------------------------------------------------------------- prompts

std::string AfxLoadPromptString(UINT id) {
    // Texts with %1 or %2 are formats for AfxFormatString1 and AfxFormatString2, whose argument
    // order must match: the low bound first, then the high one.
    switch (id) {
    case AFX_IDP_PARSE_INT: return "Enter an integer.";
    case AFX_IDP_PARSE_REAL: return "Enter a number.";
    case AFX_IDP_PARSE_INT_RANGE: return "Enter an integer between %1 and %2.";
    case AFX_IDP_PARSE_REAL_RANGE: return "Enter a number between %1 and %2.";
    case AFX_IDP_PARSE_STRING_SIZE: return "Enter no more than %1 characters.";
    case AFX_IDP_PARSE_RADIO_BUTTON: return "Select a button.";
    case AFX_IDP_PARSE_BYTE: return "Enter an integer between 0 and 255.";
    case AFX_IDP_PARSE_UINT: return "Enter a positive integer.";
    case AFX_IDP_PARSE_DATETIME: return "Enter a date and/or time.";
    case AFX_IDP_PARSE_CURRENCY: return "Enter a currency.";
    default: return {};
    }
}

// With the arguments "1" and "10", "between %1 and %2" becomes "between 1 and 10". The result is
// cleared before the format is read, so neither the format nor an argument may point into it.
void AfxFormatStrings(std::string& result, const char* format, const char* const* args, int count) {
    result.clear();
    if (!format) return;
    for (const char* p = format; *p; ++p) {
        // One digit is taken, so "%10" is argument 1 followed by a "0". At a final "%" the next
        // character is the terminating zero, which fails the test, and the sign is copied.
        if (p[0] == '%' && p[1] >= '1' && p[1] <= '9') {
            int i = p[1] - '1';
            if (args && i < count && args[i]) result += args[i];
            ++p;
        } else {
            result += *p;
        }
    }
}

void AfxFormatString1(std::string& result, UINT promptId, const char* arg1) {
    const char* args[] = {arg1};
    // The temporary prompt string lives until the end of this statement, so its c_str() stays
    // valid for the whole call.
    AfxFormatStrings(result, AfxLoadPromptString(promptId).c_str(), args, 1);
}

void AfxFormatString2(std::string& result, UINT promptId, const char* arg1, const char* arg2) {
    const char* args[] = {arg1, arg2};
    AfxFormatStrings(result, AfxLoadPromptString(promptId).c_str(), args, 2);
}

void AfxSetWindowText(HWND hWnd, LPCSTR text) {
    CWnd* wnd = CWnd::FromHandle(hWnd);
    if (!wnd) return;
    std::string current;
    wnd->GetWindowText(current);
    // A null text counts as empty, so it clears a window that has text and leaves an empty one
    // alone.
    std::string wanted = text ? text : "";
    if (current != wanted) wnd->SetWindowText(wanted);
}

namespace {

// A parse failure: the plain box, then the exchange fails.
[[noreturn]] void FailParse(CDataExchange* dx, UINT promptId) {
    // The box has to come first because Fail does not return. It also means the focus is set after
    // the box has closed.
    AfxMessageBox(AfxLoadPromptString(promptId), MB_OK, 0);
    dx->Fail();
}

// A range or length failure: the exclamation box with the prompt as help.
[[noreturn]] void FailPrompt(CDataExchange* dx, const std::string& text, UINT promptId) {
    AfxMessageBox(text, MB_ICONEXCLAMATION, promptId);
    dx->Fail();
}

// The framework's core of the integer exchanges: one number scanned from at
// most 63 characters when saving, the value printed when loading. A number
// outside the type's range, or a minus sign for an unsigned one, is refused
// rather than wrapped into a valid-looking value.
template <class T>
void TextInteger(CDataExchange* dx, int id, UINT promptId, T& value) {
    HWND h = dx->PrepareEditCtrl(id);
    if (dx->m_bSaveAndValidate) {
        // Parsed into a local, so a refused text leaves the member as it was.
        T parsed{};
        // The scan stops at the first character that is no digit: "12abc" is taken as 12. For a
        // BYTE "300" is refused, since the limits come from T.
        if (!ddx::ScanInteger(ddx::ControlText(h, 63), parsed)) FailParse(dx, promptId);
        value = parsed;
    } else {
        AfxSetWindowText(h, ddx::FormatInteger(value).c_str());
    }
}

// Blanks, a finite number, blanks, and nothing else. Infinity, "nan" and
// numbers beyond the double range are no values a field can hold (a NaN
// would pass every range check).
bool SimpleFloatParse(const std::string& text, double& value) {
    const char* p = text.c_str();
    while (*p == ' ' || *p == '\t') ++p;
    if (!*p) return false;
    char* end = nullptr;
    // The decimal point is that of the current C locale. "1e400" comes back as infinity and is
    // refused by the next test.
    double d = std::strtod(p, &end);
    if (!std::isfinite(d)) return false;
    // Text that is no number leaves end at p with a result of 0, which is finite, so it needs this
    // test of its own.
    if (end == p) return false;
    while (*end == ' ' || *end == '\t') ++end;
    // Anything but blanks after the number refuses the whole text: " 1.5 " gives 1.5, "1.5x"
    // fails. This is stricter than the integer scan.
    if (*end) return false;
    value = d;
    return true;
}

template <class T>
void TextFloatFormat(CDataExchange* dx, int id, T& value, int precision) {
    HWND h = dx->PrepareEditCtrl(id);
    if (dx->m_bSaveAndValidate) {
        double d = 0;
        // The second test looks at the value narrowed to T: "1e39" is finite as a double but
        // beyond a float, so a float member refuses it.
        if (!SimpleFloatParse(ddx::ControlText(h, 399), d) || !std::isfinite(static_cast<T>(d)))
            FailParse(dx, AFX_IDP_PARSE_REAL);
        value = static_cast<T>(d);
    } else {
        // The text holds at most `precision` significant digits, and a later save reads back that
        // rounded text: with 6 digits, 1234567 is shown as 1.23457e+06.
        AfxSetWindowText(h, ddx::FormatReal(static_cast<double>(value), precision).c_str());
    }
}

// Bounds of every integer type travel as long long. For unsigned types isSigned is false and the
// cast back restores the bits: the largest ULONGLONG arrives as -1 and prints as
// 18446744073709551615. In a loading pass it returns normally, so callers must not count on it to
// throw.
void FailMinMax(CDataExchange* dx, long long minVal, long long maxVal, bool isSigned) {
    if (!dx->m_bSaveAndValidate) return;  // initial data out of range is left alone
    const std::string low = isSigned ? ddx::FormatInteger(minVal) : ddx::FormatInteger(static_cast<ULONGLONG>(minVal));
    const std::string high = isSigned ? ddx::FormatInteger(maxVal) : ddx::FormatInteger(static_cast<ULONGLONG>(maxVal));
    std::string text;
    AfxFormatString2(text, AFX_IDP_PARSE_INT_RANGE, low.c_str(), high.c_str());
    FailPrompt(dx, text, AFX_IDP_PARSE_INT_RANGE);
}

void FailMinMaxReal(CDataExchange* dx, double minVal, double maxVal, int precision) {
    if (!dx->m_bSaveAndValidate) return;
    const std::string low = ddx::FormatReal(minVal, precision);
    const std::string high = ddx::FormatReal(maxVal, precision);
    std::string text;
    AfxFormatString2(text, AFX_IDP_PARSE_REAL_RANGE, low.c_str(), high.c_str());
    FailPrompt(dx, text, AFX_IDP_PARSE_REAL_RANGE);
}

// The four fields of a dotted address, a.b.c.d as (a << 24) | (b << 16) |
// (c << 8) | d; a field of blanks, and a text of blanks, is 0. False for
// anything else.
bool ParseDottedAddress(const std::string& text, DWORD& address) {
    auto isBlank = [](char ch) { return ch == ' ' || ch == '\t'; };
    // all_of is true for an empty range, so an empty text takes this path as well.
    if (std::all_of(text.begin(), text.end(), isBlank)) {
        address = 0;
        return true;
    }
    DWORD result = 0;
    int fields = 0;
    size_t start = 0;
    for (;;) {
        const size_t dot = text.find('.', start);
        // Each field is a view into the text, trimmed at both ends. A dot at the very end gives an
        // empty last field, so "1.2.3." reads as 1.2.3.0.
        std::string_view field(text.data() + start, (dot == std::string::npos ? text.size() : dot) - start);
        while (!field.empty() && isBlank(field.front())) field.remove_prefix(1);
        while (!field.empty() && isBlank(field.back())) field.remove_suffix(1);
        // Three characters at most keep the value at 999 or less, so the sum below cannot
        // overflow. It also refuses "0001". A fifth field stops the loop here.
        if (++fields > 4 || field.size() > 3) return false;
        // A blank field runs no digits and stays 0: "1..2.3" is 1.0.2.3.
        unsigned value = 0;
        for (char ch : field) {
            if (ch < '0' || ch > '9') return false;
            value = value * 10 + static_cast<unsigned>(ch - '0');
        }
        if (value > 255) return false;
        result = (result << 8) | value;
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    if (fields != 4) return false;
    // Written only after all four fields passed, so a false return leaves the caller's value
    // untouched.
    address = result;
    return true;
}

template <class T>
T* ControlAs(HWND h) {
    // The cast is unchecked: the object behind the handle has to be a T, so the id must name a
    // control of the matching kind in the template.
    return static_cast<T*>(CWnd::FromHandle(h));
}

}  // namespace

// ---------------------------------------------------------------- DDX_Text

void DDX_Text(CDataExchange* dx, int id, BYTE& value) { TextInteger(dx, id, AFX_IDP_PARSE_BYTE, value); }
// The limits follow the member's type while the prompt follows its signedness: a short refuses
// 40000 with the same text as it does a letter.
void DDX_Text(CDataExchange* dx, int id, short& value) { TextInteger(dx, id, AFX_IDP_PARSE_INT, value); }
void DDX_Text(CDataExchange* dx, int id, int& value) { TextInteger(dx, id, AFX_IDP_PARSE_INT, value); }
void DDX_Text(CDataExchange* dx, int id, UINT& value) { TextInteger(dx, id, AFX_IDP_PARSE_UINT, value); }
void DDX_Text(CDataExchange* dx, int id, long& value) { TextInteger(dx, id, AFX_IDP_PARSE_INT, value); }
void DDX_Text(CDataExchange* dx, int id, unsigned long& value) { TextInteger(dx, id, AFX_IDP_PARSE_UINT, value); }
void DDX_Text(CDataExchange* dx, int id, long long& value) { TextInteger(dx, id, AFX_IDP_PARSE_INT, value); }
void DDX_Text(CDataExchange* dx, int id, unsigned long long& value) { TextInteger(dx, id, AFX_IDP_PARSE_UINT, value); }
void DDX_Text(CDataExchange* dx, int id, float& value) { TextFloatFormat(dx, id, value, FLT_DIG); }
void DDX_Text(CDataExchange* dx, int id, double& value) { TextFloatFormat(dx, id, value, DBL_DIG); }

// Any text is accepted here, whatever its length; DDV_MaxChars is the check to put after it.
void DDX_Text(CDataExchange* dx, int id, std::string& value) {
    HWND h = dx->PrepareEditCtrl(id);
    if (dx->m_bSaveAndValidate)
        CWnd::FromHandle(h)->GetWindowText(value);
    else
        AfxSetWindowText(h, value.c_str());
}

void DDX_Text(CDataExchange* dx, int id, LPSTR buffer, int size) {
    HWND h = dx->PrepareEditCtrl(id);
    // Tested after PrepareEditCtrl, so even without a usable buffer the control is recorded for a
    // following DDV.
    if (!buffer || size <= 0) return;
    if (dx->m_bSaveAndValidate) {
        CWnd::FromHandle(h)->GetWindowText(buffer, size);
    } else {
        // strnlen stops at `size`, so a buffer filled to the end without a terminating zero is not
        // read past it.
        AfxSetWindowText(h, std::string(buffer, strnlen(buffer, static_cast<size_t>(size))).c_str());
    }
}

// ---------------------------------------------------------------- other DDX

void DDX_Check(CDataExchange* dx, int id, int& value) {
    HWND h = dx->PrepareCtrl(id);
    CWnd* c = CWnd::FromHandle(h);
    if (dx->m_bSaveAndValidate) {
        value = static_cast<int>(c->SendMessage(BM_GETCHECK));
    } else {
        // `value` is a reference, so the dialog's member is corrected too: 5 becomes 0 there, not
        // just on screen.
        if (value < 0 || value > 2) value = 0;  // a bad initial value shows unchecked
        c->SendMessage(BM_SETCHECK, static_cast<WPARAM>(value));
    }
}

void DDX_Radio(CDataExchange* dx, int id, int& value) {
    HWND first = dx->PrepareCtrl(id);
    // Stays -1 when no button of the group is checked. On loading, -1 matches no index and so
    // unchecks them all.
    if (dx->m_bSaveAndValidate) value = -1;
    HWND__* dialog = first->parent;
    if (!dialog) return;
    auto& rows = dialog->children;
    size_t at = 0;
    while (at < rows.size() && rows[at].get() != first) ++at;
    int index = 0;
    for (size_t i = at; i < rows.size(); ++i) {
        HWND__* r = rows[i].get();
        // The group ends before the next row that carries WS_GROUP. The first button normally
        // carries the style itself, hence i > at.
        if (i > at && (r->style & WS_GROUP)) break;
        // Other controls between the buttons are passed over without using up an index: radio,
        // label, radio are 0, skipped and 1.
        if (r->kind != DlgCtl::RadioButton) continue;
        CWnd* b = CWnd::FromHandle(r);
        if (dx->m_bSaveAndValidate) {
            if (b->SendMessage(BM_GETCHECK) == BST_CHECKED) value = index;
        } else {
            b->SendMessage(BM_SETCHECK, index == value ? BST_CHECKED : BST_UNCHECKED);
        }
        ++index;
    }
}

void DDX_CBIndex(CDataExchange* dx, int id, int& index) {
    auto* combo = ControlAs<CComboBox>(dx->PrepareCtrl(id));
    if (dx->m_bSaveAndValidate)
        index = combo->GetCurSel();
    else
        combo->SetCurSel(index);
}

// Loading first tries to select a matching list row, and only without one puts the text into the
// control itself.
void DDX_CBString(CDataExchange* dx, int id, std::string& value) {
    HWND h = dx->PrepareCtrl(id);
    auto* combo = ControlAs<CComboBox>(h);
    if (dx->m_bSaveAndValidate) {
        combo->GetWindowText(value);
    } else if (combo->SelectString(-1, value) == CB_ERR) {
        AfxSetWindowText(h, value.c_str());
    }
}

void DDX_CBStringExact(CDataExchange* dx, int id, std::string& value) {
    // Saving takes the combo box's text as it stands, so the exact match matters for loading
    // alone.
    if (dx->m_bSaveAndValidate) {
        DDX_CBString(dx, id, value);
        return;
    }
    HWND h = dx->PrepareCtrl(id);
    auto* combo = ControlAs<CComboBox>(h);
    int i = combo->FindStringExact(-1, value);
    if (i == CB_ERR)
        AfxSetWindowText(h, value.c_str());
    else
        combo->SetCurSel(i);
}

void DDX_LBIndex(CDataExchange* dx, int id, int& index) {
    auto* list = ControlAs<CListBox>(dx->PrepareCtrl(id));
    if (dx->m_bSaveAndValidate)
        index = list->GetCurSel();
    else
        list->SetCurSel(index);
}

void DDX_LBString(CDataExchange* dx, int id, std::string& value) {
    auto* list = ControlAs<CListBox>(dx->PrepareCtrl(id));
    if (dx->m_bSaveAndValidate) {
        int i = list->GetCurSel();
        // No selection is saved as an empty string, so the member does not keep its old row.
        if (i == LB_ERR)
            value.clear();
        else
            list->GetText(i, value);
    } else if (list->SelectString(-1, value) == LB_ERR) {
        // Without a match the selection is removed; a row left over from before would otherwise be
        // saved as if chosen.
        list->SetCurSel(-1);
    }
}

void DDX_LBStringExact(CDataExchange* dx, int id, std::string& value) {
    if (dx->m_bSaveAndValidate) {
        DDX_LBString(dx, id, value);
        return;
    }
    auto* list = ControlAs<CListBox>(dx->PrepareCtrl(id));
    // A miss gives LB_ERR, which is -1, so SetCurSel then clears the selection just as
    // DDX_LBString does.
    list->SetCurSel(list->FindStringExact(-1, value));
}

void DDX_Scroll(CDataExchange* dx, int id, int& value) {
    auto* bar = ControlAs<CScrollBar>(dx->PrepareCtrl(id));
    if (dx->m_bSaveAndValidate)
        value = bar->GetScrollPos();
    else
        bar->SetScrollPos(value);
}

void DDX_Slider(CDataExchange* dx, int id, int& value) {
    CWnd* slider = CWnd::FromHandle(dx->PrepareCtrl(id));
    if (dx->m_bSaveAndValidate)
        value = static_cast<int>(slider->SendMessage(TBM_GETPOS));
    else
        slider->SendMessage(TBM_SETPOS, TRUE, value);
}

void DDX_IPAddress(CDataExchange* dx, int id, DWORD& value) {
    HWND h = dx->PrepareCtrl(id);
    if (dx->m_bSaveAndValidate) {
        std::string text;
        CWnd::FromHandle(h)->GetWindowText(text);
        if (!ParseDottedAddress(text, value)) dx->Fail();
    } else {
        const std::string text = std::to_string(value >> 24) + '.' + std::to_string((value >> 16) & 0xFF) + '.' +
                                 std::to_string((value >> 8) & 0xFF) + '.' + std::to_string(value & 0xFF);
        AfxSetWindowText(h, text.c_str());
    }
}

// UpdateData runs in both directions and more than once, so later passes must leave a bound object
// alone. They return before PrepareCtrl, and the last control then stays that of the exchange
// before.
void DDX_Control(CDataExchange* dx, int id, CWnd& control) {
    if (control.m_hWnd) return;  // bound already
    HWND h = dx->PrepareCtrl(id);
    control.Attach(h);
}

// ---------------------------------------------------------------- DDV

void DDV_MaxChars(CDataExchange* dx, const std::string& value, int maxChars) {
    // The cast keeps the comparison signed; against an unsigned size a negative limit would turn
    // into a huge one.
    if (dx->m_bSaveAndValidate && static_cast<long long>(value.size()) > maxChars) {
        std::string text;
        AfxFormatString1(text, AFX_IDP_PARSE_STRING_SIZE, ddx::FormatInteger(maxChars).c_str());
        FailPrompt(dx, text, AFX_IDP_PARSE_STRING_SIZE);
    }
    // Runs in both passes, so the first load already limits typing. It needs a control recorded by
    // PrepareEditCtrl; after DDX_CBString, which uses PrepareCtrl, no limit is set.
    if (dx->m_hWndLastControl && dx->m_bEditLastControl) {
        // An edit heeds the first, a combo box the second.
        CWnd* c = CWnd::FromHandle(dx->m_hWndLastControl);
        c->SendMessage(EM_LIMITTEXT, static_cast<WPARAM>(maxChars));
        c->SendMessage(CB_LIMITTEXT, static_cast<WPARAM>(maxChars));
    }
}

// Both bounds are allowed values, here and in the checks below. The comparison is made in the
// value's own type, before the bounds are widened for the prompt.
void DDV_MinMaxByte(CDataExchange* dx, BYTE value, BYTE minVal, BYTE maxVal) {
    if (value < minVal || value > maxVal) FailMinMax(dx, minVal, maxVal, false);
}
void DDV_MinMaxShort(CDataExchange* dx, short value, short minVal, short maxVal) {
    if (value < minVal || value > maxVal) FailMinMax(dx, minVal, maxVal, true);
}
void DDV_MinMaxInt(CDataExchange* dx, int value, int minVal, int maxVal) {
    if (value < minVal || value > maxVal) FailMinMax(dx, minVal, maxVal, true);
}
void DDV_MinMaxLong(CDataExchange* dx, long value, long minVal, long maxVal) {
    if (value < minVal || value > maxVal) FailMinMax(dx, minVal, maxVal, true);
}
void DDV_MinMaxUInt(CDataExchange* dx, UINT value, UINT minVal, UINT maxVal) {
    if (value < minVal || value > maxVal) FailMinMax(dx, minVal, maxVal, false);
}
void DDV_MinMaxDWord(CDataExchange* dx, DWORD value, DWORD minVal, DWORD maxVal) {
    DDV_MinMaxUInt(dx, value, minVal, maxVal);
}
void DDV_MinMaxLongLong(CDataExchange* dx, LONGLONG value, LONGLONG minVal, LONGLONG maxVal) {
    if (value < minVal || value > maxVal) FailMinMax(dx, minVal, maxVal, true);
}
void DDV_MinMaxULongLong(CDataExchange* dx, ULONGLONG value, ULONGLONG minVal, ULONGLONG maxVal) {
    if (value < minVal || value > maxVal)
        FailMinMax(dx, static_cast<long long>(minVal), static_cast<long long>(maxVal), false);
}
void DDV_MinMaxFloat(CDataExchange* dx, float const& value, float minVal, float maxVal) {
    // FLT_DIG hides the widening to double in the prompt: a bound of 0.1f prints as 0.1, where
    // DBL_DIG would give 0.100000001490116.
    if (value < minVal || value > maxVal) FailMinMaxReal(dx, minVal, maxVal, FLT_DIG);
}
void DDV_MinMaxDouble(CDataExchange* dx, double const& value, double minVal, double maxVal) {
    if (value < minVal || value > maxVal) FailMinMaxReal(dx, minVal, maxVal, DBL_DIG);
}

// Sets the slider's range and shows no prompt. A loaded value outside the bounds leaves the
// present range as it is.
void DDV_MinMaxSlider(CDataExchange* dx, DWORD value, DWORD minVal, DWORD maxVal) {
    if (!dx->m_bSaveAndValidate && (value < minVal || value > maxVal)) return;
    if (!dx->m_hWndLastControl) return;
    CWnd* slider = CWnd::FromHandle(dx->m_hWndLastControl);
    // FALSE holds back the redraw for the first bound, so the slider is drawn once, when both are
    // set.
    slider->SendMessage(TBM_SETRANGEMIN, FALSE, static_cast<LPARAM>(minVal));
    slider->SendMessage(TBM_SETRANGEMAX, TRUE, static_cast<LPARAM>(maxVal));
}
