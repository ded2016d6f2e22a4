#pragma once
// What the layout and information-panel tests stand on: a dialog with the
// main window's controls (no connection, no poll), and the main window's
// state that the layout reads, with a scanner of a given model filled in
// directly.
#include <cstring>
#include <functional>
#include <string>

#include "app/AppResource.h"
#include "app/MainLayoutContext.h"
#include "device/model/CScannerCounters.h"
#include "device/model/CScannerInfo.h"
#include "emulator/ModelProfile.h"
#include "foundation/DebugSettings.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/Dialog.h"

// The template of the main window (its controls at their places).
const DialogTemplate& MainLayoutTemplate();

// A dialog of that template that counts its data exchanges and, as the main
// window, leaves the focus unset after its initialisation.
class LayoutTestDialog : public CDialog {
public:
    explicit LayoutTestDialog(const DialogTemplate& dialogTemplate = MainLayoutTemplate())
        : CDialog(dialogTemplate) {}
    int exchanges = 0;
    int lastSave = -1;
    // Run at the end of the initialisation, as the main window fills its
    // panel there.
    std::function<void()> onInit;

protected:
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        if (onInit) onInit();
        return FALSE;
    }
    void DoDataExchange(CDataExchange* dx) override {
        ++exchanges;
        lastSave = dx->m_bSaveAndValidate;
    }
};

// The main window's members that the layout reads and writes.
struct MainWindowState {
    CScannerInfo scanner;
    CScannerCounters counter;
    DebugSettings settings{};
    int bFactorySwitch = 0;
    int bInspection = 0;
    int bIndicator = 0;
    ADJUST_MENU_BUTTONS adjust{};
    TEST_MENU_BUTTONS test{};
    int bTestMenuOpen = 0;
    CDialog* pTestMenu = nullptr;
    int bAdjustMenuOpen = 0;
    CDialog* pAdjustMenu = nullptr;
    CRect rcCounterGroup;

    MainWindowState() {
        settings.QXPollingTimeValue = 5000;
        counter.Bind(&scanner);
    }

    // An identified scanner of the model, attached over USB 2.0 (kind 3),
    // named and versioned like the emulated profile of its code.
    void Connect(int modelCode, BYTE connectionKind = 3) {
        scanner = CScannerInfo();
        scanner.valid = 1;
        scanner.modelCode = static_cast<BYTE>(modelCode);
        scanner.connectionKind = connectionKind;
        scanner.includeSpecial = 1;
        const emu::ModelProfile* profile = emu::ModelProfile::FindByModelCode(modelCode);
        const std::string name = profile ? profile->product : "QV-" + std::to_string(modelCode);
        std::strncpy(scanner.productName, name.c_str(), sizeof scanner.productName - 1);
        std::strcpy(scanner.firmwareVersion, "1.23");
        std::strcpy(scanner.ifBootFirmwareVersion, "0.45");
        std::strcpy(scanner.mechaFirmwareVersion, "0.67");
        scanner.controlBoardVersion = 3;
        scanner.ifBoardVersion = 4;
        scanner.driveBoardVersion = 5;
        scanner.ga1Version = 11;
        scanner.ga2Version = 12;
        scanner.ga3Version = 13;
        scanner.memoryMb = 64;
        scanner.memoryMbBack = 32;
        // As identification that read every identity page.
        scanner.deviceClassRead = scanner.capabilityPageRead = TRUE;
        scanner.firmwarePageRead = scanner.boardPageRead = TRUE;
        scanner.FinishIdentification();
        counter.Bind(&scanner);
        counter.systemCounter = 123456;
        counter.flatbedCounter = 789;
        counter.afterCleanCount = 1500;
        counter.cleanCaution = 5000;
        counter.afterReplaceCount = 22000;
        counter.replaceCaution = 200000;
        counter.paperFeedCount = 31000;
        counter.paperFeedCaution = 300000;
    }
    void Disconnect() {
        scanner = CScannerInfo();
        counter.Bind(&scanner);
    }

    // The context as the main window builds it; the counter box as the
    // dialog's initialisation stores it.
    MainLayoutContext Context(CDialog& dialog) {
        if (CWnd* box = dialog.GetDlgItem(IDC_STATIC_COUNTER)) {
            CRect rect;
            box->GetWindowRect(rect);
            dialog.ScreenToClient(rect);
            if (rcCounterGroup.IsRectEmpty()) rcCounterGroup = rect;
        }
        MainLayoutContext context;
        context.scanner = &scanner;
        context.counter = &counter;
        context.settings = &settings;
        context.bFactorySwitch = bFactorySwitch;
        context.bInspection = bInspection;
        context.bIndicator = bIndicator;
        context.rcCounterGroup = rcCounterGroup;
        context.adjustButtons = &adjust;
        context.testButtons = &test;
        context.bTestMenuOpen = &bTestMenuOpen;
        context.pTestMenu = &pTestMenu;
        context.bAdjustMenuOpen = &bAdjustMenuOpen;
        context.pAdjustMenu = &pAdjustMenu;
        return context;
    }
};
