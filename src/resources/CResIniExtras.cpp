// Further text facilities for programs that link to the class: tool tips,
// keyboard accelerators, list-view columns, menus and property sheets.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string_view>

#include "resources/CResIni.h"
#include "resources/DecimalText.h"
#include "resources/DialogEntryRect.h"
#include "platform/Utf8Cut.h"

namespace {

// The bits combine by OR into the fVirt field of an accelerator: control alone gives 0x01 | 0x08 =
// 0x09.
constexpr BYTE FVIRTKEY = 0x01;
constexpr BYTE FSHIFT = 0x04;
constexpr BYTE FCONTROL = 0x08;
constexpr BYTE FALT = 0x10;

// The sizes are compared first, so std::equal never runs past the end of b. The casts to unsigned
// char are needed because std::tolower is undefined for negative values, which bytes above 0x7F
// are where char is signed.
bool EqualNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// The virtual-key code (low byte) and shift state (high byte, 1 = Shift) of
// a character on the US keyboard layout; 0xFFFF when no key types it.
WORD VkKeyScan(char ch) {
    const auto c = static_cast<unsigned char>(ch);
    // A letter's key code is its upper-case character, so the two cases differ only in the shift
    // state: 'a' gives 0x041 and 'A' gives 0x141.
    if (c >= 'a' && c <= 'z') return static_cast<WORD>(c - 'a' + 'A');
    if (c >= 'A' && c <= 'Z') return static_cast<WORD>(0x100 | c);
    if (c >= '0' && c <= '9') return c;
    static constexpr std::string_view shiftedDigits = ")!@#$%^&*(";
    // The position in the string is the digit on the same key, so the order must stay: '%' is
    // found at index 5 and gives 0x100 | 0x35 = 0x135.
    if (size_t i = shiftedDigits.find(ch); i != std::string_view::npos) return static_cast<WORD>(0x100 | ('0' + i));
    struct Key {
        char plain, shifted;
        BYTE vk;
    };
    static constexpr Key oem[] = {{';', ':', 0xBA}, {'=', '+', 0xBB}, {',', '<', 0xBC}, {'-', '_', 0xBD},
                                  {'.', '>', 0xBE}, {'/', '?', 0xBF}, {'`', '~', 0xC0}, {'[', '{', 0xDB},
                                  {'\\', '|', 0xDC}, {']', '}', 0xDD}, {'\'', '"', 0xDE}};
    for (const Key& key : oem) {
        if (ch == key.plain) return key.vk;
        if (ch == key.shifted) return static_cast<WORD>(0x100 | key.vk);
    }
    switch (c) {
        case ' ': return 0x20;
        case '\t': return 0x09;
        case '\r': return 0x0D;
        case '\b': return 0x08;
        case 0x1B: return 0x1B;
        default: return 0xFFFF;
    }
}

}  // namespace

// ---- Tool tips ----------------------------------------------------------------

int CResIni::InitToolTipString(const _res_def* table, int count) {
    // A null table leaves the current tips as they are. Otherwise the rows are collected aside and
    // replace the old ones in one move; a count of zero or less gives an empty table.
    if (!table) return 0;
    std::vector<STRING_ENTRY> rows;
    rows.reserve(static_cast<size_t>(std::max(count, 0)));
    // A row is kept even when its text is empty, so GetToolTipString still finds the id and
    // returns 1.
    for (int i = 0; i < count; ++i) rows.push_back({table[i].id, ReadValue(table[i].section, table[i].key)});
    m_pToolTipTable = std::move(rows);
    return 1;
}

// The first row with the id wins. The result tells whether the id is known, not whether text was
// copied: a size of 0 or less still returns 1 with the buffer untouched, and an unknown id returns
// 0 and leaves the buffer alone too.
int CResIni::GetToolTipString(UINT id, char* buffer, int size) const {
    if (!buffer) return 0;
    for (const STRING_ENTRY& row : m_pToolTipTable) {
        if (row.id != id) continue;
        if (size > 0) Utf8CopyCut(buffer, static_cast<size_t>(size), row.text);
        return 1;
    }
    return 0;
}

// ---- Accelerators ---------------------------------------------------------------

