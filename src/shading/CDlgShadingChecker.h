#pragma once
// The shading checker: reads the factory shading data of the scanner's
// flash through the shading object of its family, turns the gains of each
// of six channels (front and back red, green, blue) into white
// coefficients, compares each with the median of its neighbours and shows
// coefficients, medians or deviations as curves, with the largest
// deviation and the number of dust pixels per colour. Saves the family's
// shading CSV file with a dust-information text beside it.
//
// Families: the default one (codes 1-39 and 44, each in its own encoding),
// Code40 (40, 41, 45, 46) and Code42 (42, 43). Any other model has no
// layout the checker can read: it refuses at opening and reads nothing.
#include <string>

#include "device/model/CScannerInfo.h"
#include "platform/ui/Font.h"
#include "resources/CResIni.h"
#include "shading/CShadingData.h"
#include "shading/CShadingDataCode40.h"
#include "shading/CShadingDataCode42.h"
#include "shading/ShadingDustCheck.h"
#include "shading/ShadingGraphDialog.h"

class CDlgShadingChecker : public CShadingGraphDialog {
public:
    explicit CDlgShadingChecker(CWnd* parent = nullptr);

    enum class Family { None, Default, Code40, Code42 };

    // Remembers the scanner (not owned) and initialises its family's object.
    void SetScanner(CScannerInfo* scanner);
    Family GetFamily() const { return m_family; }

    int m_nDispMode = 0;    // 0 shading data, 1 median, 2 dust
    int m_nResolution = 0;  // 0 300 dpi, 1 600 dpi
    int m_nColor = 0;       // 0 colour, 1 grey
    int m_nMedianWidth = 15;
    int m_nThreshold = 50;
    ShadingDustResult m_dust;  // the last check, per channel

    CShadingData m_shadingData;
    CShadingDataCode40 m_shadingData40;
    CShadingDataCode42 m_shadingData42;

    // One read and check per family (see the class comment).
    BOOL ReadAndCheck();
    BOOL ReadCode40();
    BOOL ReadCode42();
    void CheckCode40();
    void CheckCode42();
    void DrawGraph(int side) override;
    void UpdateControls(BOOL fromControls);
    // The CSV path (in: the last one; out: the chosen one) and the dust
    // file beside it. FALSE when cancelled.
    BOOL ChooseSaveFiles(std::string& path, std::string& dustPath);
    BOOL WriteDustInfo(const std::string& path);

    static const DialogTemplate kTemplate;
    static const _res_def kTexts[];
    static const int kTextCount;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnDestroy() override;
    const MessageMapBase* GetMessageMap() const override;

private:
    void OnButtonGet();
    void OnButtonSave();
    void OnButtonInfo();
    void OnRadioDisplay();
    void OnRadioColor();
    void OnRadioResolution();

    // The widest median window the check runs.
    static constexpr int kLargestMedianWidth = 1001;
    // MedianWidth and Threshold of the family's section; the width kept
    // within 0..kLargestMedianWidth.
    void ReadCheckSettings();
    // The default family's read: the factory gains in the model's encoding.
    BOOL ReadDefaultFamily();
    // Get Data of the family: its read, then its check.
    void ReadAndCheckFamily();
    // The six channels' coefficients and medians of the family's work arrays.
    void CheckWorkArrays(const ShadingDustInput& coefficients, const ShadingDustInput& medians);
    // The family object's decoded arrays as its shading CSV file.
    BOOL SaveFamilyCsv(const std::string& path);
    int FullScale() const;

    CScannerInfo* m_pScanner = nullptr;
    Family m_family = Family::None;
    CFont m_font;
    static const MessageMap<CDlgShadingChecker> kMessages;
};
