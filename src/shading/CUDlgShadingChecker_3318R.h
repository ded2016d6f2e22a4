#pragma once
// The shading checker of model codes 47-54: asks the scanner for the
// shading lines of its last shading (running a shading first when the
// technician asks for it), draws the red, green and blue bytes of the front
// or the back line with the document edges of the nominal width marked,
// and saves both lines as a sensor-line data file for the CIS focus view.
//
// The lines shown and saved are always those of the last read, at the
// resolution the scanner reported for them: after a read the resolution
// radio only chooses the resolution of the next shading run.
#include <array>
#include <string>

#include "device/model/CScannerInfo.h"
#include "imaging/CAdjustValues.h"
#include "platform/ui/Font.h"
#include "resources/CResIni.h"
#include "shading/ShadingGraphDialog.h"

class CUDlgShadingChecker_3318R : public CShadingGraphDialog {
public:
    explicit CUDlgShadingChecker_3318R(CWnd* parent = nullptr);

    static constexpr int kPixels600 = 5184;
    static constexpr int kPixels300 = 2592;
    static constexpr size_t kBufferBytes = 4 * kPixels600;  // four planes of 600 dpi

    // Remembers the scanner (not owned).
    void SetScanner(CScannerInfo* scanner) { m_pScanner = scanner; }

    int m_nResolution = 1;          // 0 300 dpi, 1 600 dpi: the next shading run's
    BOOL m_bShadingCorrection = 0;  // run a shading before the read
    BOOL m_bSuffixFlag = 0;         // the sensor-line designation's " SH" variant; never set
    // The resolution of the lines held (0 300, 1 600 dpi) and whether any
    // were read since opening.
    int m_nPlaneResolution = 1;
    BOOL m_bPlanesRead = 0;
    // Per side: red, green, blue and a fourth plane of N bytes each.
    std::array<BYTE, kBufferBytes> m_front{};
    std::array<BYTE, kBufferBytes> m_back{};
    std::array<BYTE*, 4> m_pFrontPlane{};
    std::array<BYTE*, 4> m_pBackPlane{};
    CAdjustValues m_adjust;
    std::string m_strLastPath;  // the last proposal, for numbering on

    // Get Data: 1 when both sides were read.
    BOOL ReadShadingPlanes();
    void DrawGraph(int side) override;
    void UpdateControls(BOOL fromControls);
    BOOL ChooseSaveFile(std::string& path);
    // TRUE when written completely; a file error has been shown otherwise.
    BOOL WriteSensorLineFile(const std::string& path);
    // The document edges (pixel indices) of a side on the line held.
    void DocumentEdges(int side, int& left, int& right) const;

    static const DialogTemplate kTemplate;
    static const _res_def kTexts[];
    static const int kTextCount;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnDestroy() override;
    // Escape and the close box: refused while a read waits for the
    // scanner's shading run, whose loop would go on behind a closed dialog.
    void OnCancel() override;
    const MessageMapBase* GetMessageMap() const override;

private:
    void OnButtonGet();
    void OnButtonSave();
    void OnCheckShadingCorrection();
    // The display range or the side: read from the radios and redrawn.
    void OnRadioDisplay();
    void OnRadioResolution();
    // N and the plane pointers for a resolution (0 300, 1 600 dpi).
    void PointPlanes(int resolution);

    CScannerInfo* m_pScanner = nullptr;
    CFont m_font;
    BOOL m_bReading = 0;  // Get Data is waiting for the scanner
    static const MessageMap<CUDlgShadingChecker_3318R> kMessages;
};
