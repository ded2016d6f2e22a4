#pragma once
// The two counters of the slip-detect sensor rollers, read every 500 ms,
// each with its reset. A failed read or reset ends the polling: the
// counters keep their last values.
#include "device/model/CScannerInfo.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Font.h"
#include "resources/CResIni.h"

class CUDlgSlipDetectSensor : public CDialog {
public:
    explicit CUDlgSlipDetectSensor(CWnd* parent = nullptr);

    static constexpr UINT_PTR kTimerId = 1;
    static constexpr UINT kPollMs = 500;

    CScannerInfo* m_pScanner = nullptr;
    UINT_PTR m_nTimerId = 0;
    BYTE m_nCounter1 = 0;
    BYTE m_nCounter2 = 0;

    CFont m_font;
    static const DialogTemplate kTemplate;
    static const _res_def kTexts[];
    static const int kTextCount;

protected:
    BOOL OnInitDialog() override;
    void OnTimer(UINT_PTR id) override;
    void OnCancel() override;
    const MessageMapBase* GetMessageMap() const override;

private:
    void OnButtonSlipDetectSensorReset();
    void OnButtonSlipDetectSensor1Reset();
    void Reset(int mask);
    // The counters into their fields; on failure the polling stops.
    BOOL ReadCounters();

    static const MessageMap<CUDlgSlipDetectSensor> kMessages;
};
