#pragma once
// The image-memory test of the larger families: a pattern (from a "*.dat"
// file or random) is written over a range of the front or back memory in
// chunks, read back and compared, for a number of passes. The result box
// keeps a running log; a log file and a hex dump of what was read are
// written when their paths are set in Dorvik.ini.
//
// The passes run inside START with a message pump between commands, so
// STOP stays usable: it frees the scanner and the run ends at its next
// pump. The scanner is reserved for each pass and released after it, and
// on every way out of the run.
#include <climits>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "device/model/CScannerInfo.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Font.h"
#include "resources/CResIni.h"

class CUDlgDmaTestT6630R : public CDialog {
public:
    explicit CUDlgDmaTestT6630R(CWnd* parent = nullptr);
    ~CUDlgDmaTestT6630R() override;

    // Bytes a memory command moves at most.
    static constexpr DWORD kChunkBytes = 0x3E00;
    static constexpr int kMaxRepeat = 100000;
    // The result box is cut back once it holds this many characters.
    static constexpr std::size_t kResultLimit = 1000;
    // The random pattern's length when no pattern file is set.
    static constexpr std::size_t kRandomPatternBytes = 1024;

    // Takes the scanner and sets the memory sizes, start address, check
    // size and validation limit of its model.
    void SetScanner(CScannerInfo* scanner);

    CScannerInfo* m_pScanner = nullptr;  // not owned
    DWORD m_nFrontMemSize = 0;
    DWORD m_nBackMemSize = 0;
    int m_nFace = 0;  // 0 front, 1 back
    int m_nStartAddress = 0;
    int m_nCheckSize = 0x1000000;
    int m_nValidationLimit = INT_MAX;
    int m_nRepeat = 1;
    int m_bStopAtError = 1;
    std::string m_strPatternPath;
    std::string m_strLogPath;
    std::string m_strDumpPath;
    int m_bRunning = 0;
    int m_bInRun = 0;  // START's loop is on the stack (it outlasts a STOP until its next pump)
    int m_bReserved = 0;

    static const DialogTemplate kTemplate;
    static const _res_def kTexts[];
    static const int kTextCount;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    // Enter starts the test.
    void OnOK() override;
    void OnCancel() override;
    const MessageMapBase* GetMessageMap() const override;

private:
    struct FileCloser {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    using File = std::unique_ptr<std::FILE, FileCloser>;

    void OnButtonDmaTestStart();
    void OnButtonDmaTestEnd();
    void OnButtonDmaPatternRef();
    void OnRadioDmaFront();
    void OnRadioDmaBack();
    void OnDeltaposSpinDmaStart(NMHDR* header, LRESULT* result);
    void OnDeltaposSpinDmaCheck(NMHDR* header, LRESULT* result);
    void OnDeltaposSpinDmaRepeat(NMHDR* header, LRESULT* result);
    void OnKillfocusEditDmaStart();
    void OnKillfocusEditDmaCheck();
    void OnKillfocusEditDmaRepeat();

    // One pass over [start, start + size) of `bank`: true when every chunk
    // was written, read back and found equal.
    bool RunPass(const std::vector<BYTE>& pattern, DWORD start, DWORD size, BYTE bank, int stopAtError);
    // The pattern file's bytes, or random bytes when no file is set; false
    // (after saying why) when the file cannot be used.
    bool LoadPattern(std::vector<BYTE>& pattern);
    void UpdateControls();
    // Replaces the result box's line holding `word` by `text` (appends when
    // there is none); with `toLog` the text goes to the log file too.
    void ShowStatusLine(const char* word, const std::string& text, BOOL toLog);
    void AppendStatus(const std::string& text, BOOL toLog);
    void WriteDump(const BYTE* data, DWORD length);
    void SetStatusText(const std::string& text);
    // Runs the window's messages; false when STOP was pressed meanwhile.
    bool PumpAndCheck();
    void ReleaseSession();
    // A range the scanner can test: not negative, on a 64-byte boundary,
    // not empty and within the face's memory.
    bool RangeUsable() const;

    DWORD FaceMemorySize() const { return m_nFace == 0 ? m_nFrontMemSize : m_nBackMemSize; }
    // The memory map's front address added to every address sent (62-66).
    DWORD AddressBase() const;
    bool MemoryStartsAt6000() const;
    bool FaceFixed() const;

    CFont m_font;
    CSpinButtonCtrl m_spinStart;
    CSpinButtonCtrl m_spinCheck;
    CSpinButtonCtrl m_spinRepeat;
    std::string m_statusText;
    File m_logFile;
    File m_dumpFile;

    static const MessageMap<CUDlgDmaTestT6630R> kMessages;
};
