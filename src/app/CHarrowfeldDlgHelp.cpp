// The main window's buttons that hand a document or a web address to the
// desktop: the help, the download page and the cleaning video. None of them
// touches the scanner or the status poll; a refusal is shown in a message.
#include "app/CHarrowfeldDlg.h"

#include "app/FileErrorMessage.h"
#include "app/HelpDocument.h"
#include "device/connection/SelectedScanner.h"
#include "device/model/ModelTable.h"
#include "foundation/ModuleDir.h"
#include "platform/FileSystem.h"
#include "platform/Locale.h"
#include "platform/ui/MessageService.h"
#include "platform/ui/UrlService.h"
#include "platform/ui/WaitCursor.h"
#include "resources/StringIds.h"

void CHarrowfeldDlg::OnButtonHelp() {
    HelpRequest request;
    request.language = GetUserDefaultLangID();
    request.oemMode = m_nOemMode;
    request.modelCode = m_scanner.modelCode;
    if (request.modelCode == 0) {
        DeviceRecord saved{};
        if (LoadSelectedScanner(saved)) request.savedProduct = std::string(InquiryProductId(saved.InquiryData));
    }
    const HelpDocument document = ChooseHelpDocument(request, FindHelpFolder(ModuleDirText(TRUE)));
    if (GetUrlService().Open(document.path)) return;

    // The desktop's refusal stands for the shell's results of 32 and less.
    if (document.kind == HelpKind::CompiledHelp || document.kind == HelpKind::HtmlPage) {
        AfxMessageBox(Text(AFX_IDP_FAILED_TO_LAUNCH_HELP), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // A manual that is there but was refused has no application to show it
    // (the shell's 31); a missing manual and the folder fail otherwise.
    const UINT id = document.kind == HelpKind::Manual && PathExists(document.path) ? IDS_ERR_OPENHELP1
                                                                                   : IDS_ERR_OPENHELP2;
    AfxMessageBox(FormatWithTexts(Text(id), {document.path}), MB_OK | MB_ICONEXCLAMATION);
}

namespace {

// A web page the desktop cannot open (no browser on the machine) is not
// passed over in silence: the address is shown, to be opened elsewhere.
// `format` is the help's "Can not open '%s'." text.
void ShowUnopenedAddress(const std::string& format, const std::string& address) {
    AfxMessageBox(FormatWithTexts(format, {address}), MB_OK | MB_ICONEXCLAMATION);
}

}  // namespace

void CHarrowfeldDlg::OnButtonDownload() {
    const std::string address = Text(IDS_DOWNLOAD_URL);
    if (address.empty()) return;
    if (!GetUrlService().Open(address)) ShowUnopenedAddress(Text(IDS_ERR_OPENHELP2), address);
}

void CHarrowfeldDlg::OnButtonCleaningVideo() {
    const std::string address = m_scanner.GetCleaningVideoUrl();
    if (address.empty()) return;
    bool opened = false;
    {
        CWaitCursor wait;
        opened = GetUrlService().Open(address);
    }
    if (!opened) ShowUnopenedAddress(Text(IDS_ERR_OPENHELP2), address);
}
