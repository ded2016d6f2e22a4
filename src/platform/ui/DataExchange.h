#pragma once
// Dialog data exchange (DDX) and validation (DDV): the framework's routines
// with its English prompts. UpdateData runs a dialog's DoDataExchange with a
// CDataExchange; a failed check shows its prompt, puts the focus back on the
// control (an edit's text selected) and ends the exchange (Fail throws
// CUserException, which UpdateData catches).
#include <string>

#include "platform/CException.h"
#include "platform/ui/Wnd.h"

class CDataExchange {
public:
    CDataExchange(CWnd* dlgWnd, BOOL saveAndValidate);

    BOOL m_bSaveAndValidate;       // TRUE: controls -> members and checks
    CWnd* m_pDlgWnd;               // the dialog
    HWND m_hWndLastControl = nullptr;
    BOOL m_bEditLastControl = FALSE;
    UINT m_idLastControl = 0;

    // The control `id` of the dialog, remembered as the last control (and as
    // an edit for PrepareEditCtrl). A missing control is a programming error:
    // it throws std::logic_error naming the id.
    HWND PrepareCtrl(int id);
    HWND PrepareEditCtrl(int id);
    // Focus back on the last control, then ends the exchange.
    [[noreturn]] void Fail();
};

// Prompt ids of the framework and their English texts.
constexpr UINT AFX_IDP_PARSE_INT = 61712;
constexpr UINT AFX_IDP_PARSE_REAL = 61713;
constexpr UINT AFX_IDP_PARSE_INT_RANGE = 61714;
constexpr UINT AFX_IDP_PARSE_REAL_RANGE = 61715;
constexpr UINT AFX_IDP_PARSE_STRING_SIZE = 61716;
constexpr UINT AFX_IDP_PARSE_RADIO_BUTTON = 61717;
constexpr UINT AFX_IDP_PARSE_BYTE = 61718;
constexpr UINT AFX_IDP_PARSE_UINT = 61719;
constexpr UINT AFX_IDP_PARSE_DATETIME = 61720;
constexpr UINT AFX_IDP_PARSE_CURRENCY = 61721;
// The framework's English text of a prompt id; empty for other ids.
std::string AfxLoadPromptString(UINT id);

// Replaces "%1".."%9" in `format` by the arguments (a missing argument
// leaves its place empty; other "%" are kept).
void AfxFormatStrings(std::string& result, const char* format, const char* const* args, int count);
void AfxFormatString1(std::string& result, UINT promptId, const char* arg1);
void AfxFormatString2(std::string& result, UINT promptId, const char* arg1, const char* arg2);

// Sets a window's text only when it differs (no flicker, no change notice).
void AfxSetWindowText(HWND hWnd, LPCSTR text);

// Edits
void DDX_Text(CDataExchange* dx, int id, BYTE& value);
void DDX_Text(CDataExchange* dx, int id, short& value);
void DDX_Text(CDataExchange* dx, int id, int& value);
void DDX_Text(CDataExchange* dx, int id, UINT& value);
void DDX_Text(CDataExchange* dx, int id, long& value);
void DDX_Text(CDataExchange* dx, int id, unsigned long& value);
void DDX_Text(CDataExchange* dx, int id, long long& value);
void DDX_Text(CDataExchange* dx, int id, unsigned long long& value);
void DDX_Text(CDataExchange* dx, int id, float& value);
void DDX_Text(CDataExchange* dx, int id, double& value);
void DDX_Text(CDataExchange* dx, int id, std::string& value);
void DDX_Text(CDataExchange* dx, int id, LPSTR buffer, int size);

// Buttons, lists and the rest
void DDX_Check(CDataExchange* dx, int id, int& value);        // BST_*
void DDX_Radio(CDataExchange* dx, int id, int& value);        // index in the group starting at id, -1: none
void DDX_CBIndex(CDataExchange* dx, int id, int& index);
void DDX_CBString(CDataExchange* dx, int id, std::string& value);
void DDX_CBStringExact(CDataExchange* dx, int id, std::string& value);
void DDX_LBIndex(CDataExchange* dx, int id, int& index);
void DDX_LBString(CDataExchange* dx, int id, std::string& value);
void DDX_LBStringExact(CDataExchange* dx, int id, std::string& value);
void DDX_Scroll(CDataExchange* dx, int id, int& value);
void DDX_Slider(CDataExchange* dx, int id, int& value);
// An address field: its four fields a.b.c.d as (a << 24) | (b << 16) |
// (c << 8) | d. The layer has no address control, so the fields are the
// control's text "a.b.c.d"; a blank field is 0, and so is a blank text.
// Saving a text that is not four fields each blank or a number 0 to 255
// fails the exchange (focus back on the control, no prompt, the value kept):
// taking it as some other address, or closing the dialog on the old value,
// would lose what was typed without a word.
void DDX_IPAddress(CDataExchange* dx, int id, DWORD& value);
// Binds a member control object to the dialog's control (once).
void DDX_Control(CDataExchange* dx, int id, CWnd& control);

// Validation (after the DDX of the same control)
void DDV_MaxChars(CDataExchange* dx, const std::string& value, int maxChars);
void DDV_MinMaxByte(CDataExchange* dx, BYTE value, BYTE minVal, BYTE maxVal);
void DDV_MinMaxShort(CDataExchange* dx, short value, short minVal, short maxVal);
void DDV_MinMaxInt(CDataExchange* dx, int value, int minVal, int maxVal);
void DDV_MinMaxLong(CDataExchange* dx, long value, long minVal, long maxVal);
void DDV_MinMaxUInt(CDataExchange* dx, UINT value, UINT minVal, UINT maxVal);
void DDV_MinMaxDWord(CDataExchange* dx, DWORD value, DWORD minVal, DWORD maxVal);
void DDV_MinMaxLongLong(CDataExchange* dx, LONGLONG value, LONGLONG minVal, LONGLONG maxVal);
void DDV_MinMaxULongLong(CDataExchange* dx, ULONGLONG value, ULONGLONG minVal, ULONGLONG maxVal);
void DDV_MinMaxFloat(CDataExchange* dx, float const& value, float minVal, float maxVal);
void DDV_MinMaxDouble(CDataExchange* dx, double const& value, double minVal, double maxVal);
void DDV_MinMaxSlider(CDataExchange* dx, DWORD value, DWORD minVal, DWORD maxVal);
