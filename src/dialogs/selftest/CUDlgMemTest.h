#pragma once
// The scanner's memory self-test (operation mode 7): START reserves the
// scanner and checks it is free, the scanner tests its image and shading
// memories by itself, and the end bytes of its status page become the
// verdict: "Completed. Result: OK." or the internal RAM error with the
// failing memories, by model group.
#include <string>

#include "dialogs/selftest/SelfTestRunDialog.h"

// The verdict of a memory test's end bytes (status bytes 4-7).
struct MemTestVerdict {
    bool failed = false;
    // Appended after the RAM error's text when failed: "\r\n" and the lines
    // of the failing memories.
    std::string details;
};

class CUDlgMemTest : public SelfTestRunDialog {
public:
    explicit CUDlgMemTest(CWnd* parent = nullptr);
    ~CUDlgMemTest() override;

    // 1 while the dialog holds the scanner reserved.
    int m_bReserved = 0;

    static MemTestVerdict JudgeEndBytes(const CScannerInfo& scanner, const BYTE endBytes[4]);

    static const DialogTemplate kTemplate;
    static const _res_def kTexts[];
    static const int kTextCount;

protected:
    BOOL OnInitDialog() override;
    // Enter: gives a reservation back; the dialog stays open.
    void OnOK() override;
    const MessageMapBase* GetMessageMap() const override;

    BYTE TestMode() const override { return 7; }
    int CountdownSeconds() const override;
    void ReleaseHeld() override;
    bool HoldsReservation() const override { return m_bReserved != 0; }
    void Judge(const CScannerStatus& status) override;

private:
    void OnButtonGo();

    static const MessageMap<CUDlgMemTest> kMessages;
};
