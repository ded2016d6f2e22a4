#pragma once
// Small helpers the function dialogs share.
#include <cstdio>
#include <ctime>
#include <string>

#include "platform/WinTypes.h"

// The range check of a numeric edit field: TRUE for the empty text, or for
// decimal digits only whose value lies within lower..upper (both included);
// FALSE for any other character (sign, blank, point, letter) or a value
// outside, also one too large for any 32-bit integer.
BOOL IsNumberInRange(const std::string& text, int lower, int upper);

// Writes the date block that opens the program's text files: the line
// "<< Date >>", the local date and time in the long form, and an empty line.
// FALSE when the stream reports a failure.
BOOL WriteDateSection(FILE* stream);
// The same block for a given time. The long form is the one the error log's
// export writes, with English names whatever the user's locale:
// "Saturday, December 12, 2026, 12:21:13".
BOOL WriteDateSection(FILE* stream, const std::tm& time);

// That long form of a time alone, without the block around it.
std::string LongDateText(const std::tm& time);
