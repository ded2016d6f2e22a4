// Translated data exchange and validation: the framework's DDX/DDV routines
// with their prompts from the message string table.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/ui/DataExchangeText.h"
#include "resources/CResIni.h"
#include "resources/StringIds.h"

using ddx::ControlText;
using ddx::FormatInteger;
using ddx::FormatReal;
using ddx::IntegerFormatFits;
using ddx::ScanInteger;

// ---- Failures and prompts ---------------------------------------------------

void CResIni::FailWithPrompt(CDataExchange* pDX, UINT nIDPrompt, UINT type, UINT helpId) {
    // The box is shown first because Fail leaves by an exception, so nothing after it runs. The
    // callers below rely on that: they have no return after FailWithPrompt, and their next
    // statement stores the value.
    AfxMessageBox(LoadStringEX(nIDPrompt), type, helpId);
    pDX->Fail();
}

// The prompt is looked up by its id first and then used as a plain format. Since the placeholders
// are numbered, a translation may put "%2" before "%1".
void CResIni::AfxFormatStrings(std::string& result, UINT nIDPrompt, const char* const* args, int count) {
    const std::string format = LoadStringEX(nIDPrompt);
    // The caller's string stays as it was. The range and length failures below pass a fresh
    // string, so with an empty prompt they show an empty box and still fail the exchange.
    if (format.empty()) return;
    ::AfxFormatStrings(result, format.c_str(), args, count);
}

// The format is used as given: no lookup takes place, and so no translation either.
void CResIni::AfxFormatStrings(std::string& result, LPCSTR format, const char* const* args, int count) {
    ::AfxFormatStrings(result, format, args, count);
}

void CResIni::AfxFormatString1(std::string& result, UINT nIDPrompt, LPCSTR arg1) {
    // Placeholders count from 1 and the array from 0, so args[0] fills "%1".
    const char* args[] = {arg1};
    // Without "::" this call reaches the member overload that takes an id, which is what gets the
    // prompt translated.
    AfxFormatStrings(result, nIDPrompt, args, 1);
}

void CResIni::AfxFormatString2(std::string& result, UINT nIDPrompt, LPCSTR arg1, LPCSTR arg2) {
    // The order matters to the range failures: they pass the lower bound as "%1" and the upper one
    // as "%2".
    const char* args[] = {arg1, arg2};
    AfxFormatStrings(result, nIDPrompt, args, 2);
}

void CResIni::AfxSetWindowText(HWND hWnd, LPCSTR text) { ::AfxSetWindowText(hWnd, text); }

void CResIni::_AfxFailMinMaxWithFormat(CDataExchange* pDX, LONGLONG minVal, LONGLONG maxVal, LPCSTR format,
                                       UINT nIDPrompt) {
    if (!pDX->m_bSaveAndValidate) return;  // initial data out of range is left alone
    // "%I64u" shows the bounds unsigned, "%I64d" signed.
    const bool isUnsigned = format && std::string_view(format).find('u') != std::string_view::npos;
    // The bounds travel as signed 64-bit values, and the cast gives back the unsigned reading of
    // the same bits. An upper bound of 18446744073709551615 arrives as -1 and is shown as
    // 18446744073709551615 again.
    const std::string minText = isUnsigned ? FormatInteger(static_cast<ULONGLONG>(minVal)) : FormatInteger(minVal);
    const std::string maxText = isUnsigned ? FormatInteger(static_cast<ULONGLONG>(maxVal)) : FormatInteger(maxVal);
    std::string prompt;
    AfxFormatString2(prompt, nIDPrompt, minText.c_str(), maxText.c_str());
    // The prompt id also serves as the help context, so it must stay the id whose text is shown.
    AfxMessageBox(prompt, MB_ICONEXCLAMATION, nIDPrompt);
    pDX->Fail();
}

