#pragma once
// The language-file class: chooses the language file of the user's language,
// reads it once and gives every dialog and message its texts, with the
// built-in English texts wherever the file has nothing.
#include <memory>
#include <string>
#include <vector>

#include "platform/WinTypes.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Font.h"
#include "platform/ui/Menu.h"
#include "platform/ui/PropertySheet.h"
#include "resources/ResIniTypes.h"
#include "resources/StringTable.h"

class CResIni {
public:
    CResIni();
    // Copies are independent: each owns its tables; the parsed file, which
    // never changes once read, is shared read-only.
    CResIni(const CResIni& other);
    CResIni& operator=(const CResIni& other);
    virtual ~CResIni();

    // ---- Language file ----------------------------------------------------

    // Chooses and parses the language file (SetLangIniFile), then builds the
    // message string table from the table (also when no file was found).
    // The prefix is a path with the file-name start, such as
    // "Lang\\Harrowfeld_": relative to the program's folder, or absolute.
    void SetIniFile(const _res_def* table, int count, const char* prefix);
    // The full path of the language file for the user's language: the file
    // of the language id when it exists, else of the primary language id
    // (not for Chinese other than 2052), else of id 9 whether it exists or not. Copies it
    // into the buffer (cut to size - 1 bytes) and returns 1; 0 for a null buffer.
    int SetLangIniFile(char* buffer, int size, const char* prefix);
    // Parses the file in place of the current one: 0 when it holds at least
    // one line, -1 otherwise (missing, unreadable, empty or too large).
    int InitIniFile(const char* path);
    // The name (without folder) of the prefix + language id + suffix file that
    // exists in the folder, trying the language id and then its primary
    // language id; empty when neither exists.
    std::string GetLangFile(const std::string& folder, const std::string& prefix,
                            const std::string& suffix);

    // The value of the key (or the default, "" when null) copied into the
    // buffer, cut to size - 1 bytes; returns the full text's length + 1, 0 for
    // a null buffer.
    DWORD IniReadString(LPCSTR section, LPCSTR key, LPCSTR defaultText, char* buffer, DWORD size) const;
    // The value as a decimal integer (atoi rules: a value without digits is
    // 0); the default only when the key is missing.
    int IniReadInt(LPCSTR section, LPCSTR key, int defaultValue) const;
    // Every section name with its terminator, in file order, as far as they
    // fit; returns the length all of them need.
    DWORD IniEnumSections(char* buffer, DWORD size) const;
    // The value without an opening double quote; returns the bytes written,
    // 0 (buffer unchanged) when that text is empty.
    DWORD GetIniString(LPCSTR section, LPCSTR key, LPCSTR defaultText, char* buffer, DWORD size) const;

    // True when a language file is loaded.
    bool HasIniFile() const { return m_pIniEntry != nullptr; }

    // ---- Message strings --------------------------------------------------

    // Resolves every row once: the language file's value when present and
    // not empty, else the string resource of the id (null: the program's
    // own). Returns 0 for a null table.
    int InitStringTable(const _res_def* table, int count, const StringResources* resources = nullptr);
    // The text of the string id: the message string table's row, else the
    // string resource (at most 259 bytes); empty when neither has one.
    std::string LoadStringEX(UINT id, const StringResources* resources = nullptr) const;
    // The same text copied into the buffer, cut to size - 1 bytes.
    void GetString(UINT id, char* buffer, int size, const StringResources* resources = nullptr) const;

    // ---- Dialog and control texts -----------------------------------------
    // A dialog's OnInitDialog calls, in this order: GetDlgFont with its
    // ID_FONT row (the result is the font flag), SetDlgMain with its ID_TITLE
    // row, SetDlgCtrl for every further row. A missing or invalid entry
    // leaves the template's title, size, caption, position and font.

    // Creates the font of the ID_FONT entry (sizes given for 96 dpi, scaled
    // to the screen) in the dialog's CFont: 1 when the entry is valid (the
    // font created, or already there), 0 otherwise.
    int GetDlgFont(_res_def row, CFont* font);
    // Sizes the dialog by its ID_TITLE entry (text, x, y, cx, cy: the client
    // size in dialog units; the window keeps its top-left corner), sets a
    // non-empty text as title and, with the font flag, the font. 1 when applied.
    int SetDlgMain(_res_def row, CFont* font, int fontFlag, CDialog* dialog);
    int SetDlgMain(_res_def row, CFont* font, int fontFlag, HWND dialog);
    // Moves and relabels the control of the row's id by its entry and gives
    // it the font when the flag is 1 (a list view keeps its own font). 1 when
    // applied or when the dialog has no such control.
    int SetDlgCtrl(_res_def row, CFont* font, int fontFlag, CDialog* dialog);
    // The window-handle form gives the font to every control, list views too.
    int SetDlgCtrl(_res_def row, CFont* font, int fontFlag, HWND dialog);
    // The text part of a control entry; empty when missing or invalid.
    std::string LoadCtrlStringEX(LPCSTR section, LPCSTR key);

