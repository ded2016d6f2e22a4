#pragma once
// The test-mode settings page (read 0x41, write 0x42) of the feed test and
// aging run: 18 bytes on the models of the long variant, 16 on the others,
// with the code conversions for image type, paper size and multi-stream
// resolution. The model code comes from the record's scanner information;
// which variant a model uses is CTestModeSettings::UsesLongPage.
#include "platform/WinTypes.h"

class CTestModeSettings;

constexpr DWORD TEST_MODE_PAGE_SHORT_LEN = 16;
constexpr DWORD TEST_MODE_PAGE_LONG_LEN = 18;

// [Y, R] Read into the record; a failed read leaves it unchanged. 0 without
// a command when the record or its scanner information is missing. An image
// type or paper size code the page does not know, a length control or side
// above 1, or a multi-stream rate outside 17-20 on the long page is a bad
// reply, refused as a short one is.
// Simulation: fixed values in place of the reply.
int GetTestModeSettingsShort(BYTE host, BYTE target, CTestModeSettings* settings);
int GetTestModeSettingsLong(BYTE host, BYTE target, CTestModeSettings* settings);

// [Y, R] Write the record, byte 0 = 0x80 with `start`. A value that does
// not fit its field on the page (a resolution above 65535, a distance above
// 255 mm, ...) is refused: nothing is sent and the result is 0.
int SetTestModeSettingsShort(BYTE host, BYTE target, const CTestModeSettings* settings, int start);
int SetTestModeSettingsLong(BYTE host, BYTE target, const CTestModeSettings* settings, int start);
