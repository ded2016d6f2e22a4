#include "app/FileErrorMessage.h"

#include "platform/FileSystem.h"
#include "platform/ui/MessageService.h"
#include "resources/CResIni.h"
#include "resources/StringIds.h"

std::string FormatWithTexts(const std::string& format, std::initializer_list<std::string> texts) {
    std::string out;
    auto next = texts.begin();
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size()) {
            if (format[i + 1] == '%') {
                out += '%';
                ++i;
                continue;
            }
            if (format[i + 1] == 's') {
                if (next != texts.end()) out += *next++;
                ++i;
                continue;
            }
        }
        out += format[i];
    }
    return out;
}

void ShowFileErrorMessage(int kind, const std::string& fileName) {
    UINT id = 0;
    switch (kind) {
    case 1:
    case 4: id = IDS_LOGERR_FILE_WRITE; break;
    case 2: id = IDS_LOGERR_FILE_OPEN; break;
    // The report stopped at a scanner it could not read: the file is there
    // but ends early, and the technician must know before sending it on.
    case 3: id = IDS_REPORT_SCANNER_UNREAD; break;
    case 5: id = IDS_LOGERR_MEMORY; break;
    default: return;
    }
    // A write refused because the name is a link says so: the general
    // message would leave the technician guessing why the file is not there.
    if ((id == IDS_LOGERR_FILE_WRITE || id == IDS_LOGERR_FILE_OPEN) && IsSymbolicLink(fileName))
        id = IDS_LOGERR_FILE_LINK;
    AfxMessageBox(FormatWithTexts(AppIni().LoadStringEX(id), {fileName}), MB_OK);
}