    // ---- Translated data exchange and validation ---------------------------
    // The framework's routines with their prompts taken through LoadStringEX,
    // so that the "Message" section translates them under the AFX_IDP_ keys.
    // A failure shows the prompt and fails the exchange (the dialog stays
    // open with the focus on the control).

    // The core of every integer exchange. Saving scans at most 63 characters
    // of the edit's text as the format's one conversion; a text that holds no
    // number, or one outside T's range (never wrapped into it), shows the
    // prompt in a plain box and fails. Loading prints the value with the
    // format (at most 63 characters) and sets it when it differs. The format
    // ("%hd", "%d", "%u", "%ld", "%lu", "%I64d", "%I64u") must be T's
    // conversion, else std::logic_error; T is one of the integer types of the
    // DDX_Text forms below.
    template <class T>
    void _Afx_DDX_TextWithFormat(CDataExchange* pDX, int nIDC, LPCSTR format, UINT nIDPrompt, T& value);

    void DDX_Text(CDataExchange* pDX, int nIDC, BYTE& value);
    void DDX_Text(CDataExchange* pDX, int nIDC, short& value);
    void DDX_Text(CDataExchange* pDX, int nIDC, int& value);
    void DDX_Text(CDataExchange* pDX, int nIDC, UINT& value);
    void DDX_Text(CDataExchange* pDX, int nIDC, long& value);
    void DDX_Text(CDataExchange* pDX, int nIDC, unsigned long& value);
    void DDX_Text(CDataExchange* pDX, int nIDC, long long& value);
    void DDX_Text(CDataExchange* pDX, int nIDC, unsigned long long& value);
    void DDX_Text(CDataExchange* pDX, int nIDC, float& value);
    void DDX_Text(CDataExchange* pDX, int nIDC, double& value);
    void DDX_Text(CDataExchange* pDX, int nIDC, std::string& value);
    void DDX_Text(CDataExchange* pDX, int nIDC, LPSTR buffer, int size);
    // Reads (saving) with "%lf" or writes (loading) with "%.*g" and the
    // precision; the value is a float when the precision is 6.
    void AfxTextFloatFormat(CDataExchange* pDX, int nIDC, void* pData, double value, int nSizeGcvt);