BYTE CResIni::GetSpecialKey(const char* modifier) {
    // One modifier at most is recognised. Any other word, a combination such as "CONTROL+SHIFT"
    // included, gives the plain key flag without a modifier.
    if (!modifier) return FVIRTKEY;
    const std::string_view text(modifier);
    if (EqualNoCase(text, "ALT")) return FVIRTKEY | FALT;
    if (EqualNoCase(text, "SHIFT")) return FVIRTKEY | FSHIFT;
    if (EqualNoCase(text, "CONTROL")) return FVIRTKEY | FCONTROL;
    return FVIRTKEY;
}

// The result runs parallel to the table: element i belongs to row i, even where the row is
// skipped, so a caller may match them by index.
std::vector<ACCEL> CResIni::InitAcceleratorTable(const _res_def* table, int count) {
    if (!table) return {};
    // Every element starts all zero: a row without a valid entry then names
    // no key and no command and can never fire.
    std::vector<ACCEL> accels(static_cast<size_t>(std::max(count, 0)));
    for (int i = 0; i < count; ++i) {
        const std::string value = ReadValue(table[i].section, table[i].key);
        const size_t comma = value.find(',');
        // An entry needs text on both sides of the first comma, as in "CONTROL,S". ",S" and
        // "CONTROL," are skipped, so a key without a modifier still needs some other word in
        // front.
        if (value.empty() || comma == std::string::npos || comma == 0 || comma + 1 >= value.size()) continue;
        ACCEL& accel = accels[static_cast<size_t>(i)];
        // The command field has 16 bits, so only the low word of the id is kept.
        accel.cmd = static_cast<WORD>(table[i].id & 0xFFFF);
        accel.fVirt = GetSpecialKey(value.substr(0, comma).c_str());
        // Only the first character of the key part counts, lower case first.
        const char key = value[comma + 1];
        // Lower case keeps the Shift state out of a letter's code: "CONTROL,S" gives flags 0x09
        // and key 0x53, not 0x153. Bytes from 0x80 on are passed unchanged and end as 0xFFFF. A
        // blank after the comma is taken as the key, so "CONTROL, S" names the space bar.
        accel.key = VkKeyScan(static_cast<unsigned char>(key) < 0x80
                                  ? static_cast<char>(std::tolower(static_cast<unsigned char>(key)))
                                  : key);
    }
    return accels;
}

// ---- List columns ---------------------------------------------------------------

int CResIni::SetListColumn(_res_def row, _column_info* column) {
    if (!column) return 0;
    const std::string value = ReadValue(row.section, row.key);
    // The last comma separates the width, so a title may hold commas itself: "Size, mm,80" gives
    // the title "Size, mm" and the width 80. Without a comma the whole value is the width and the
    // title becomes empty.
    const size_t comma = value.rfind(',');
    const std::string_view width =
        comma == std::string::npos ? std::string_view(value) : std::string_view(value).substr(comma + 1);
    // An empty value, or one that ends in a comma, leaves the column untouched. A width without
    // digits is not refused: it becomes 0.
    if (width.empty()) return 0;
    column->width = DecimalTextToInt(width);
    column->text = comma == std::string::npos ? std::string() : value.substr(0, comma);
    return 1;
}

// ---- Menus ------------------------------------------------------------------------

int CResIni::SetMenuString(CMenu* menu, LPCSTR section, const _res_def* table, int count, int popupNumber) {
    // The return value is the next unused popup number, which the recursion hands on from menu to
    // menu. A missing argument or an empty menu uses no number and returns the one it was given.
    if (!menu || !section || !table || menu->GetMenuItemCount() <= 0) return popupNumber;
    for (int position = 0; position < menu->GetMenuItemCount(); ++position) {
        if (CMenu* sub = menu->GetSubMenu(position)) {
            char key[32];
            std::snprintf(key, sizeof key, "ID_MENU_%03d", popupNumber);
            const std::string text = ReadValue(section, key);
            if (!text.empty())
                menu->ModifyMenu(static_cast<UINT>(position), MF_BYPOSITION | MF_POPUP | MF_STRING, 0,
                                 text.c_str());
            // Popups are numbered depth first, and one without a text uses its number too.
            // Starting at 1, the first popup is ID_MENU_001, a popup inside it 002 and the next
            // one beside it 003, so inserting a popup shifts the keys of those after it.
            popupNumber = SetMenuString(sub, section, table, count, popupNumber + 1);
            continue;
        }
        const UINT id = menu->GetMenuItemID(position);
        if (id == 0) continue;  // a separator stays a separator
        // The text is looked up in the section passed in, not in the row's own. The search ends at
        // the first row with the id, even when its value is empty and the item keeps its text.
        for (int i = 0; i < count; ++i) {
            if (table[i].id != id) continue;
            const std::string text = ReadValue(section, table[i].key);
            if (!text.empty())
                menu->ModifyMenu(static_cast<UINT>(position), MF_BYPOSITION | MF_STRING, id, text.c_str());
            break;
        }
    }
    return popupNumber;
}

