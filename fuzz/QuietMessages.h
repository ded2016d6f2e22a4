#pragma once
// A message service for the fuzz targets: no person is there to answer, so
// every box gets the answer that goes no further (OK where it is the only
// button, else Cancel, No or Abort), and every file or folder picker is
// cancelled. A Retry answer could keep a failing command going for ever.
// Installed while the object lives.
#include "platform/ui/MessageService.h"

class QuietMessages final : public IMessageService {
public:
    QuietMessages();
    ~QuietMessages() override;
    QuietMessages(const QuietMessages&) = delete;
    QuietMessages& operator=(const QuietMessages&) = delete;

    int ShowMessage(const std::string& text, const std::string& caption, UINT type) override;
    bool ChooseFile(const FileDialogRequest& request, std::string& path) override;
    bool ChooseFolder(const std::string& title, const std::string& initialFolder, std::string& path) override;

private:
    IMessageService* m_previous;
};
