#pragma once
// The language's "ON" for a set flag, "OFF" otherwise: how the dialogs that
// show sensor states word each one.
#include <string>

std::string GetOnOffText(int flag);
