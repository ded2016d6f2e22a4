#pragma once
// The scanner's ionizer self-test (operation mode 15): START checks that
// the scanner is free, the scanner tests its ionizer by itself, and end
// code 0x61 is shown as the ionizer error with the four status bytes;
// every other end as "Completed. Result: OK.".
#include <string>

#include "dialogs/selftest/SelfTestRunDialog.h"

class CUDlgIonizerTest : public SelfTestRunDialog {
public:
    explicit CUDlgIonizerTest(CWnd* parent = nullptr);

    // The failure lines of a test's end bytes (status bytes 4-7), appended
    // after two line breaks; empty when the test passed.
    static std::string IonizerErrorLine(const BYTE endBytes[4]);

    static const DialogTemplate kTemplate;
    static const _res_def kTexts[];
    static const int kTextCount;

protected:
    BOOL OnInitDialog() override;
    const MessageMapBase* GetMessageMap() const override;

    BYTE TestMode() const override { return 15; }
    int CountdownSeconds() const override { return 40; }
    void Judge(const CScannerStatus& status) override;

private:
    void OnButtonGo();

    static const MessageMap<CUDlgIonizerTest> kMessages;
};
