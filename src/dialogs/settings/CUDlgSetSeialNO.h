#pragma once
// USB ID: shows the scanner's USB identifier and writes a new one made of a
// one-character prefix and the local date and time. An identifier already
// set is replaced only when the opener gave a prefix; one successful write
// per run of the dialog.
#include <ctime>
#include <functional>
#include <string>

#include "device/model/CScannerInfo.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Font.h"
#include "resources/CResIni.h"

class CUDlgSetSeialNO : public CDialog {
public:
    explicit CUDlgSetSeialNO(CWnd* parent = nullptr);
    // A session still held (the dialog destroyed while open) is ended.
    ~CUDlgSetSeialNO() override;

    // The session's scanner (not owned) and, when given, the prefix of the
    // identifier the Set button writes.
    void SetParam(CScannerInfo* scanner, const char* prefix = nullptr);

    std::string m_strUsbId;              // at most 16 characters, as the scanner holds it
    CScannerInfo* m_pScanner = nullptr;
    std::string m_strPrefix;
    int m_bReserved = 0;
    CFont m_font;

    // The local time the written identifier carries (default: now).
    std::function<std::time_t()> m_clock;

    static const DialogTemplate kTemplate;
    static const _res_def kTexts[];
    static const int kTextCount;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    // Enter ends a session still held and leaves the dialog open.
    void OnOK() override;
    void OnCancel() override;
    const MessageMapBase* GetMessageMap() const override;

private:
    void OnButtonGo();
    // Set's work on the reserved scanner: the second read when the first
    // failed, the write and its read-back. A failed command has given the
    // reservation back; Release then only ends the dialog's view of it.
    // The dialog's own message to show once the scanner is free (0: none).
    UINT SetUsbIdReserved(const std::string& usbId);
    void ShowUsbId();
    // An identifier read from the scanner into the edit, with Set offered
    // over a set one only when the opener gave a prefix.
    void TakeUsbId(const char* usbId);
    void Release();

    // The edit shows what the scanner holds: the read at opening (or the
    // one Set made after it failed) succeeded.
    bool m_usbIdRead = false;

    static const MessageMap<CUDlgSetSeialNO> kMessages;
};
