/*
 * Looks up one of two string ids, any nonzero flag choosing the first.
 */
#include "resources/GetOnOffText.h"

#include "resources/CResIni.h"
#include "resources/StringIds.h"

std::string GetOnOffText(int flag) { return AppIni().LoadStringEX(flag ? IDS_STRING_ON : IDS_STRING_OFF); }