void CResIni::_AfxFailMinMaxReal(CDataExchange* pDX, double minVal, double maxVal, int precision,
                                 UINT nIDPrompt) {
    // While loading, a value outside the range brings up no box and the dialog can still open.
    if (!pDX->m_bSaveAndValidate) return;
    // The precision is the one the field is printed with, 6 for a float and 15 for a double, so
    // the bounds look like the numbers in the edit.
    const std::string minText = FormatReal(minVal, precision);
    const std::string maxText = FormatReal(maxVal, precision);
    std::string prompt;
    AfxFormatString2(prompt, nIDPrompt, minText.c_str(), maxText.c_str());
    AfxMessageBox(prompt, MB_ICONEXCLAMATION, nIDPrompt);
    pDX->Fail();
}

// There is no test for saving here, unlike in the range failures: the caller must have made it, as
// DDV_MaxChars does.
void CResIni::AfxFailMaxChars(CDataExchange* pDX, int nChars) {
    const std::string count = std::to_string(nChars);
    std::string prompt;
    AfxFormatString1(prompt, AFX_IDP_PARSE_STRING_SIZE, count.c_str());
    AfxMessageBox(prompt, MB_ICONEXCLAMATION, AFX_IDP_PARSE_STRING_SIZE);
    pDX->Fail();
}

void CResIni::AfxFailRadio(CDataExchange* pDX) {
    AfxMessageBox(LoadStringEX(AFX_IDP_PARSE_RADIO_BUTTON), MB_ICONEXCLAMATION, AFX_IDP_PARSE_RADIO_BUTTON);
    pDX->Fail();
}

// ---- Edits ------------------------------------------------------------------

namespace {

// What an edit's exchange reads: at most 63 characters of its text.
constexpr int kScanChars = 63;

// The characters of a text as an edit counts them against its limit (UTF-16
// units): a letter outside ASCII is one, a character outside the basic plane
// two.
size_t EditLength(std::string_view text) {
    // Only the first byte of a UTF-8 character adds to the count. "a" adds 1, a two-byte letter
    // starting with 0xC3 adds 1, and a four-byte character starting with 0xF0 adds 2, so the three
    // together give 4 from 7 bytes.
    size_t units = 0;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte & 0xC0) == 0x80) continue;  // inside a character
        units += byte >= 0xF0 ? 2 : 1;
    }
    return units;
}

}  // namespace

template <class T>
void CResIni::_Afx_DDX_TextWithFormat(CDataExchange* pDX, int nIDC, LPCSTR format, UINT nIDPrompt, T& value) {
    // Checked before the control is touched. The format is used to print a T, and a conversion of
    // another size or sign would misread the value.
    if (!format || !IntegerFormatFits<T>(format))
        throw std::logic_error(std::string("integer exchange format ") + (format ? format : "(null)") +
                               " does not fit its value's type");
    // Preparing the control also records it as the last one of the exchange, which is how a DDV
    // call that follows finds it.
    HWND hWnd = pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        // The scan goes into a local, so a text that fails leaves the caller's value untouched.
        T scanned{};
        if (!ScanInteger(ControlText(hWnd, kScanChars), scanned)) FailWithPrompt(pDX, nIDPrompt, MB_OK, 0);
        value = scanned;
    } else {
        ::AfxSetWindowText(hWnd, FormatInteger(format, value).c_str());
    }
}

// The template's body is visible only in this file, so other files can link only to the types
// instantiated here. int and long are distinct types even at the same size and need one line each.
// BYTE has none because it is exchanged through a UINT.
template void CResIni::_Afx_DDX_TextWithFormat(CDataExchange*, int, LPCSTR, UINT, short&);
template void CResIni::_Afx_DDX_TextWithFormat(CDataExchange*, int, LPCSTR, UINT, int&);
template void CResIni::_Afx_DDX_TextWithFormat(CDataExchange*, int, LPCSTR, UINT, UINT&);
template void CResIni::_Afx_DDX_TextWithFormat(CDataExchange*, int, LPCSTR, UINT, long&);
template void CResIni::_Afx_DDX_TextWithFormat(CDataExchange*, int, LPCSTR, UINT, unsigned long&);
template void CResIni::_Afx_DDX_TextWithFormat(CDataExchange*, int, LPCSTR, UINT, long long&);
template void CResIni::_Afx_DDX_TextWithFormat(CDataExchange*, int, LPCSTR, UINT, unsigned long long&);

