#pragma once
// Counter Setting: the connected scanner's counters beside a column of
// values to write, the registry copies of those values, and the write of
// the column into the scanner. Started with "RESET" or "INSPECTION", a
// write that went in also gives the scanner a new USB identifier made of a
// one-letter prefix and the date and time.
#include <ctime>
#include <string>

#include "device/model/CScannerCounters.h"
#include "device/model/CScannerInfo.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Font.h"
#include "resources/CResIni.h"

class CUDlgCounterSetting : public CDialog {
public:
    explicit CUDlgCounterSetting(CWnd* parent = nullptr);

    // The main window's counters (re-read after a write), its start-up word
    // ("RESET", "INSPECTION" or empty) and its scanner.
    void SetParam(CScannerCounters* counters, const std::string& startWord, CScannerInfo* scanner);

    // The identifier a write gives the scanner for the start-up word and
    // OEM mode at `now` (local time): empty when none is written.
    static std::string UsbIdFor(const std::string& startWord, int oemMode, std::time_t now);

    // ---- The values to write (0 to 14999999) ----
    DWORD m_dwSystem = 0;
    DWORD m_dwFlatbed = 0;
    DWORD m_dwAfterClean = 0;
    DWORD m_dwAfterReplace = 0;
    DWORD m_dwAfterReplace2 = 0;

    int m_bReserved = 0;  // 1 while this dialog holds a device session
    CFont m_font;

    static const DialogTemplate kTemplate;
    static const _res_def kTexts[];
    static const int kTextCount;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnCancel() override;
    const MessageMapBase* GetMessageMap() const override;

private:
    void OnButtonSaveCounter();
    void OnButtonWriteCounter();
    void OnChangeCounterEdit();
    // Whether a shown edit holds another value than the scanner's counter.
    BOOL ValuesDiffer() const;
    void ShowScannerCounters();
    void ReleaseIfReserved();

    CScannerCounters* m_pCounters = nullptr;
    CScannerInfo* m_pScanner = nullptr;
    std::string m_strStartWord;

    static const MessageMap<CUDlgCounterSetting> kMessages;
};