// ---- Property sheets ----------------------------------------------------------------

int CResIni::SetPropPageCaption(_res_def row, CPropertyPage* page, char* title, int size) {
    // A result of 1 means that the entry was read, not that a title was set: with an empty text,
    // no buffer or a size below 2 the page keeps its caption.
    if (!page) return 0;
    const std::string value = ReadValue(row.section, row.key);
    _wnd_info info;
    if (value.empty() || !GetWndInfo(value.c_str(), &info)) return 0;
    // A title longer than the buffer is cut, never split inside a character.
    if (!info.text.empty() && title && size > 1 && Utf8CopyCut(title, static_cast<size_t>(size), info.text) > 0) {
        // PSP_USETITLE makes the page use pszTitle, which is set to the caller's buffer, instead
        // of the caption in its dialog template.
        page->m_psp.dwFlags |= PSP_USETITLE;
        page->m_psp.pszTitle = title;
    }
    return 1;
}

int CResIni::SetPropPageSize(_res_def row, CTabCtrl* tab, CPropertySheet* sheet) {
    if (!tab || !sheet) return 0;
    const std::string value = ReadValue(row.section, row.key);
    _wnd_info info;
    if (value.empty() || !GetWndInfo(value.c_str(), &info)) return 0;
    const CRect wanted = MapDialogEntryRect(*sheet, info);
    if (!sheet->IsWindow() || !tab->IsWindow()) return 0;
    // Every page fills the tab control's display area; measured there, since
    // a hidden page keeps the size it was last shown in.
    CRect tabRect, sheetRect;
    tab->GetWindowRect(tabRect);
    // The tab control is a child window and is moved in client coordinates of the sheet, whereas
    // the sheet's own rectangle stays in screen coordinates.
    sheet->ScreenToClient(tabRect);
    CRect pageRect = tabRect;
    tab->AdjustRect(FALSE, pageRect);
    sheet->GetWindowRect(sheetRect);
    // The sheet only ever grows. With a page area 360 wide, a wanted width of 400 gives dx = 40
    // and one of 300 gives 0.
    const int dx = std::max(0, wanted.Width() - pageRect.Width());
    const int dy = std::max(0, wanted.Height() - pageRect.Height());
    tab->MoveWindow(tabRect.left, tabRect.top, tabRect.Width() + dx, tabRect.Height() + dy, TRUE);
    sheet->MoveWindow(sheetRect.left, sheetRect.top, sheetRect.Width() + dx, sheetRect.Height() + dy, TRUE);
    // The buttons move down by the added height and keep their horizontal place. Those the sheet
    // lacks are skipped.
    for (int id : {IDOK, IDCANCEL, static_cast<int>(IDHELP)}) {
        CWnd* button = sheet->GetDlgItem(id);
        if (!button) continue;
        CRect r;
        button->GetWindowRect(r);
        sheet->ScreenToClient(r);
        button->MoveWindow(r.left, r.top + dy, r.Width(), r.Height(), TRUE);
    }
    sheet->SetActivePage(sheet->GetActivePage());
    return 1;
}

void CResIni::SetTabTitle(CPropertySheet* sheet) {
    if (!sheet) return;
    CTabCtrl* tab = sheet->GetTabControl();
    if (!tab) return;
    for (int i = 0; i < tab->GetItemCount(); ++i) {
        CPropertyPage* page = sheet->GetPage(i);
        // A page without a window has no text to read yet, so its tab keeps the label it has.
        if (!page || !page->IsWindow()) continue;
        char text[256];
        page->GetWindowText(text, sizeof text);  // cut at a character boundary
        TCITEM item;
        item.mask = TCIF_TEXT;
        item.pszText = text;
        tab->SetItem(i, &item);
    }
}