    void DDX_Check(CDataExchange* pDX, int nIDC, int& value);
    void DDX_Radio(CDataExchange* pDX, int nIDC, int& value);
    void DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index);
    void DDX_CBString(CDataExchange* pDX, int nIDC, std::string& value);
    void DDX_CBStringExact(CDataExchange* pDX, int nIDC, std::string& value);
    void DDX_LBIndex(CDataExchange* pDX, int nIDC, int& index);
    void DDX_LBString(CDataExchange* pDX, int nIDC, std::string& value);
    void DDX_LBStringExact(CDataExchange* pDX, int nIDC, std::string& value);
    void DDX_Scroll(CDataExchange* pDX, int nIDC, int& value);
    void DDX_Slider(CDataExchange* pDX, int nIDC, int& value);
    void DDX_IPAddress(CDataExchange* pDX, int nIDC, DWORD& value);

    void DDV_MaxChars(CDataExchange* pDX, const std::string& value, int nChars);
    void DDV_MinMaxByte(CDataExchange* pDX, BYTE value, BYTE minVal, BYTE maxVal);
    void DDV_MinMaxShort(CDataExchange* pDX, short value, short minVal, short maxVal);
    void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal);
    void DDV_MinMaxLong(CDataExchange* pDX, long value, long minVal, long maxVal);
    void DDV_MinMaxUInt(CDataExchange* pDX, UINT value, UINT minVal, UINT maxVal);
    void DDV_MinMaxDWord(CDataExchange* pDX, DWORD value, DWORD minVal, DWORD maxVal);
    void DDV_MinMaxLongLong(CDataExchange* pDX, LONGLONG value, LONGLONG minVal, LONGLONG maxVal);
    void DDV_MinMaxULongLong(CDataExchange* pDX, ULONGLONG value, ULONGLONG minVal, ULONGLONG maxVal);
    void DDV_MinMaxFloat(CDataExchange* pDX, float const& value, float minVal, float maxVal);
    void DDV_MinMaxDouble(CDataExchange* pDX, double const& value, double minVal, double maxVal);
    void DDV_MinMaxSlider(CDataExchange* pDX, DWORD value, DWORD minVal, DWORD maxVal);

    // Failure prompts: an exclamation box whose help context is the prompt id.
    // The format is "%I64d" (signed) or "%I64u" (unsigned).
    void _AfxFailMinMaxWithFormat(CDataExchange* pDX, LONGLONG minVal, LONGLONG maxVal, LPCSTR format,
                                  UINT nIDPrompt);
    void _AfxFailMinMaxReal(CDataExchange* pDX, double minVal, double maxVal, int precision, UINT nIDPrompt);
    void AfxFailMaxChars(CDataExchange* pDX, int nChars);
    void AfxFailRadio(CDataExchange* pDX);

    // The prompt of the id with "%1".."%9" replaced; the result is left
    // unchanged when the prompt is empty.
    void AfxFormatStrings(std::string& result, UINT nIDPrompt, const char* const* args, int count);
    void AfxFormatStrings(std::string& result, LPCSTR format, const char* const* args, int count);
    void AfxFormatString1(std::string& result, UINT nIDPrompt, LPCSTR arg1);
    void AfxFormatString2(std::string& result, UINT nIDPrompt, LPCSTR arg1, LPCSTR arg2);
    void AfxSetWindowText(HWND hWnd, LPCSTR text);

    // ---- Further text facilities -------------------------------------------

    // Tool tips: the table's values, no English fallback.
    int InitToolTipString(const _res_def* table, int count);
    // 1 with the tip of the id in the buffer (cut to size - 1); 0 when none.
    int GetToolTipString(UINT id, char* buffer, int size) const;
    // One accelerator per row ("modifier,key"; the modifier ALT, SHIFT,
    // CONTROL or empty); a row without a valid entry gives an element that
    // never fires (all zero). Empty for a null table.
    std::vector<ACCEL> InitAcceleratorTable(const _res_def* table, int count);
    // Title and width of a list column ("title,width"): 1 when a width was read.
    int SetListColumn(_res_def row, _column_info* column);
    // Translates the menu's items: popups by "ID_MENU_%03d" and a running
    // number (depth first), commands by the key of their table row. Returns
    // the popup number after the last one used.
    int SetMenuString(CMenu* menu, LPCSTR section, const _res_def* table, int count, int popupNumber);
    // The text of the row's control entry as the page's title: copied into
    // the buffer (cut to size - 1 bytes at a character boundary), which must
    // live until the sheet has made the page's tab, and used with
    // PSP_USETITLE. 1 for a valid entry, also one without text.
    int SetPropPageCaption(_res_def row, CPropertyPage* page, char* title, int size);
    // Grows the sheet (never shrinks it) so that its pages are cx by cy of
    // the row's entry: the tab control and the sheet grow, the OK, Cancel and
    // Help buttons move down, and the active page is laid out again. 1 when done.
    int SetPropPageSize(_res_def row, CTabCtrl* tab, CPropertySheet* sheet);
    // Labels each tab with its page's window text (at most 255 bytes, cut at
    // a character boundary); a page not made yet keeps its tab's label.
    void SetTabTitle(CPropertySheet* sheet);

private:
    struct IniFile;  // the parsed file: its text and its lines

    int GetFontInfo(const char* text, LOGFONTA* font) const;
    static BYTE GetSpecialKey(const char* modifier);
    void FailWithPrompt(CDataExchange* pDX, UINT nIDPrompt, UINT type, UINT helpId);

    static std::shared_ptr<const IniFile> ReadIniFileData(const char* path);
    // Index of the first section header named so at or after line 'from';
    // npos when none or when the name is null.
    size_t FindSection(size_t from, LPCSTR section) const;
    // Index of the key line: the first section of that name that holds the
    // key, in file order; npos when missing.
    size_t FindKey(LPCSTR section, LPCSTR key) const;
    bool FindKeyValue(LPCSTR section, LPCSTR key, INI_KEYVALUE& result) const;
    void FreeIniEntry();

    // Resolves the prefix to an absolute path with '/' separators.
    static std::string LangFileBase(const char* prefix);
    static std::string ChooseLangFile(const std::string& base);

protected:
    // Parses a control entry "text, x, y, cx, cy": 1 valid, 0 invalid.
    static int GetWndInfo(const char* text, _wnd_info* info);
    // The value of the key as the text readers see it: at most
    // RESINI_VALUE_MAX bytes, "" when missing.
    std::string ReadValue(LPCSTR section, LPCSTR key) const;

private:
    std::shared_ptr<const IniFile> m_pIniEntry;
    std::vector<STRING_ENTRY> m_pStringTable;
    std::vector<STRING_ENTRY> m_pToolTipTable;
};

// The program's one CResIni (the application object's m_ini): every dialog
// and message takes its texts from it.
CResIni& AppIni();