void CResIni::DDX_Text(CDataExchange* pDX, int nIDC, BYTE& value) {
    // Scanned as unsigned, so that a minus sign never wraps into range.
    UINT wide = value;
    _Afx_DDX_TextWithFormat(pDX, nIDC, "%u", AFX_IDP_PARSE_BYTE, wide);
    // When loading, the edit has been filled and the value must stay as it is.
    if (!pDX->m_bSaveAndValidate) return;
    // A number such as 300 fits a UINT and passes the scan. Without this test the cast below would
    // store 44.
    if (wide > 255) FailWithPrompt(pDX, AFX_IDP_PARSE_BYTE, MB_OK, 0);
    value = static_cast<BYTE>(wide);
}

void CResIni::DDX_Text(CDataExchange* pDX, int nIDC, short& value) {
    _Afx_DDX_TextWithFormat(pDX, nIDC, "%hd", AFX_IDP_PARSE_INT, value);
}
void CResIni::DDX_Text(CDataExchange* pDX, int nIDC, int& value) {
    _Afx_DDX_TextWithFormat(pDX, nIDC, "%d", AFX_IDP_PARSE_INT, value);
}
void CResIni::DDX_Text(CDataExchange* pDX, int nIDC, UINT& value) {
    _Afx_DDX_TextWithFormat(pDX, nIDC, "%u", AFX_IDP_PARSE_UINT, value);
}
void CResIni::DDX_Text(CDataExchange* pDX, int nIDC, long& value) {
    _Afx_DDX_TextWithFormat(pDX, nIDC, "%ld", AFX_IDP_PARSE_INT, value);
}
void CResIni::DDX_Text(CDataExchange* pDX, int nIDC, unsigned long& value) {
    _Afx_DDX_TextWithFormat(pDX, nIDC, "%lu", AFX_IDP_PARSE_UINT, value);
}
void CResIni::DDX_Text(CDataExchange* pDX, int nIDC, long long& value) {
    _Afx_DDX_TextWithFormat(pDX, nIDC, "%I64d", AFX_IDP_PARSE_INT, value);
}
void CResIni::DDX_Text(CDataExchange* pDX, int nIDC, unsigned long long& value) {
    _Afx_DDX_TextWithFormat(pDX, nIDC, "%I64u", AFX_IDP_PARSE_UINT, value);
}

// On saving the result goes through pData and value is ignored; on loading only value is used.
// pData must point to a float when nSizeGcvt is 6 and to a double otherwise, as nothing else tells
// the two apart.
void CResIni::AfxTextFloatFormat(CDataExchange* pDX, int nIDC, void* pData, double value, int nSizeGcvt) {
    HWND hWnd = pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        // The limit is far above that of the integers because a large double written without an
        // exponent can have 309 digits before the point.
        const std::string text = ControlText(hWnd, 399);
        // The scan needs a number only at the start, so "12abc" gives 12. For a float the narrowed
        // value is tested too: 1e39 is finite as a double but becomes infinite as a float.
        double d = 0;
        // Infinity and out-of-range numbers are not numbers a field can hold.
        if (std::sscanf(text.c_str(), "%lf", &d) != 1 || !std::isfinite(d) ||
            (nSizeGcvt == 6 && !std::isfinite(static_cast<float>(d))))
            FailWithPrompt(pDX, AFX_IDP_PARSE_REAL, MB_OK, 0);
        if (nSizeGcvt == 6) *static_cast<float*>(pData) = static_cast<float>(d);
        else *static_cast<double*>(pData) = d;
    } else {
        ::AfxSetWindowText(hWnd, FormatReal(value, nSizeGcvt).c_str());
    }
}

void CResIni::DDX_Text(CDataExchange* pDX, int nIDC, float& value) {
    // Six digits hide the rounding of a float: 0.1 is shown as 0.1, while 15 digits would show
    // 0.100000001490116.
    AfxTextFloatFormat(pDX, nIDC, &value, value, 6);
}

