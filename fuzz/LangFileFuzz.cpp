// The language file a translator edits: the fuzzer's bytes are the file,
// parsed by CResIni and read through its text facilities, and its dialog
// entries applied to a real dialog (offscreen) the way every dialog applies
// them when it opens: its font, title and size, then each control's text,
// place and size.
//
// The dialog is the sample dialog of the resource tests, which has a
// control of every kind; its own rows are tried, and rows for each key the
// file seems to hold, so that any section and key can reach the dialog.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "PropertyFailed.h"
#include "QuietMessages.h"
#include "ScratchFolder.h"
#include "platform/ui/Wnd.h"
#include "resources/CResIni.h"
#include "resources/CSampleDlg.h"
#include "resources/SampleDlgResource.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"

namespace {

constexpr size_t kMaxKeys = 24;

const ScratchFolder& Scratch() {
    static const ScratchFolder folder;
    return folder;
}

// The (section, key) pairs of the lines that look like "key=value", each
// with the section header before it.
std::vector<std::pair<std::string, std::string>> KeysIn(std::string_view bytes) {
    std::vector<std::pair<std::string, std::string>> keys;
    std::string section;
    size_t start = 0;
    while (start < bytes.size() && keys.size() < kMaxKeys) {
        size_t end = bytes.find('\n', start);
        if (end == std::string_view::npos) end = bytes.size();
        std::string_view line = bytes.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!line.empty() && line.front() == '[') {
            const size_t close = line.find(']');
            if (close != std::string_view::npos) section.assign(line.substr(1, close - 1));
            continue;
        }
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        std::string_view key = line.substr(0, eq);
        while (!key.empty() && static_cast<unsigned char>(key.back()) <= ' ') key.remove_suffix(1);
        keys.emplace_back(section, std::string(key));
    }
    return keys;
}

void ReadTexts(CResIni& ini, const std::vector<_res_def>& rows) {
    char buffer[RESINI_BUFFER_SIZE];
    for (DWORD size : {DWORD{0}, DWORD{3}, DWORD{sizeof buffer}}) ini.IniEnumSections(buffer, size);
    for (const _res_def& row : rows) {
        ini.IniReadString(row.section, row.key, "-", buffer, sizeof buffer);
        ini.GetIniString(row.section, row.key, nullptr, buffer, 5);
        ini.IniReadInt(row.section, row.key, -1);
        ini.LoadCtrlStringEX(row.section, row.key);
        _column_info column;
        ini.SetListColumn(row, &column);
    }
    ini.InitAcceleratorTable(rows.data(), static_cast<int>(rows.size()));
    ini.InitToolTipString(rows.data(), static_cast<int>(rows.size()));
    ini.GetToolTipString(IDC_CHECK_BUZZER, buffer, 4);
    for (UINT id : {IDS_COLOR_RED, IDS_STR_COMPLETE, IDS_STRING_OFFSET}) {
        ini.LoadStringEX(id);
        ini.GetString(id, buffer, 6);
    }
}

// The dialog as it opens (its OnInitDialog applies the file's entries),
// then the window-handle forms, which give the font to every control, with
// the sample's rows and the file's.
void ApplyToDialog(CResIni& ini, const std::vector<_res_def>& rows) {
    CSampleDlg dialog;
    if (!dialog.Create()) PropertyFailed("the sample dialog did not open");
    CFont font;
    const int fontFlag = ini.GetDlgFont(CSampleDlg::kTexts[1], &font);
    const HWND hwnd = dialog.GetSafeHwnd();
    ini.SetDlgMain(CSampleDlg::kTexts[0], &font, fontFlag, hwnd);
    for (const _res_def& row : rows) {
        CFont rowFont;
        const int rowFlag = ini.GetDlgFont(row, &rowFont);
        ini.SetDlgMain(row, &rowFont, rowFlag, &dialog);
        ini.SetDlgCtrl(row, &rowFont, rowFlag, &dialog);
        ini.SetDlgCtrl(row, &font, fontFlag, hwnd);
    }
    dialog.DestroyWindow();
    // The program's message loop would delete the closed dialog's widgets
    // next; here nothing else runs one.
    PumpMessages();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QuietMessages quiet;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string path = Scratch().Write("Lang/Harrowfeld_1031.ini", bytes);

    // The file's own keys, each on a control of the dialog in turn, after
    // the sample dialog's rows.
    const std::vector<std::pair<std::string, std::string>> keys = KeysIn(bytes);
    std::vector<_res_def> rows(CSampleDlg::kTexts, CSampleDlg::kTexts + CSampleDlg::kTextCount);
    for (size_t i = 0; i < keys.size(); ++i)
        rows.push_back(_res_def{IDC_STATIC_INFO + static_cast<UINT>(i % 23), keys[i].first.c_str(),
                                keys[i].second.c_str()});

    // The program's one CResIni, which the dialog reads, holds the file.
    CResIni& ini = AppIni();
    ini = CResIni();
    ini.InitIniFile(path.c_str());
    ini.InitStringTable(MessageTable.data(), MESSAGE_TABLE_COUNT);
    ReadTexts(ini, rows);
    ApplyToDialog(ini, rows);
    ini = CResIni();
    return 0;
}
