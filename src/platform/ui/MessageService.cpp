/*
 * Routes message boxes to the installed service, or to the default one while none is installed.
 */
#include "platform/ui/MessageService.h"

namespace {
IMessageService* g_service = nullptr;
std::string g_appTitle = "harrowfeld";
}  // namespace

// The dialog layer defines the real default service (Qt message boxes).
IMessageService& DefaultMessageService();

// The pointer is borrowed: the service must live until another is installed, and the returned one
// lets a caller put the old service back.
IMessageService* SetMessageService(IMessageService* service) {
    IMessageService* previous = g_service;
    g_service = service;
    return previous;
}

IMessageService& GetMessageService() {
    return g_service ? *g_service : DefaultMessageService();
}

void SetAppTitle(const std::string& title) { g_appTitle = title; }
const std::string& GetAppTitle() { return g_appTitle; }

int AfxMessageBox(const std::string& text, UINT type, UINT /*helpId*/) {
    return GetMessageService().ShowMessage(text, g_appTitle, type);
}