void CResIni::DDX_Text(CDataExchange* pDX, int nIDC, double& value) {
    AfxTextFloatFormat(pDX, nIDC, &value, value, 15);
}

void CResIni::DDX_Text(CDataExchange* pDX, int nIDC, std::string& value) {
    HWND hWnd = pDX->PrepareEditCtrl(nIDC);
    // Text has no invalid form, so there is no prompt here; a length limit is left to
    // DDV_MaxChars.
    if (pDX->m_bSaveAndValidate) value = ControlText(hWnd, -1);
    else ::AfxSetWindowText(hWnd, value.c_str());
}

void CResIni::DDX_Text(CDataExchange* pDX, int nIDC, LPSTR buffer, int size) {
    HWND hWnd = pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        // The size counts the terminator, so at most size - 1 bytes of text arrive. With a null
        // buffer or no room, nothing is written.
        if (buffer && size > 0) CWnd::FromHandle(hWnd)->GetWindowText(buffer, size);
    } else {
        ::AfxSetWindowText(hWnd, buffer ? buffer : "");
    }
}

// ---- Plain copies -------------------------------------------------------------

void CResIni::DDX_Check(CDataExchange* pDX, int nIDC, int& value) { ::DDX_Check(pDX, nIDC, value); }
// The "::" in these forwards is essential: without it the name would find the member itself and
// the call would never end.
void CResIni::DDX_Radio(CDataExchange* pDX, int nIDC, int& value) { ::DDX_Radio(pDX, nIDC, value); }
void CResIni::DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index) { ::DDX_CBIndex(pDX, nIDC, index); }
void CResIni::DDX_CBString(CDataExchange* pDX, int nIDC, std::string& value) { ::DDX_CBString(pDX, nIDC, value); }
void CResIni::DDX_CBStringExact(CDataExchange* pDX, int nIDC, std::string& value) {
    ::DDX_CBStringExact(pDX, nIDC, value);
}
void CResIni::DDX_LBIndex(CDataExchange* pDX, int nIDC, int& index) { ::DDX_LBIndex(pDX, nIDC, index); }
void CResIni::DDX_LBString(CDataExchange* pDX, int nIDC, std::string& value) { ::DDX_LBString(pDX, nIDC, value); }
void CResIni::DDX_LBStringExact(CDataExchange* pDX, int nIDC, std::string& value) {
    ::DDX_LBStringExact(pDX, nIDC, value);
}
void CResIni::DDX_Scroll(CDataExchange* pDX, int nIDC, int& value) { ::DDX_Scroll(pDX, nIDC, value); }
void CResIni::DDX_Slider(CDataExchange* pDX, int nIDC, int& value) { ::DDX_Slider(pDX, nIDC, value); }
void CResIni::DDX_IPAddress(CDataExchange* pDX, int nIDC, DWORD& value) { ::DDX_IPAddress(pDX, nIDC, value); }

// ---- Validation ---------------------------------------------------------------

void CResIni::DDV_MaxChars(CDataExchange* pDX, const std::string& value, int nChars) {
    // A negative limit counts as 0. Cast directly, -1 would become the largest size_t and no text
    // would ever be too long. When this test does not fail, the limit goes to the last control, so
    // the call must directly follow that control's exchange.
    if (pDX->m_bSaveAndValidate && EditLength(value) > static_cast<size_t>(std::max(nChars, 0))) {
        AfxFailMaxChars(pDX, nChars);
    } else if (pDX->m_hWndLastControl && pDX->m_bEditLastControl) {
        // An edit heeds the first limit, a combo box the second.
        if (CWnd* control = CWnd::FromHandle(pDX->m_hWndLastControl)) {
            control->SendMessage(EM_LIMITTEXT, static_cast<WPARAM>(nChars), 0);
            control->SendMessage(CB_LIMITTEXT, static_cast<WPARAM>(nChars), 0);
        }
    }
}

