#pragma once
// Buzzer Setting: the scanner's buzzer on or off and, on the models that
// have one, its volume (Low, Middle, High). A value holder: the opener
// presets the choices from the scanner's buzzer byte and writes the byte
// they stand for after OK.
#include "device/model/CScannerInfo.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Font.h"
#include "resources/CResIni.h"

class CUDlgSetBuzzerSetting : public CDialog {
public:
    explicit CUDlgSetBuzzerSetting(CWnd* parent = nullptr);

    // The models whose buzzer has a volume choice.
    static bool HasVolume(const CScannerInfo& scanner);

    int m_nBuzzer = -1;  // 0 ON, 1 OFF, -1 none chosen
    int m_nVolume = 0;   // 0 Low, 1 Middle, 2 High
    CScannerInfo* m_pScanner = nullptr;

    CFont m_font;

    static const DialogTemplate kTemplate;
    static const _res_def kTexts[];
    static const int kTextCount;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    const MessageMapBase* GetMessageMap() const override;

private:
    void OnRadioBuzzerOn();
    void OnRadioBuzzerOff();
    bool VolumeModel() const { return m_pScanner != nullptr && HasVolume(*m_pScanner); }
    void ShowVolume(BOOL show);
    void EnableVolume(BOOL enable);

    static const MessageMap<CUDlgSetBuzzerSetting> kMessages;
};
