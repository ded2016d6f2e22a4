/*
 * Answers message boxes and pickers at once, and on destruction reinstates the service it
 * replaced, so objects with overlapping lives must end in reverse order.
 */
#include "QuietMessages.h"

QuietMessages::QuietMessages() : m_previous(SetMessageService(this)) {}

QuietMessages::~QuietMessages() { SetMessageService(m_previous); }

int QuietMessages::ShowMessage(const std::string&, const std::string&, UINT type) {
    // The mask drops the icon and default-button bits, leaving the button set.
    switch (type & MB_TYPEMASK) {
        case MB_OK: return IDOK;
        case MB_YESNO: return IDNO;
        case MB_ABORTRETRYIGNORE: return IDABORT;
        default: return IDCANCEL;  // OK/Cancel, Yes/No/Cancel, Retry/Cancel
    }
}

bool QuietMessages::ChooseFile(const FileDialogRequest&, std::string&) { return false; }

bool QuietMessages::ChooseFolder(const std::string&, const std::string&, std::string&) { return false; }