void CResIni::DDV_MinMaxByte(CDataExchange* pDX, BYTE value, BYTE minVal, BYTE maxVal) {
    // Both bounds are allowed values. A call while loading also gets here, but the failure routine
    // then returns without a box.
    if (value < minVal || value > maxVal) _AfxFailMinMaxWithFormat(pDX, minVal, maxVal, "%I64u", AFX_IDP_PARSE_INT_RANGE);
}
void CResIni::DDV_MinMaxShort(CDataExchange* pDX, short value, short minVal, short maxVal) {
    if (value < minVal || value > maxVal) _AfxFailMinMaxWithFormat(pDX, minVal, maxVal, "%I64d", AFX_IDP_PARSE_INT_RANGE);
}
void CResIni::DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal) {
    if (value < minVal || value > maxVal) _AfxFailMinMaxWithFormat(pDX, minVal, maxVal, "%I64d", AFX_IDP_PARSE_INT_RANGE);
}
void CResIni::DDV_MinMaxLong(CDataExchange* pDX, long value, long minVal, long maxVal) {
    if (value < minVal || value > maxVal) _AfxFailMinMaxWithFormat(pDX, minVal, maxVal, "%I64d", AFX_IDP_PARSE_INT_RANGE);
}
void CResIni::DDV_MinMaxUInt(CDataExchange* pDX, UINT value, UINT minVal, UINT maxVal) {
    // Widening to 64 bits keeps an unsigned bound intact: 4294967295 stays positive.
    if (value < minVal || value > maxVal) _AfxFailMinMaxWithFormat(pDX, minVal, maxVal, "%I64u", AFX_IDP_PARSE_INT_RANGE);
}
void CResIni::DDV_MinMaxDWord(CDataExchange* pDX, DWORD value, DWORD minVal, DWORD maxVal) {
    // DWORD and UINT are both unsigned 32-bit types on Windows, so nothing is lost on the way.
    DDV_MinMaxUInt(pDX, value, minVal, maxVal);
}
void CResIni::DDV_MinMaxLongLong(CDataExchange* pDX, LONGLONG value, LONGLONG minVal, LONGLONG maxVal) {
    if (value < minVal || value > maxVal) _AfxFailMinMaxWithFormat(pDX, minVal, maxVal, "%I64d", AFX_IDP_PARSE_INT_RANGE);
}
void CResIni::DDV_MinMaxULongLong(CDataExchange* pDX, ULONGLONG value, ULONGLONG minVal, ULONGLONG maxVal) {
    // The comparison is done on the unsigned values; the casts below only carry the bounds through
    // the signed parameters.
    if (value < minVal || value > maxVal)
        _AfxFailMinMaxWithFormat(pDX, static_cast<LONGLONG>(minVal), static_cast<LONGLONG>(maxVal), "%I64u",
                                 AFX_IDP_PARSE_INT_RANGE);
}
void CResIni::DDV_MinMaxFloat(CDataExchange* pDX, float const& value, float minVal, float maxVal) {
    if (value < minVal || value > maxVal) _AfxFailMinMaxReal(pDX, minVal, maxVal, 6, AFX_IDP_PARSE_REAL_RANGE);
}
void CResIni::DDV_MinMaxDouble(CDataExchange* pDX, double const& value, double minVal, double maxVal) {
    if (value < minVal || value > maxVal) _AfxFailMinMaxReal(pDX, minVal, maxVal, 15, AFX_IDP_PARSE_REAL_RANGE);
}

void CResIni::DDV_MinMaxSlider(CDataExchange* pDX, DWORD value, DWORD minVal, DWORD maxVal) {
    // Loading a value outside the range leaves the slider alone.
    if (!pDX->m_bSaveAndValidate && (value < minVal || value > maxVal)) return;
    // This gives the range to the last exchanged control, so it must come right after the slider's
    // DDX call. It never fails the exchange, even for a value out of range on saving.
    if (CWnd* slider = CWnd::FromHandle(pDX->m_hWndLastControl)) {
        // FALSE holds back the redraw, so the slider is drawn once, after the upper limit is set
        // as well.
        slider->SendMessage(TBM_SETRANGEMIN, FALSE, static_cast<LPARAM>(minVal));
        slider->SendMessage(TBM_SETRANGEMAX, TRUE, static_cast<LPARAM>(maxVal));
    }
}
