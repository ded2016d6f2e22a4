#pragma once
// The date and time of the scanner's built-in clock, read when the dialog
// opens and again on Update. The read takes no session of its own.
#include <string>

#include "device/model/CScannerInfo.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Font.h"
#include "resources/CResIni.h"

class CUDlgBuiltInClockTest : public CDialog {
public:
    explicit CUDlgBuiltInClockTest(CWnd* parent = nullptr);

    CFont m_font;
    CScannerInfo* m_pScanner = nullptr;  // set by the opener, not owned
    std::string m_strDate;
    std::string m_strTime;

    // The clock reply (10 bytes: year big-endian, month, day, hour, minute,
    // second) as "%4d, %2d, %2d" and "%2d:%2d:%2d".
    static void FormatClock(const BYTE* reply10, std::string& date, std::string& time);

    static const DialogTemplate kTemplate;
    static const _res_def kTexts[];
    static const int kTextCount;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    const MessageMapBase* GetMessageMap() const override;

private:
    void OnButtonStart();
    // Reads the clock into the texts; 0 (the texts kept) when the read failed.
    BOOL ReadClock();

    static const MessageMap<CUDlgBuiltInClockTest> kMessages;
};
