#pragma once
// The window texts of the scanner's formatters come from the string table of
// the language layer, by string id. The formatters take the lookup as an
// argument, so they stay pure functions of the object's fields.
#include <functional>
#include <string>

#include "platform/WinTypes.h"

using StringLoader = std::function<std::string(UINT id)>;
