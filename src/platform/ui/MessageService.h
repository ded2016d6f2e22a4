#pragma once
// Message boxes and file/folder pickers go through one replaceable service,
// so that tests can script the answers and nothing ever blocks without a
// person. The default service shows real dialogs.
#include <string>

#include "platform/WinTypes.h"

// Buttons
constexpr UINT MB_OK = 0x0;
constexpr UINT MB_OKCANCEL = 0x1;
constexpr UINT MB_ABORTRETRYIGNORE = 0x2;
constexpr UINT MB_YESNOCANCEL = 0x3;
constexpr UINT MB_YESNO = 0x4;
constexpr UINT MB_RETRYCANCEL = 0x5;
constexpr UINT MB_TYPEMASK = 0xF;
// Icons
constexpr UINT MB_ICONHAND = 0x10;
constexpr UINT MB_ICONERROR = MB_ICONHAND;
constexpr UINT MB_ICONSTOP = MB_ICONHAND;
constexpr UINT MB_ICONQUESTION = 0x20;
constexpr UINT MB_ICONEXCLAMATION = 0x30;
constexpr UINT MB_ICONWARNING = MB_ICONEXCLAMATION;
constexpr UINT MB_ICONASTERISK = 0x40;
constexpr UINT MB_ICONINFORMATION = MB_ICONASTERISK;
constexpr UINT MB_ICONMASK = 0xF0;
// Default button and modality
constexpr UINT MB_DEFBUTTON1 = 0x000;
constexpr UINT MB_DEFBUTTON2 = 0x100;
constexpr UINT MB_DEFBUTTON3 = 0x200;
constexpr UINT MB_DEFMASK = 0xF00;
constexpr UINT MB_APPLMODAL = 0x0000;
constexpr UINT MB_SYSTEMMODAL = 0x1000;
constexpr UINT MB_TASKMODAL = 0x2000;
constexpr UINT MB_SETFOREGROUND = 0x10000;
constexpr UINT MB_TOPMOST = 0x40000;

// Results
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

struct FileDialogRequest {
    bool save = false;            // Save As, else Open
    std::string title;            // empty: the picker's own title
    std::string initialFolder;
    std::string fileName;         // proposed name
    std::string filter;           // "Text Files (*.txt)|*.txt|All Files (*.*)|*.*||"
    std::string defaultExtension; // without the dot
    bool overwritePrompt = true;  // Save As asks before replacing a file
};

class IMessageService {
public:
    virtual ~IMessageService() = default;
    // Shows a message box; returns the IDxxx of the button chosen.
    virtual int ShowMessage(const std::string& text, const std::string& caption, UINT type) = 0;
    // Returns true and the chosen path, or false when the user cancelled.
    virtual bool ChooseFile(const FileDialogRequest& request, std::string& path) = 0;
    virtual bool ChooseFolder(const std::string& title, const std::string& initialFolder,
                              std::string& path) = 0;
};

// Installs a service (nullptr: the default one) and returns the previous.
IMessageService* SetMessageService(IMessageService* service);
IMessageService& GetMessageService();

// The caption of AfxMessageBox: the application's title.
void SetAppTitle(const std::string& title);
const std::string& GetAppTitle();

int AfxMessageBox(const std::string& text, UINT type = MB_OK, UINT helpId = 0);
