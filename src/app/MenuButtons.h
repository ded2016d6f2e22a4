#pragma once
// The snapshot records of the main window's Adjust and Test groups: which of
// their buttons the connected model offers, enabled or not, and the captions
// the model gives some of them. The layout fills them at every pass; the
// Adjust and Test sub-menus build their buttons from them.
#include <array>

#include "app/AppResource.h"
#include "platform/WinTypes.h"

struct MENU_BUTTON_STATE {
    int shown;    // 1 when the main window's button was visible
    int enabled;  // 1 when it was enabled
};

// A caption as read from the button: at most 127 characters and a terminator.
constexpr int MENU_BUTTON_CAPTION_SIZE = 128;

constexpr int ADJUST_MENU_BUTTON_COUNT = 15;
constexpr int ADJUST_MENU_CAPTION_COUNT = 5;
constexpr int TEST_MENU_BUTTON_COUNT = 25;
constexpr int TEST_MENU_CAPTION_COUNT = 12;

struct ADJUST_MENU_BUTTONS {
    MENU_BUTTON_STATE buttons[ADJUST_MENU_BUTTON_COUNT];   // in the order of kAdjustMenuButtonIds
    char captions[ADJUST_MENU_CAPTION_COUNT][MENU_BUTTON_CAPTION_SIZE];  // kAdjustMenuCaptionIds
};

struct TEST_MENU_BUTTONS {
    MENU_BUTTON_STATE buttons[TEST_MENU_BUTTON_COUNT];     // in the order of kTestMenuButtonIds
    char captions[TEST_MENU_CAPTION_COUNT][MENU_BUTTON_CAPTION_SIZE];    // kTestMenuCaptionIds
};

// The control ids of the entries, in record order.
inline constexpr std::array<UINT, ADJUST_MENU_BUTTON_COUNT> kAdjustMenuButtonIds = {
    IDC_BUTTON_SHADING,        IDC_BUTTON_EASY_SHADING, IDC_BUTTON_SHADING_DATA,
    IDC_BUTTON_AUTOADJUST,     IDC_BUTTON_INDADJUST,    IDC_BUTTON_DOUBLEFEED_CENSER,
    IDC_BUTTON_ADJUST_BENT_PAPER_SENSOR, IDC_BUTTON_SETSHIP, IDC_BUTTON_FEED_SPEED,
    IDC_BUTTON_COUNTER_SETTING, IDC_BUTTON_INDSPECIAL,  IDC_BUTTON_INIT_EEPROM,
    IDC_BUTTON_FIRM_DOWNLOADER, IDC_BUTTON_KEYLEVEL2,   IDC_BUTTON_PLATENADJUST,
};
inline constexpr std::array<UINT, ADJUST_MENU_CAPTION_COUNT> kAdjustMenuCaptionIds = {
    IDC_BUTTON_SETSHIP, IDC_BUTTON_PLATENADJUST, IDC_BUTTON_INIT_EEPROM, IDC_BUTTON_SHADING,
    IDC_BUTTON_EASY_SHADING,
};

inline constexpr std::array<UINT, TEST_MENU_BUTTON_COUNT> kTestMenuButtonIds = {
    IDC_BUTTON_LEDTEST,         IDC_BUTTON_KEYTEST,          IDC_BUTTON_SNSLEVTEST,
    IDC_BUTTON_FEEDMOTOR_TEST,  IDC_BUTTON_CNVMTR_TEST,      IDC_BUTTON_RETERD_MOTER_TEST,
    IDC_BUTTON_HOPPER_TEST,     IDC_BUTTON_TESTMODE,         IDC_BUTTON_SLIP_DETECT_SENSOR_TEST,
    IDC_BUTTON_SLEEPTEST,       IDC_BUTTON_LEDPEAK,          IDC_BUTTON_CISLEVEL,
    IDC_BUTTON_BLCKPEAK,        IDC_BUTTON_CISFOCUS,         IDC_BUTTON_IMAGE_SENSOR_TEST,
    IDC_BUTTON_DOUBLE_FEED_DETECTOR_TEST, IDC_BUTTON_MEMORY_TEST, IDC_BUTTON_DMA_TEST,
    IDC_BUTTON_CHADING_CHECK_TEST, IDC_BUTTON_FEED_ROLER_PRESSURE_LEVEL, IDC_BUTTON_FLATBED,
    IDC_BUTTON_SKEW_MOTOR_TEST, IDC_BUTTON_PAPER_FEED_TEST,  IDC_BUTTON_REFERENCE_PLATE_TEST,
    IDC_BUTTON_WIRELESS_RX,
};
inline constexpr std::array<UINT, TEST_MENU_CAPTION_COUNT> kTestMenuCaptionIds = {
    IDC_BUTTON_HOPPER_TEST,  IDC_BUTTON_CISLEVEL,  IDC_BUTTON_CISFOCUS,
    IDC_BUTTON_SLIP_DETECT_SENSOR_TEST, IDC_BUTTON_FEED_ROLER_PRESSURE_LEVEL,
    IDC_BUTTON_IMAGE_SENSOR_TEST, IDC_BUTTON_LEDPEAK, IDC_BUTTON_SNSLEVTEST,
    IDC_BUTTON_BLCKPEAK, IDC_BUTTON_REFERENCE_PLATE_TEST, IDC_BUTTON_DMA_TEST,
    IDC_BUTTON_CHADING_CHECK_TEST,
};
